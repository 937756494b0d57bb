#include "account/CommonSettingInputViewController.h"

#include "model/UserInfoModel.h"
#include "platform/SystemColors.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PlainTextLabel.h"
#include "util/ColorHexString.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kScreenWidth = 375; // the main screen's width in points
constexpr int kRowHeight = 45;

struct FieldType
{
    const char *title;
    const char *name;
    const char *placeholder;
    const char *remark;
};

// By type: the row title that selects it, the name label, the placeholder, the remark.
constexpr FieldType kTypes[] = {
    {"我的姓名", "姓名", "最多10个汉字", "请如实填写您的真实姓名。"},
    {"居住地", "地址", nullptr, "请填写您的通讯地址"},
    {"手机号码", "手机", nullptr, "请填写您的手机号码"},
    {"邮箱地址", "邮箱", nullptr, "请填写您的电子邮箱"},
};

} // namespace

CommonSettingInputViewController::CommonSettingInputViewController(QWidget *parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("commonSettingInput"));
    buildView();
}

CommonSettingInputViewController *CommonSettingInputViewController::initWithTitle(const QString &title)
{
    auto *form = new CommonSettingInputViewController;
    form->setTitle(title);
    form->setType(typeForTitle(title));
    return form;
}

qint64 CommonSettingInputViewController::typeForTitle(const QString &title)
{
    for (qint64 t = 0; t < qint64(std::size(kTypes)); ++t)
        if (title == QString::fromUtf8(kTypes[t].title))
            return t;
    return 0;
}

void CommonSettingInputViewController::buildView()
{
    const QColor gray = KXColorHelper::systemGray();
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("inputRow"));
    row->setGeometry(0, 0, kScreenWidth, kRowHeight);

    auto *nameLabel = new PlainTextLabel(row);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameLabel->setGeometry(0, 0, 80, kRowHeight);
    nameLabel->setAlignment(Qt::AlignCenter);
    nameLabel->setTextColor(gray);
    m_nameLabel = nameLabel;

    auto *separator = new QWidget(row);
    separator->setGeometry(81, kRowHeight / 2 - 12, 1, 24); // 0.5 points wide on the phone
    separator->setAutoFillBackground(true);
    QPalette sp = separator->palette();
    sp.setColor(QPalette::Window, SystemColors::lightGray());
    separator->setPalette(sp);

    const int fieldX = 96; // the separator's right edge + 15
    m_textField = new QLineEdit(row);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_textField->setGeometry(fieldX, 0, kScreenWidth - fieldX, kRowHeight);
    m_textField->setFrame(false);
    QPalette tp = m_textField->palette();
    tp.setColor(QPalette::Text, gray);
    m_textField->setPalette(tp);

    auto *bottom = new QWidget(row);
    bottom->setGeometry(0, kRowHeight, kScreenWidth, 1);
    bottom->setAutoFillBackground(true);
    bottom->setPalette(sp);

    m_remarkLabel = PlainTextLabel::make(this, QStringLiteral("remarkLabel"), 12, SystemColors::lightGray());
    m_remarkLabel->setGeometry(15, kRowHeight + 10, kScreenWidth, 25);

    m_confirmButton = new QPushButton(QStringLiteral("确定"), this);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setGeometry(15, kRowHeight + 10 + 25 + 10, kScreenWidth - 30, 40);
    m_confirmButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 5px; font-size: 17px; }"
                       "QPushButton:pressed { background: %2; }")
            .arg(ColorHexString::colorWithHexString(QStringLiteral("#2194d3")).name(),
                 ColorHexString::colorWithHexString(QStringLiteral("#2194d3")).darker(120).name()));
    connect(m_confirmButton, &QPushButton::clicked, this, &CommonSettingInputViewController::confirmButtonTouched);
}

void CommonSettingInputViewController::viewDidLoad()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setExtendsUnderTopBar(false);
}

void CommonSettingInputViewController::setDelegate(CommonSettingInputViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateGuard = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateGuard != nullptr;
}

CommonSettingInputViewDelegate *CommonSettingInputViewController::delegate() const
{
    return (!m_delegateIsObject || m_delegateGuard) ? m_delegate : nullptr;
}

void CommonSettingInputViewController::setType(qint64 type)
{
    m_type = type;
    if (type < 0 || type >= qint64(std::size(kTypes)))
        return;
    const FieldType &t = kTypes[type];
    m_nameLabel->setText(QString::fromUtf8(t.name));
    m_remarkLabel->setText(QString::fromUtf8(t.remark));
    if (t.placeholder)
        m_textField->setPlaceholderText(QString::fromUtf8(t.placeholder));
}

bool CommonSettingInputViewController::checkContent() const
{
    if (m_type == 3)
        return QWUtils::checkEMail(m_textField->text());
    if (m_type == 2)
        return QWUtils::checkTelNumber(m_textField->text());
    return true;
}

void CommonSettingInputViewController::confirmButtonTouched()
{
    if (!m_confirmButton->isEnabled())
        return; // an entry is still with the delegate
    if (!checkContent()) {
        QWUtils::showErrorMessage(QStringLiteral("%1格式不正确，请重新输入").arg(m_nameLabel->text()));
        return;
    }
    QString content = m_textField->text();
    if (m_type == 0) {
        // The name keeps to its hint; it stays in the field under the alert.
        const QString problem = UserInfoModel::realnameProblem(content);
        if (!problem.isNull()) {
            QWUtils::showErrorMessage(problem);
            return;
        }
        content = content.trimmed();
    }
    if (CommonSettingInputViewDelegate *d = delegate()) {
        // One entry at a time: the button waits for the delegate's answer.
        m_confirmButton->setEnabled(false);
        d->settingViewControllerConfirmWithUserInputContent(this, content);
        return;
    }
    finishEditing(true);
}

void CommonSettingInputViewController::finishEditing(bool taken)
{
    m_confirmButton->setEnabled(true);
    if (!taken)
        return;
    NavigationController *nav = navigationController();
    if (nav && nav->topViewController() == this)
        nav->popViewController(true);
}
