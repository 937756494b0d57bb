#pragma once

#include <QList>
#include <QString>
#include <functional>

class CountdownButton;
class QAbstractButton;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class ViewController;

// The look and the small behaviours that the sign-in, registration and reset screens
// share: a blue page that reaches under the transparent navigation bar, white cards
// of input rows, the eye button of a password, the code button with its countdown.
namespace AccountForm {

// Paints the page and returns the column that the screen fills (below the bar).
QVBoxLayout *setUpPage(ViewController *screen);

// A white card holding input rows separated by thin lines; rows are added with addRow().
QWidget *card(QWidget *parent);
// A row of the card: an optional leading text, the field, optional trailing widgets.
void addRow(QWidget *card, QLineEdit *field, const QList<QWidget *> &trailing = {});

QLineEdit *textField(const QString &objectName, const QString &placeholder, QWidget *parent);
QLineEdit *passwordField(const QString &objectName, const QString &placeholder, QWidget *parent);

// The wide white button of a screen ("登录", "注册", "提交").
QPushButton *primaryButton(const QString &objectName, const QString &text, QWidget *parent);
// A text link in white.
QPushButton *linkButton(const QString &objectName, const QString &text, QWidget *parent);

// The eye button of a password field: image "hide" while the password is hidden.
QToolButton *eyeButton(const QString &objectName, QWidget *parent);
// Buttons keep a "selected" state like the phone's buttons (checkbox, eye).
bool isSelected(const QAbstractButton *button);
void setSelected(QAbstractButton *button, bool selected);
// The password visibility toggle: inverts the sender's selected state, shows "display"
// when now selected and "hide" when not, shows the password in clear exactly while
// selected and gives the field the focus.
void togglePasswordVisibility(QAbstractButton *sender, QLineEdit *passwordField);

// The code button, its title and width at the start.
CountdownButton *codeButton(QWidget *parent);
constexpr int kCodeButtonStartWidth = 80;
constexpr int kCodeButtonCountingWidth = 110;
constexpr int kCodeCountdownSeconds = 30;
// Changes the button's width to the given points over 0.4 s.
void animateWidth(QWidget *button, int width);
// The countdown of both code buttons: disables the button, starts 30 s, has the
// screen widen it (resetWidth(true)), titles it "%d秒后重新获取" while counting and at
// the end has the screen narrow it (resetWidth(false)), enables it and shows endTitle.
void startCodeCountdown(CountdownButton *button, const std::function<void(bool counting)> &resetWidth,
                        const QString &endTitle);

// The error alert with a failure text. A failure without a text (a reply that could
// not be read) gets the text of unreadable data rather than an empty alert.
void showFailure(const QString &text);

// The failure callback of a screen's request: hides the screen's overlay (animated)
// and shows the text (showFailure); nothing when the screen is gone.
std::function<void(const QString &)> failureShownOn(ViewController *screen);

// The card of the code screens (registration and reset): the name, the code with the
// code button, and the password with the trailing widgets given.
struct CodeForm
{
    QWidget *card = nullptr;
    QLineEdit *userName = nullptr;
    QLineEdit *code = nullptr;
    QLineEdit *password = nullptr;
    CountdownButton *codeButton = nullptr;
};
CodeForm codeForm(QWidget *parent, const QString &passwordPlaceholder, const QList<QWidget *> &passwordTrailing = {});

// The submit checks both code screens share, in their order (name, password, code):
// the message of the first that fails, or an empty text.
QString inputProblem(const QString &name, const QString &password, const QString &code);

// The code request of both code screens: the SMS send-code request (zone "86") with
// the code button disabled while it runs; the countdown (startCodeCountdown) starts
// only once the service says the code was sent. A refusal or a failed request shows
// its text (which tells how long to wait where the service says so) and gives the
// button back as it was, without a countdown: the service's answer carries no wait
// in a form to count down from. Nothing is shown once the screen is gone.
void requestCode(ViewController *screen, CountdownButton *button, const QString &phone,
                 const std::function<void(bool counting)> &resetWidth, const QString &endTitle);

// The number's check with the account/content server comes first (the registration
// wants a free number, the reset a registered one), with the code button disabled
// while it runs; its refusal ("该号码已注册", "该号码未注册") or failure is shown at once
// and gives the button back, and only a number that passes gets the code request.
using NumberCheck = std::function<void(const QString &phone, std::function<void()> passed,
                                       std::function<void(const QString &message)> refused)>;
void checkNumberThenRequestCode(ViewController *screen, CountdownButton *button, const QString &phone,
                                const NumberCheck &check, const std::function<void(bool counting)> &resetWidth,
                                const QString &endTitle);

// Submitting on the code screens: the overlay "正在提交", then the typed code checked
// with the SMS service (zone "86"); its error hides the overlay and is shown, success
// runs the account request. Nothing runs once the screen is gone.
void checkCodeThen(ViewController *screen, const QString &code, const QString &phone,
                   const std::function<void()> &request);

// The check of a sign-in name: a mobile number, or failing that an e-mail address.
bool isValidUserName(const QString &text);
// The same check as a user meets it: false, after the error alert, when the name fails.
bool acceptUserName(const QString &text);

// The messages of the input checks.
inline QString badUserNameText()
{
    return QStringLiteral("用户名格式不正确");
}
inline QString badPasswordText()
{
    return QStringLiteral("密码必须是6-20位，不支持特殊符号");
}
inline QString badCodeText()
{
    return QStringLiteral("验证码必须是4位");
}

} // namespace AccountForm
