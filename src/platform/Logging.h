#pragma once

#include <QLoggingCategory>

// Category "kelvura": our own informational lines (a service registered, a record
// skipped), written with qCInfo and off unless asked for, e.g.
// QT_LOGGING_RULES="kelvura.info=true". Failure lines, and the debug lines that
// other code and tests rely on, stay on qDebug.
Q_DECLARE_LOGGING_CATEGORY(lcKelvura)
