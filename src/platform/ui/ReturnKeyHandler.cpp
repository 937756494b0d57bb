#include "platform/ui/ReturnKeyHandler.h"

#include <QLineEdit>
#include <QWidget>

ReturnKeyHandler::ReturnKeyHandler(QWidget *screen, QObject *parent)
    : QObject(parent ? parent : screen)
    , m_screen(screen)
{
    refresh();
}

QList<QLineEdit *> ReturnKeyHandler::fields() const
{
    QList<QLineEdit *> out;
    for (const auto &f : m_fields)
        if (f)
            out.append(f);
    return out;
}

void ReturnKeyHandler::refresh()
{
    for (const auto &f : std::as_const(m_fields))
        if (f)
            disconnect(f, nullptr, this, nullptr);
    m_fields.clear();
    if (!m_screen)
        return;
    // The fields in the screen's focus chain (its tab order).
    QList<QLineEdit *> found;
    for (QWidget *w = m_screen->nextInFocusChain(); w && w != m_screen; w = w->nextInFocusChain()) {
        auto *field = qobject_cast<QLineEdit *>(w);
        if (field && m_screen->isAncestorOf(field) && !found.contains(field))
            found.append(field);
    }
    for (QLineEdit *f : found) {
        m_fields.append(f);
        connect(f, &QLineEdit::returnPressed, this, [this, f] { returnPressed(f); });
    }
}

void ReturnKeyHandler::returnPressed(QLineEdit *field)
{
    const QList<QLineEdit *> list = fields();
    const int i = list.indexOf(field);
    for (int j = i + 1; i >= 0 && j < list.size(); ++j) {
        if (list.at(j)->isVisibleTo(m_screen) && list.at(j)->isEnabled()) {
            list.at(j)->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    field->clearFocus();
    if (m_done)
        m_done();
}
