#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcKelvura, "kelvura", QtWarningMsg)
