#include "account/StatementViewController.h"

#include "platform/AppEnvironment.h"
#include "platform/SystemColors.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

#include <QFile>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextDocument>

namespace {
// The text of a resource of the package, or an empty text when it is missing or not UTF-8.
QString readText(const QString &name)
{
    QFile file(AppEnvironment::pathForResource(name, QStringLiteral("txt")));
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    return decoder.hasError() ? QString() : text;
}
} // namespace

StatementViewController::StatementViewController(QWidget *parent)
    : ViewController(parent)
{ }

QPlainTextEdit *StatementViewController::textView()
{
    if (!m_textView) {
        auto *view = new QPlainTextEdit(this);
        view->setObjectName(QStringLiteral("textView"));
        view->setGeometry(rect().adjusted(0, topInset(), 0, 0));
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->show();
        m_textView = view;
    }
    return m_textView;
}

void StatementViewController::setTextView(QPlainTextEdit *textView)
{
    m_textView = textView;
}

void StatementViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    QString resource;
    if (m_type == 0) {
        setTitle(QStringLiteral("用户协议"));
        resource = QStringLiteral("UserProtocol");
    } else if (m_type == 1) {
        setTitle(QStringLiteral("免责说明"));
        resource = QStringLiteral("Disclaimer");
    }
    QPlainTextEdit *view = textView();
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    // The text keeps off the screen's edges, as on the phone.
    view->document()->setDocumentMargin(15);
    view->setPlainText(readText(resource));
}

void StatementViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    layoutTextView();
}

void StatementViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    layoutTextView();
}

int StatementViewController::topInset() const
{
    const NavigationController *nav = navigationController();
    if (!nav || nav->isNavigationBarHidden() || !nav->navigationBar()->isTransparent() || !extendsUnderTopBar())
        return 0;
    return nav->navigationBar()->height();
}

void StatementViewController::layoutTextView()
{
    if (m_textView && m_textView->parentWidget() == this)
        m_textView->setGeometry(rect().adjusted(0, topInset(), 0, 0));
    update();
}

void StatementViewController::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int inset = topInset();
    if (inset > 0)
        painter.fillRect(QRect(0, 0, width(), inset), SystemColors::barBlue());
}
