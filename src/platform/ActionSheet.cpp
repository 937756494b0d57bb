#include "platform/ActionSheet.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
constexpr int kButtonHeight = 57;
constexpr int kMargin = 8;
constexpr int kTitleHeight = 44;

QList<QPointer<ActionSheet>> &registry()
{
    static QList<QPointer<ActionSheet>> list;
    return list;
}
} // namespace

ActionSheet::ActionSheet(const QString &title, ActionSheetDelegate *delegate, const QString &cancelButtonTitle,
                         const QString &destructiveButtonTitle, const QStringList &otherButtonTitles)
    : m_title(title)
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("actionSheet"));
    m_delegateGuard = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateGuard != nullptr;
    if (!destructiveButtonTitle.isNull()) {
        m_destructiveIndex = 0;
        m_titles.append(destructiveButtonTitle);
    }
    m_titles.append(otherButtonTitles);
    if (!cancelButtonTitle.isNull()) {
        m_cancelIndex = m_titles.size();
        m_titles.append(cancelButtonTitle);
    }
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QPalette tp = m_titleLabel->palette();
    tp.setColor(QPalette::WindowText, QColor(0x8f, 0x8f, 0x8f));
    m_titleLabel->setPalette(tp);
    m_titleLabel->setVisible(!title.isEmpty());
    for (int i = 0; i < m_titles.size(); ++i) {
        auto *b = new QPushButton(m_titles.at(i), this);
        b->setObjectName(QStringLiteral("sheetButton%1").arg(i));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        const QString colour = i == m_destructiveIndex ? QStringLiteral("#ff3b30") : QStringLiteral("#1a7ee6");
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-size: 20px; %2 }"
                                        "QPushButton:pressed { background: rgba(0,0,0,0.06); }")
                             .arg(colour, i == m_cancelIndex ? QStringLiteral("font-weight: bold;") : QString()));
        connect(b, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        m_buttons.append(b);
    }
}

QString ActionSheet::buttonTitleAtIndex(int index) const
{
    return m_titles.value(index);
}

QAbstractButton *ActionSheet::buttonAtIndex(int index) const
{
    return m_buttons.value(index);
}

void ActionSheet::showInView(QWidget *view)
{
    registry().append(this);
    showOver(view);
    layoutSheet();
}

void ActionSheet::clickButtonAtIndex(int index)
{
    if (m_clicked || index < 0 || index >= m_buttons.size())
        return;
    m_clicked = true;
    registry().removeAll(this);
    close();
    emit clickedButtonAtIndex(index);
    if (m_delegate && (!m_delegateIsObject || m_delegateGuard))
        m_delegate->actionSheetClickedButtonAtIndex(this, index);
    if (m_handler)
        m_handler(index);
}

void ActionSheet::veilTapped()
{
    if (m_cancelIndex >= 0)
        clickButtonAtIndex(m_cancelIndex);
}

QList<ActionSheet *> ActionSheet::visibleSheets()
{
    QList<ActionSheet *> out;
    for (const auto &s : std::as_const(registry()))
        if (s && s->isShown())
            out.append(s);
    return out;
}

ActionSheet *ActionSheet::topSheet()
{
    const QList<ActionSheet *> list = visibleSheets();
    return list.isEmpty() ? nullptr : list.last();
}

QRect ActionSheet::boxRect() const
{
    const int groupButtons = m_buttons.size() - (m_cancelIndex >= 0 ? 1 : 0);
    int h = groupButtons * kButtonHeight + (m_titleLabel->isVisible() ? kTitleHeight : 0);
    if (m_cancelIndex >= 0)
        h += kMargin + kButtonHeight;
    h += kMargin;
    return QRect(kMargin, height() - h, width() - 2 * kMargin, h - kMargin);
}

void ActionSheet::resizeEvent(QResizeEvent *event)
{
    PopupView::resizeEvent(event);
    layoutSheet();
}

void ActionSheet::layoutSheet()
{
    const QRect box = boxRect();
    int y = box.y();
    if (m_titleLabel->isVisible()) {
        m_titleLabel->setGeometry(box.x(), y, box.width(), kTitleHeight);
        y += kTitleHeight;
    }
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (i == m_cancelIndex)
            continue;
        m_buttons.at(i)->setGeometry(box.x(), y, box.width(), kButtonHeight);
        y += kButtonHeight;
    }
    if (m_cancelIndex >= 0)
        m_buttons.at(m_cancelIndex)->setGeometry(box.x(), y + kMargin, box.width(), kButtonHeight);
    update();
}

void ActionSheet::paintEvent(QPaintEvent *event)
{
    PopupView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect();
    const int groupH = box.height() - (m_cancelIndex >= 0 ? kMargin + kButtonHeight : 0);
    QPainterPath group;
    group.addRoundedRect(QRect(box.x(), box.y(), box.width(), groupH), 13, 13);
    p.fillPath(group, QColor(248, 248, 248));
    int y = box.y() + (m_titleLabel->isVisible() ? kTitleHeight : 0);
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (i == m_cancelIndex)
            continue;
        if (y > box.y())
            p.fillRect(QRect(box.x(), y, box.width(), 1), QColor(0xd0, 0xd0, 0xd4));
        y += kButtonHeight;
    }
    if (m_cancelIndex >= 0) {
        QPainterPath cancel;
        cancel.addRoundedRect(QRect(box.x(), box.y() + groupH + kMargin, box.width(), kButtonHeight), 13, 13);
        p.fillPath(cancel, Qt::white);
    }
}
