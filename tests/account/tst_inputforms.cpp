// The one-field input form and the gender screen, pushed on a navigation stack and
// used with clicks and typing; the gender against the stand-in.
#include "account/CommonSettingInputViewController.h"
#include "account/GenderSelectViewController.h"
#include "app/AppScenes.h"
#include "platform/NotificationCenter.h"
#include "platform/UIAnimations.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/ProfileFixture.h"
#include "support/ScreenStack.h"
#include "util/QWUtils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Serves as the root screen and the form's delegate. It records each confirmed text and answers in
// a later event-loop turn, accepting or refusing according to take.
class FormOwner : public ViewController, public CommonSettingInputViewDelegate
{
public:
    QStringList answers;
    bool take = true; // the answer given to the form
    void settingViewControllerConfirmWithUserInputContent(CommonSettingInputViewController *form,
                                                          const QString &text) override
    {
        answers << text;
        // Answers later, as a server does.
        QPointer<CommonSettingInputViewController> guard(form);
        // With this as the context object, the queued call is dropped if the owner is destroyed
        // first.
        QTimer::singleShot(0, this, [this, guard] {
            if (guard)
                guard->finishEditing(take);
        });
    }
};

// A ScreenStack with a single root screen; the tests use its nav to push forms and its window for
// focus, keys and positions.
struct Stack : ScreenStack
{
    explicit Stack(ViewController *root)
        : ScreenStack({root})
    { }
};

void closeAlerts()
{
    for (AlertView *a : AlertView::visibleAlerts())
        a->clickButtonAtIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestInputForms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        // Registers the app's scenes before any test builds screens.
        AppScenes::registerAll();
    }
    void cleanup() { closeAlerts(); }

    // The title alone picks the form type 0 to 3 and its texts; a title not among the four, such
    // as "我的性别", falls back to the type-0 name form.
    void formTypeComesFromTheTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("remark");
        QTest::newRow("name") << "我的姓名" << qint64(0) << "姓名"
                              << "最多10个汉字"
                              << "请如实填写您的真实姓名。";
        QTest::newRow("residence") << "居住地" << qint64(1) << "地址"
                                   << ""
                                   << "请填写您的通讯地址";
        QTest::newRow("mobile") << "手机号码" << qint64(2) << "手机"
                                << ""
                                << "请填写您的手机号码";
        QTest::newRow("e-mail") << "邮箱地址" << qint64(3) << "邮箱"
                                << ""
                                << "请填写您的电子邮箱";
        QTest::newRow("any other title") << "我的性别" << qint64(0) << "姓名"
                                         << "最多10个汉字"
                                         << "请如实填写您的真实姓名。";
    }

    void formTypeComesFromTheTitle()
    {
        QFETCH(QString, title);
        QFETCH(qint64, type);
        QFETCH(QString, name);
        QFETCH(QString, placeholder);
        QFETCH(QString, remark);
        auto *owner = new FormOwner;
        Stack stack(owner);
        auto *form = CommonSettingInputViewController::initWithTitle(title);
        stack.nav->pushViewController(form, true);
        QCOMPARE(form->title(), title);
        QCOMPARE(form->type(), type);
        QVERIFY(form->nameLabel()->isVisible());
        QCOMPARE(form->nameLabel()->text(), name);
        QCOMPARE(form->textField()->placeholderText(), placeholder);
        QCOMPARE(form->remarkLabel()->text(), remark);
        QCOMPARE(form->confirmButton()->text(), QStringLiteral("确定"));
        // The row starts right below the navigation bar.
        QVERIFY(form->mapTo(&stack.window, QPoint(0, 0)).y() >= 64);
    }

    // A form built without a title has type 0 and empty labels. setType(9) is stored but sets no
    // texts, and checkContent() passes with an empty field for this type.
    void plainInitLeavesTheLabelsEmpty()
    {
        CommonSettingInputViewController form;
        QCOMPARE(form.type(), 0);
        QVERIFY(form.nameLabel()->text().isEmpty());
        form.setType(9); // stored, no text changes
        QCOMPARE(form.type(), 9);
        QVERIFY(form.remarkLabel()->text().isEmpty());
        QVERIFY(form.checkContent());
    }

    void invalidEntriesStayOnTheForm_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("mobile with a space") << "手机号码"
                                             << "138 0000 0000"
                                             << "手机格式不正确，请重新输入";
        QTest::newRow("mobile of 12 digits") << "手机号码"
                                             << "138000000001"
                                             << "手机格式不正确，请重新输入";
        QTest::newRow("e-mail without domain") << "邮箱地址"
                                               << "ming@"
                                               << "邮箱格式不正确，请重新输入";
        // The name keeps to its hint, "最多10个汉字", and is never blank.
        QTest::newRow("empty name") << "我的姓名"
                                    << ""
                                    << "姓名不能为空";
        QTest::newRow("name of spaces") << "我的姓名"
                                        << "   "
                                        << "姓名不能为空";
        // Eleven copies of U+660E, one over the ten-character limit; the next test accepts exactly
        // ten.
        QTest::newRow("name of 11 characters") << "我的姓名" << QString(11, QChar(0x660E)) << "姓名最多10个字";
    }

    // A rejected entry shows the row's alert message and keeps the typed text. The form stays on
    // top, and the delegate gets nothing.
    void invalidEntriesStayOnTheForm()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto *owner = new FormOwner;
        Stack stack(owner);
        auto *form = CommonSettingInputViewController::initWithTitle(title);
        form->setDelegate(owner);
        stack.nav->pushViewController(form, true);
        form->textField()->setFocus();
        form->textField()->insert(text); // as typed (Chinese through the input method)
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
        QVERIFY(AlertView::topAlert());
        QCOMPARE(AlertView::topAlert()->message(), message);
        QVERIFY(owner->answers.isEmpty());
        QCOMPARE(stack.nav->topViewController(), form);
        QCOMPARE(form->textField()->text(), text);
    }

    void validEntriesAreHandedOver_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("handed");
        QTest::newRow("name of 10 characters") << "我的姓名" << QString(10, QChar(0x660E)) << QString(10, QChar(0x660E));
        // Ten characters outside the basic plane are ten, not twenty.
        const QString rare = QString::fromUcs4(U"\U00020000").repeated(10);
        QTest::newRow("name of 10 rare characters") << "我的姓名" << rare << rare;
        // Spaces at both ends are trimmed before the text is handed over; the inner space is kept.
        QTest::newRow("name without the spaces around it") << "我的姓名"
                                                           << "  王 明  "
                                                           << "王 明";
        // The residence form accepts even an empty entry and hands it over unchanged.
        QTest::newRow("any address") << "居住地"
                                     << ""
                                     << "";
        QTest::newRow("mobile") << "手机号码"
                                << "13912345678"
                                << "13912345678";
        QTest::newRow("e-mail") << "邮箱地址"
                                << "ming.wang@mail-box.cn"
                                << "ming.wang@mail-box.cn";
    }

    // The delegate gets the text at once on the click. The form then stays on top with confirm
    // disabled until the owner's deferred answer, and QTRY_COMPARE waits for that answer to pop
    // it.
    void validEntriesAreHandedOver()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, handed);
        auto *owner = new FormOwner;
        Stack stack(owner);
        auto *form = CommonSettingInputViewController::initWithTitle(title);
        form->setDelegate(owner);
        stack.nav->pushViewController(form, true);
        form->textField()->setText(text);
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
        QCOMPARE(owner->answers, QStringList {handed});
        QVERIFY(!AlertView::topAlert());
        QCOMPARE(stack.nav->topViewController(), form); // until the owner answers
        QVERIFY(!form->confirmButton()->isEnabled());
        QTRY_COMPARE(stack.nav->topViewController(), owner);
    }

    // An entry its owner does not take leaves the form open with the text, ready to
    // confirm again.
    void aRefusedEntryStaysInTheForm()
    {
        auto *owner = new FormOwner;
        owner->take = false;
        Stack stack(owner);
        auto *form = CommonSettingInputViewController::initWithTitle(QStringLiteral("我的姓名"));
        form->setDelegate(owner);
        stack.nav->pushViewController(form, true);
        QTest::keyClicks(form->textField(), QStringLiteral("wang"));
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
        // The refusal arrives in a later event-loop turn, so this waits for confirm to be enabled
        // again before checking that the form and its text are still there.
        QTRY_VERIFY(form->confirmButton()->isEnabled());
        QCOMPARE(stack.nav->topViewController(), form);
        QCOMPARE(form->textField()->text(), QStringLiteral("wang"));
        owner->take = true;
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
        // Both confirmations reach the delegate, so a refused entry can be sent again unchanged.
        QCOMPARE(owner->answers, QStringList({"wang", "wang"}));
        QTRY_COMPARE(stack.nav->topViewController(), owner);
    }

    // Each row: the title, the text typed, the key pressed, the answers the delegate should get,
    // and whether the form should close.
    void keysSendOrLeaveTheForm_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Return sends the name") << "我的姓名" << "Wang Ming" << int(Qt::Key_Return)
                                               << QStringList {"Wang Ming"} << true;
        QTest::newRow("Enter sends the e-mail") << "邮箱地址" << "ming@mail.cn" << int(Qt::Key_Enter)
                                                << QStringList {"ming@mail.cn"} << true;
        QTest::newRow("Return on a wrong e-mail keeps the form") << "邮箱地址" << "ming" << int(Qt::Key_Return)
                                                                 << QStringList() << false;
        QTest::newRow("Escape leaves without sending") << "我的姓名" << "Wang Ming" << int(Qt::Key_Escape)
                                                       << QStringList() << true;
    }
    // As a user types into the form and presses a key: Return is its 确定, Escape its
    // back arrow.
    void keysSendOrLeaveTheForm()
    {
        QFETCH(QString, title);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QStringList, answers);
        QFETCH(bool, closes);
        auto *owner = new FormOwner;
        Stack stack(owner);
        auto *form = CommonSettingInputViewController::initWithTitle(title);
        form->setDelegate(owner);
        stack.nav->pushViewController(form, true);
        // The window must be active, and the field focused, before typing; otherwise the key
        // clicks would not reach the field.
        stack.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stack.window, TestWaits::kMinimumTryMs));
        QTest::mouseClick(form->textField(), Qt::LeftButton);
        QTRY_VERIFY(form->textField()->hasFocus());
        QTest::keyClicks(form->textField(), typed);
        // The key is sent to the window, not to the field, so it goes through the window's focus
        // handling the way a real key press does.
        QTest::keyClick(stack.window.windowHandle(), Qt::Key(key));
        QCOMPARE(owner->answers, answers);
        // The static_cast gives both branches of the conditional the common type ViewController *,
        // since FormOwner * and the form's type differ.
        QCOMPARE(stack.nav->topViewController(), closes ? static_cast<ViewController *>(owner) : form);
        // An alert is expected exactly when the form stays open, as with the wrong e-mail row.
        QCOMPARE(AlertView::topAlert() != nullptr, !closes);
    }

    // With no delegate, a valid entry pops the form at once: the check right after the click does
    // not wait.
    void withoutADelegateAValidEntryStillCloses()
    {
        auto *owner = new FormOwner;
        Stack stack(owner);
        auto *form = CommonSettingInputViewController::initWithTitle(QStringLiteral("我的姓名"));
        stack.nav->pushViewController(form, true);
        form->textField()->setText(QStringLiteral("王明"));
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
        QCOMPARE(stack.nav->topViewController(), owner);
    }

    void genderTogglesFollowTheChoice()
    {
        auto *root = new ViewController;
        Stack stack(root);
        auto *gender = qobject_cast<GenderSelectViewController *>(
            QWUtils::getControllerInstanceInStoryboard("Others", "GenderSelectViewController"));
        QVERIFY(gender);
        gender->setType(0); // before the view is loaded: stored only
        stack.nav->pushViewController(gender, true);
        QVERIFY(!gender->maleButton()->isChecked());
        QVERIFY(!gender->femaleButton()->isChecked());

        QTest::mouseClick(gender->femaleButton(), Qt::LeftButton);
        // Female is type 2 and male type 1, as the preset screen below shows. Tapping the chosen
        // button again leaves the choice as it is.
        QCOMPARE(gender->type(), 2);
        QTest::mouseClick(gender->femaleButton(), Qt::LeftButton); // already selected: stays
        QCOMPARE(gender->type(), 2);
        QVERIFY(gender->femaleButton()->isChecked());
        // Switching to male and back leaves only female checked, so the two buttons act as one
        // choice.
        QTest::mouseClick(gender->maleButton(), Qt::LeftButton);
        QTest::mouseClick(gender->femaleButton(), Qt::LeftButton);
        QVERIFY(gender->femaleButton()->isChecked());
        QVERIFY(!gender->maleButton()->isChecked());

        // A screen made with new rather than from the storyboard also shows a preset type 1 as
        // male checked.
        auto *preset = new GenderSelectViewController;
        preset->setType(1);
        stack.nav->pushViewController(preset, false);
        QVERIFY(preset->maleButton()->isChecked());
        QVERIFY(!preset->femaleButton()->isChecked());
    }

    void genderReachesTheUserOnlyAfterTheServer_data()
    {
        QTest::addColumn<bool>("tapFemale");
        QTest::addColumn<qint64>("sent");
        QTest::newRow("female") << true << qint64(2);
        // Confirming without a tap sends the type already set, 0.
        QTest::newRow("confirmed without a tap") << false << qint64(0);
    }

    // The gender reaches the local user, the server's customer record and storage only after the
    // server answers. The form is popped, and exactly one notification is posted with the gender
    // screen as its object.
    void genderReachesTheUserOnlyAfterTheServer()
    {
        QFETCH(bool, tapFemale);
        QFETCH(qint64, sent);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        f.user()->gender = 0;
        f.user()->saveOrUpdate();
        auto *root = new ViewController;
        Stack stack(root);
        auto *gender = new GenderSelectViewController;
        gender->setType(f.user()->gender);
        stack.nav->pushViewController(gender, true);
        QObject observer;
        QList<quintptr> postedBy;
        NotificationCenter::defaultCenter()->addObserver(
            &observer, "kUserInfoUpdateNotification",
            [&postedBy](const Notification &n) { postedBy << quintptr(n.object.data()); });
        if (tapFemale)
            QTest::mouseClick(gender->femaleButton(), Qt::LeftButton);
        // Taken as a number before the click, so the comparison after the screen is popped never
        // touches the screen itself.
        const quintptr screen = quintptr(static_cast<QObject *>(gender));
        QTest::mouseClick(gender->confirmButton(), Qt::LeftButton);
        QCOMPARE(f.user()->gender, 0); // nothing before the server answers
        QTRY_COMPARE_WITH_TIMEOUT(stack.nav->topViewController(), root, 15000);
        QCOMPARE(postedBy.size(), 1);
        QCOMPARE(postedBy.first(), screen); // posted by the gender screen
        QCOMPARE(f.user()->gender, sent);
        QCOMPARE(f.customerRecord()->gender, sent);
        ProfileFixture::restart();
        QCOMPARE(f.user()->gender, sent);
    }

    // Against unreachable servers, confirming shows an alert with a non-empty message. The screen
    // stays, nothing is posted, and the stored gender stays 1 even after a restart.
    void refusedGenderChangesNothing()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        f.user()->gender = 1;
        f.user()->saveOrUpdate();
        auto *root = new ViewController;
        Stack stack(root);
        auto *gender = new GenderSelectViewController;
        gender->setType(1);
        stack.nav->pushViewController(gender, true);
        QObject observer;
        int posted = 0;
        NotificationCenter::defaultCenter()->addObserver(&observer, "kUserInfoUpdateNotification",
                                                         [&posted](const Notification &) { ++posted; });
        // Switched after the screen is pushed, so only the gender request fails.
        ProfileFixture::pointAtDeadServers();
        QTest::mouseClick(gender->femaleButton(), Qt::LeftButton);
        QTest::mouseClick(gender->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(AlertView::topAlert(), 15000);
        QVERIFY(!AlertView::topAlert()->message().isEmpty());
        QCOMPARE(stack.nav->topViewController(), gender);
        QCOMPARE(posted, 0);
        QCOMPARE(f.user()->gender, 1);
        ProfileFixture::restart();
        QCOMPARE(f.user()->gender, 1);
    }
};

// QTEST_MAIN creates the full application the windows and navigation stack need.
QTEST_MAIN(TestInputForms)
#include "tst_inputforms.moc"
