#include "home/AboutViewController.h"

#include "platform/BundleImage.h"
#include "platform/SystemColors.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PlainTextLabel.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"

#include "KelvuraConfig.h"
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char kTagProperty[] = "tag";
}

AboutViewController::AboutViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("关于"));
    setHidesBottomBarWhenPushed(true);
}

QString AboutViewController::descriptionText()
{
    return QStringLiteral("朗檬汐V") + QStringLiteral(KELVURA_VERSION);
}

QAbstractButton *AboutViewController::button(int tag) const
{
    for (QAbstractButton *b : m_buttons) {
        if (b->property(kTagProperty).toInt() == tag)
            return b;
    }
    return nullptr;
}

void AboutViewController::viewDidLoad()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, KXColorHelper::kelvuraBackColor());
    setPalette(pal);

    // The transparent bar lies over a header band in the bar's blue.
    auto *header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, SystemColors::barBlue());
    header->setPalette(headerPalette);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(24, 84, 24, 28);
    headerLayout->setSpacing(14);

    auto *logo = new QLabel(header);
    logo->setPixmap(BundleImage::pixmap(QStringLiteral("mirebo_logo"), QSize(88, 88)));
    logo->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(logo);

    m_descriptionLabel = new PlainTextLabel(descriptionText(), header);
    m_descriptionLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_descriptionLabel->font();
    font.setPointSizeF(17);
    m_descriptionLabel->setFont(font);
    QPalette textPalette = m_descriptionLabel->palette();
    textPalette.setColor(QPalette::WindowText, Qt::white);
    m_descriptionLabel->setPalette(textPalette);
    headerLayout->addWidget(m_descriptionLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 40);
    layout->setSpacing(16);
    layout->addWidget(header);
    layout->addStretch(1);

    const QList<QPair<int, QString>> buttons = {{0, QStringLiteral("用户协议")}, {1, QStringLiteral("免责说明")}};
    for (const auto &[tag, text] : buttons) {
        auto *b = new QPushButton(text, this);
        b->setProperty(kTagProperty, tag);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(SystemColors::barBlue().name()));
        connect(b, &QPushButton::clicked, this, [this, b] { userButtonTouched(b); });
        m_buttons.append(b);
        layout->addWidget(b, 0, Qt::AlignHCenter);
    }
}

void AboutViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (NavigationController *nav = navigationController()) {
        nav->navigationBar()->setBackgroundImage(QImage());
        nav->navigationBar()->setShadowImage(QImage());
        nav->navigationBar()->setTranslucent(true);
    }
}

void AboutViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // The empty background and shadow pictures stay on the bar.
    if (NavigationController *nav = navigationController())
        nav->navigationBar()->setTranslucent(false);
}

void AboutViewController::userButtonTouched(QAbstractButton *button)
{
    ViewController *statement =
        QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), QStringLiteral("StatementViewController"));
    if (!statement)
        return;
    const int tag = button ? button->property(kTagProperty).toInt() : 0;
    statement->setProperty("type", tag == 1 ? 1 : 0);
    if (NavigationController *nav = navigationController())
        nav->pushViewController(statement, true);
    else
        delete statement;
}
