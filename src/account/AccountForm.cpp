#include "account/AccountForm.h"

#include "platform/BundleImage.h"
#include "platform/HttpClient.h"
#include "platform/SmsService.h"
#include "platform/SystemColors.h"
#include "platform/UIAnimations.h"
#include "platform/ui/CountdownButton.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "util/QWUtils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace AccountForm {

namespace {
const QString kZone = QStringLiteral("86");
constexpr int kRowHeight = 48;
constexpr int kWidthAnimationMs = 400;
const char *kSelectedProperty = "selected";
// The card's last Tab stop so far, which the next row's field follows.
const char *kLastStopProperty = "lastTabStop";
} // namespace

QVBoxLayout *setUpPage(ViewController *screen)
{
    QPalette pal = screen->palette();
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, SystemColors::barBlue());
    gradient.setColorAt(1, SystemColors::barBlue().darker(130));
    pal.setBrush(QPalette::Window, gradient);
    screen->setPalette(pal);
    screen->setAutoFillBackground(true);

    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(20, NavigationBar::kStatusBarHeight + NavigationBar::kBarHeight + 16, 20, 20);
    column->setSpacing(16);
    return column;
}

QWidget *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("accountCard"));
    frame->setStyleSheet(QStringLiteral("#accountCard { background: white; border-radius: 8px; }"));
    auto *rows = new QVBoxLayout(frame);
    rows->setContentsMargins(14, 0, 8, 0);
    rows->setSpacing(0);
    return frame;
}

void addRow(QWidget *card, QLineEdit *field, const QList<QWidget *> &trailing)
{
    // Tab follows the rows as they are read: each field, then what stands beside it,
    // then the next row, whenever each widget was made.
    QWidget *previous = card->property(kLastStopProperty).value<QWidget *>();
    QWidget *last = field;
    if (previous)
        QWidget::setTabOrder(previous, field);
    for (QWidget *w : trailing) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        QWidget::setTabOrder(last, w);
        last = w;
    }
    card->setProperty(kLastStopProperty, QVariant::fromValue(last));
    auto *rows = static_cast<QVBoxLayout *>(card->layout());
    if (rows->count() > 0) {
        auto *line = new QFrame(card);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(SystemColors::separatorGray().name()));
        rows->addWidget(line);
    }
    auto *row = new QWidget(card);
    row->setFixedHeight(kRowHeight);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    field->setParent(row);
    h->addWidget(field, 1);
    for (QWidget *w : trailing) {
        w->setParent(row);
        h->addWidget(w, 0, Qt::AlignVCenter);
    }
    rows->addWidget(row);
}

QLineEdit *textField(const QString &objectName, const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit { font-size: 16px; color: #333333; background: transparent; }"));
    field->setMinimumHeight(kRowHeight - 8);
    return field;
}

QLineEdit *passwordField(const QString &objectName, const QString &placeholder, QWidget *parent)
{
    QLineEdit *field = textField(objectName, placeholder, parent);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

QPushButton *primaryButton(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFixedHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: white; color: %1; font-size: 17px; border: none; border-radius: 22px; }"
            "QPushButton:pressed { background: %2; }")
            .arg(SystemColors::barBlue().name(), SystemColors::highlightGray().name()));
    return button;
}

QPushButton *linkButton(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 14px; border: none; padding: 4px; }"
                                         "QPushButton:pressed { color: rgba(255,255,255,0.6); }"));
    return button;
}

QToolButton *eyeButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    button->setIcon(BundleImage::icon(QStringLiteral("hide")));
    setSelected(button, false);
    return button;
}

bool isSelected(const QAbstractButton *button)
{
    return button && button->property(kSelectedProperty).toBool();
}

void setSelected(QAbstractButton *button, bool selected)
{
    if (button)
        button->setProperty(kSelectedProperty, selected);
}

void togglePasswordVisibility(QAbstractButton *sender, QLineEdit *passwordField)
{
    if (!sender || !passwordField)
        return;
    const bool selected = !isSelected(sender);
    setSelected(sender, selected);
    sender->setIcon(BundleImage::icon(selected ? QStringLiteral("display") : QStringLiteral("hide")));
    passwordField->setEchoMode(selected ? QLineEdit::Normal : QLineEdit::Password);
    passwordField->setFocus(Qt::OtherFocusReason);
}

CountdownButton *codeButton(QWidget *parent)
{
    auto *button = new CountdownButton(parent);
    button->setObjectName(QStringLiteral("codeButton"));
    button->setText(QStringLiteral("获取验证码"));
    button->setFixedSize(kCodeButtonStartWidth, 32);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; font-size: 13px; border: none; border-radius: 4px; }"
            "QPushButton:disabled { background: %2; }")
            .arg(SystemColors::barBlue().name(), SystemColors::lightGray().name()));
    return button;
}

void animateWidth(QWidget *button, int width)
{
    if (!button)
        return;
    const int duration = UIAnimations::duration(kWidthAnimationMs);
    if (duration <= 0) {
        button->setFixedWidth(width);
        return;
    }
    auto *animation = new QVariantAnimation(button);
    animation->setDuration(duration);
    animation->setStartValue(button->width());
    animation->setEndValue(width);
    QObject::connect(animation, &QVariantAnimation::valueChanged, button,
                     [button](const QVariant &value) { button->setFixedWidth(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void startCodeCountdown(CountdownButton *button, const std::function<void(bool counting)> &resetWidth,
                        const QString &endTitle)
{
    button->setEnabled(false);
    button->countDownChanging(
        [](CountdownButton *, int secondsLeft) { return QStringLiteral("%1秒后重新获取").arg(secondsLeft); });
    button->countDownFinished([resetWidth, endTitle](CountdownButton *b, int) {
        resetWidth(false);
        b->setEnabled(true);
        return endTitle;
    });
    button->startCountDownWithSecond(kCodeCountdownSeconds);
    resetWidth(true);
}

void showFailure(const QString &text)
{
    QWUtils::showErrorMessage(text.isEmpty() ? HttpClient::describe(HttpError::BadData) : text);
}

std::function<void(const QString &)> failureShownOn(ViewController *screen)
{
    QPointer<ViewController> guard(screen);
    return [guard](const QString &message) {
        if (!guard)
            return;
        ProgressHUD::hideHUDForView(guard, true);
        showFailure(message);
    };
}

CodeForm codeForm(QWidget *parent, const QString &passwordPlaceholder, const QList<QWidget *> &passwordTrailing)
{
    CodeForm form;
    form.card = card(parent);
    form.userName = textField(QStringLiteral("userNameTextField"), QStringLiteral("手机号/邮箱"), form.card);
    form.code = textField(QStringLiteral("verificationCodeTextField"), QStringLiteral("验证码"), form.card);
    form.password = passwordField(QStringLiteral("passwordTextField"), passwordPlaceholder, form.card);
    form.codeButton = codeButton(form.card);
    addRow(form.card, form.userName);
    addRow(form.card, form.code, {form.codeButton});
    addRow(form.card, form.password, passwordTrailing);
    return form;
}

QString inputProblem(const QString &name, const QString &password, const QString &code)
{
    if (!isValidUserName(name))
        return badUserNameText();
    if (!QWUtils::checkPassword(password))
        return badPasswordText();
    if (!QWUtils::checkVerifyCode(code))
        return badCodeText();
    return QString();
}

void requestCode(ViewController *screen, CountdownButton *button, const QString &phone,
                 const std::function<void(bool counting)> &resetWidth, const QString &endTitle)
{
    QPointer<ViewController> guard(screen);
    QPointer<CountdownButton> codeButton(button);
    button->setEnabled(false);
    SmsService::getVerificationCode(
        phone, kZone, [guard, codeButton, resetWidth, endTitle](const std::optional<SmsService::Error> &error) {
            if (!guard || !codeButton)
                return;
            if (error) {
                codeButton->setEnabled(true);
                showFailure(error->message);
                return;
            }
            startCodeCountdown(codeButton, resetWidth, endTitle);
        });
}

void checkNumberThenRequestCode(ViewController *screen, CountdownButton *button, const QString &phone,
                                const NumberCheck &check, const std::function<void(bool counting)> &resetWidth,
                                const QString &endTitle)
{
    QPointer<ViewController> guard(screen);
    QPointer<CountdownButton> codeButton(button);
    button->setEnabled(false);
    check(
        phone,
        [guard, codeButton, phone, resetWidth, endTitle] {
            if (guard && codeButton)
                requestCode(guard, codeButton, phone, resetWidth, endTitle);
        },
        [guard, codeButton](const QString &message) {
            if (!guard || !codeButton)
                return;
            codeButton->setEnabled(true);
            showFailure(message);
        });
}

void checkCodeThen(ViewController *screen, const QString &code, const QString &phone,
                   const std::function<void()> &request)
{
    ProgressHUD::showHUDAddedTo(screen, true)->setLabelText(QStringLiteral("正在提交"));
    QPointer<ViewController> guard(screen);
    SmsService::commitVerificationCode(code, phone, kZone,
                                       [guard, request](const std::optional<SmsService::Error> &error) {
                                           if (!guard)
                                               return;
                                           if (error) {
                                               ProgressHUD::hideHUDForView(guard, true);
                                               showFailure(error->message);
                                               return;
                                           }
                                           request();
                                       });
}

bool isValidUserName(const QString &text)
{
    return QWUtils::checkTelNumber(text) || QWUtils::checkEMail(text);
}

bool acceptUserName(const QString &text)
{
    if (isValidUserName(text))
        return true;
    QWUtils::showErrorMessage(badUserNameText());
    return false;
}

} // namespace AccountForm
