#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>

class CommonSettingInputViewController;
class QLabel;
class QLineEdit;
class QPushButton;

class CommonSettingInputViewDelegate
{
public:
    virtual ~CommonSettingInputViewDelegate() = default;
    // A valid entry, as typed (not trimmed, possibly empty). The form stays open, its
    // confirm button off, until the delegate answers with finishEditing().
    virtual void settingViewControllerConfirmWithUserInputContent(CommonSettingInputViewController *controller,
                                                                  const QString &content) = 0;
};

// A one-field form, built in code. Its title chooses the field: "我的姓名" (type 0,
// any text), "居住地" (type 1, any text), "手机号码" (type 2, a mobile number) and
// "邮箱地址" (type 3, an e-mail address); any other title is type 0. It talks to no
// server: "确定" checks the text and hands a valid one to the delegate, which sends
// it and answers with finishEditing(); the form closes only on an entry that was
// taken, so a refused one (the server's text or no connection, which the delegate
// shows) leaves what was typed in place. Without a delegate a valid entry closes the
// form at once. An invalid entry gives "<name>格式不正确，请重新输入" and the form stays.
class CommonSettingInputViewController : public ViewController
{
    Q_OBJECT
public:
    // Builds the form; the type stays 0 and the labels empty.
    explicit CommonSettingInputViewController(QWidget *parent = nullptr);
    // Builds the form, then sets the screen title and the type that the title gives.
    static CommonSettingInputViewController *initWithTitle(const QString &title);

    // The type of a title (0 for any title that is none of the four).
    static qint64 typeForTitle(const QString &title);

    // The delegate is not owned; one that is a QObject is not called after its end.
    void setDelegate(CommonSettingInputViewDelegate *delegate);
    CommonSettingInputViewDelegate *delegate() const;

    qint64 type() const { return m_type; }
    // 0 to 3 set the name label, the remark and (0 only) the placeholder; other
    // values are stored and change no text.
    void setType(qint64 type);

    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *remarkLabel() const { return m_remarkLabel; }
    QLineEdit *textField() const { return m_textField; }
    QPushButton *confirmButton() const { return m_confirmButton; }

    // True when the text passes the check of the type (types 2 and 3 only check).
    bool checkContent() const;
    // The confirm button's action.
    void confirmButtonTouched();
    // The delegate's answer to an entry: taken closes the form, else it stays with
    // its text and the confirm button works again.
    void finishEditing(bool taken);

protected:
    void viewDidLoad() override;

private:
    void buildView();

    CommonSettingInputViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    qint64 m_type = 0;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_remarkLabel = nullptr;
    QLineEdit *m_textField = nullptr;
    QPushButton *m_confirmButton = nullptr;
};
