#include "platform/ui/ActionSheet.h"
#include "platform/SystemColors.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kButtonHeight = 57;
constexpr int kMargin = 8;
constexpr int kTitleHeight = 44;
} // namespace

ActionSheet::ActionSheet(const QString &title, ActionSheetDelegate *delegate, const QString &cancelButtonTitle,
                         const QString &destructiveButtonTitle, const QStringList &otherButtonTitles)
    : m_title(title)
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("actionSheet"));
    setLeavableWithoutChoice(true);
    watchDelegate(dynamic_cast<QObject *>(delegate));
    QStringList titles;
    int cancelIndex = -1;
    if (!destructiveButtonTitle.isNull()) {
        m_destructiveIndex = 0;
        titles.append(destructiveButtonTitle);
    }
    titles.append(otherButtonTitles);
    if (!cancelButtonTitle.isNull()) {
        cancelIndex = titles.size();
        titles.append(cancelButtonTitle);
    }
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QPalette tp = m_titleLabel->palette();
    tp.setColor(QPalette::WindowText, SystemColors::sheetTitleGray());
    m_titleLabel->setPalette(tp);
    m_titleLabel->setVisible(!title.isEmpty());
    const int destructiveIndex = m_destructiveIndex;
    addButtons(titles, cancelIndex, QStringLiteral("sheetButton"), [cancelIndex, destructiveIndex](int i) {
        const QString colour =
            (i == destructiveIndex ? SystemColors::destructiveRed() : SystemColors::buttonBlue()).name();
        return QStringLiteral("QPushButton { border: none; color: %1; font-size: 20px; %2 }"
                              "QPushButton:pressed { background: rgba(0,0,0,0.06); }")
            .arg(colour, i == cancelIndex ? QStringLiteral("font-weight: bold;") : QString());
    });
}

void ActionSheet::showInView(QWidget *view)
{
    showOver(view);
    layoutSheet();
}

void ActionSheet::reportToDelegate(int index)
{
    if (m_delegate && delegateAlive())
        m_delegate->actionSheetClickedButtonAtIndex(this, index);
}

void ActionSheet::veilTapped()
{
    cancel();
}

QList<ActionSheet *> ActionSheet::visibleSheets()
{
    return shownPopups<ActionSheet>();
}

ActionSheet *ActionSheet::topSheet()
{
    const QList<ActionSheet *> list = visibleSheets();
    return list.isEmpty() ? nullptr : list.last();
}

QRect ActionSheet::boxRect() const
{
    const int groupButtons = numberOfButtons() - (cancelButtonIndex() >= 0 ? 1 : 0);
    int h = groupButtons * kButtonHeight + (m_titleLabel->isVisible() ? kTitleHeight : 0);
    if (cancelButtonIndex() >= 0)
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
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i == cancelButtonIndex())
            continue;
        buttonAtIndex(i)->setGeometry(box.x(), y, box.width(), kButtonHeight);
        y += kButtonHeight;
    }
    if (cancelButtonIndex() >= 0)
        buttonAtIndex(cancelButtonIndex())->setGeometry(box.x(), y + kMargin, box.width(), kButtonHeight);
    update();
}

void ActionSheet::paintEvent(QPaintEvent *event)
{
    PopupView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect();
    const int groupH = box.height() - (cancelButtonIndex() >= 0 ? kMargin + kButtonHeight : 0);
    QPainterPath group;
    group.addRoundedRect(QRect(box.x(), box.y(), box.width(), groupH), 13, 13);
    p.fillPath(group, SystemColors::sheetBackgroundGray());
    int y = box.y() + (m_titleLabel->isVisible() ? kTitleHeight : 0);
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i == cancelButtonIndex())
            continue;
        if (y > box.y())
            p.fillRect(QRect(box.x(), y, box.width(), 1), SystemColors::sheetLineGray());
        y += kButtonHeight;
    }
    if (cancelButtonIndex() >= 0) {
        QPainterPath cancel;
        cancel.addRoundedRect(QRect(box.x(), box.y() + groupH + kMargin, box.width(), kButtonHeight), 13, 13);
        p.fillPath(cancel, Qt::white);
    }
}
