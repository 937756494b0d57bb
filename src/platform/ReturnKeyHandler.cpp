#include "platform/ReturnKeyHandler.h"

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
    QList<QLineEdit *> found = m_screen->findChildren<QLineEdit *>();
    std::stable_sort(found.begin(), found.end(), [this](QLineEdit *a, QLineEdit *b) {
        const QPoint pa = a->mapTo(m_screen, QPoint(0, 0));
        const QPoint pb = b->mapTo(m_screen, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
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
