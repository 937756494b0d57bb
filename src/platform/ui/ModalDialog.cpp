#include "platform/ui/ModalDialog.h"

#include "platform/SystemColors.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kButtonHeight = 50;
constexpr int kRadius = 7;
constexpr int kMargin = 10;
} // namespace

ModalDialog::ModalDialog(QWidget *containerView)
{
    setObjectName(QStringLiteral("modalDialog"));
    setContainerView(containerView);
}

ModalDialog::~ModalDialog()
{
    giveBackContainer();
}

void ModalDialog::setContainerView(QWidget *view)
{
    if (m_container == view)
        return;
    giveBackContainer();
    m_container = view;
    m_containerParent = view ? view->parentWidget() : nullptr;
    m_containerHadParent = m_containerParent != nullptr;
}

void ModalDialog::setButtonTitles(const QStringList &titles)
{
    m_titles = titles;
}

void ModalDialog::setDelegate(ModalDialogDelegate *delegate)
{
    m_delegate = delegate;
    watchDelegate(dynamic_cast<QObject *>(delegate));
}

void ModalDialog::show(QWidget *host)
{
    if (numberOfButtons() == 0 && !m_titles.isEmpty()) {
        const int cancel = m_cancelIndex < m_titles.size() ? m_cancelIndex : -1;
        addButtons(m_titles, cancel, QStringLiteral("dialogButton"), [](int) {
            return QStringLiteral("QPushButton { border: none; color: %1; font-size: 17px; font-weight: bold; }"
                                  "QPushButton:pressed { background: rgba(0,0,0,0.06); }")
                .arg(SystemColors::buttonBlue().name());
        });
    }
    if (m_container) {
        m_container->setParent(this);
        m_container->show();
    }
    showOver(host);
    layoutBox();
}

void ModalDialog::close()
{
    giveBackContainer();
    PopupView::close();
}

void ModalDialog::reportToDelegate(int index)
{
    giveBackContainer();
    if (m_delegate && delegateAlive())
        m_delegate->modalDialogButtonTouchUpInside(this, index);
}

void ModalDialog::veilTapped()
{
    cancel();
}

void ModalDialog::giveBackContainer()
{
    if (!m_container || m_container->parentWidget() != this)
        return;
    m_container->hide();
    if (m_containerHadParent && !m_containerParent) {
        // Its owner went while it was shown here (a screen closed under its dialog):
        // nobody would delete it any more, so it goes with the dialog.
        m_container->deleteLater();
        m_container = nullptr;
        return;
    }
    m_container->setParent(m_containerParent);
}

QList<ModalDialog *> ModalDialog::visibleDialogs()
{
    return shownPopups<ModalDialog>();
}

ModalDialog *ModalDialog::topDialog()
{
    const QList<ModalDialog *> list = visibleDialogs();
    return list.isEmpty() ? nullptr : list.last();
}

QRect ModalDialog::boxRect() const
{
    QSize content = m_container ? m_container->size() : QSize(290, 0);
    if (content.isEmpty() && m_container)
        content = m_container->sizeHint();
    const int w = std::min(content.width(), width() - 2 * kMargin);
    const int h = content.height() + (m_titles.isEmpty() ? 0 : kButtonHeight);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void ModalDialog::resizeEvent(QResizeEvent *event)
{
    PopupView::resizeEvent(event);
    layoutBox();
}

void ModalDialog::layoutBox()
{
    const QRect box = boxRect();
    if (m_container && m_container->parentWidget() == this)
        m_container->setGeometry(box.x(), box.y(), box.width(),
                                 box.height() - (m_titles.isEmpty() ? 0 : kButtonHeight));
    const int n = numberOfButtons();
    for (int i = 0; i < n; ++i) {
        const int x = box.x() + box.width() * i / n;
        const int next = box.x() + box.width() * (i + 1) / n;
        buttonAtIndex(i)->setGeometry(x, box.bottom() + 1 - kButtonHeight, next - x, kButtonHeight);
    }
    update();
}

void ModalDialog::paintEvent(QPaintEvent *event)
{
    PopupView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect();
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(path, SystemColors::sheetBackgroundGray());
    if (m_titles.isEmpty())
        return;
    const QColor line = SystemColors::sheetLineGray();
    const int y = box.bottom() + 1 - kButtonHeight;
    p.fillRect(QRect(box.x(), y, box.width(), 1), line);
    const int n = numberOfButtons();
    for (int i = 1; i < n; ++i)
        p.fillRect(QRect(box.x() + box.width() * i / n, y, 1, kButtonHeight), line);
}
