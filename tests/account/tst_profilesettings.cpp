// The profile settings list against the stand-in: its rows, what a tap on each row
// does, the birthday dialog, the save, and the avatar shown after the avatar road.
#include "account/AvatarRoad.h"
#include "account/CommonSettingInputViewController.h"
#include "account/DiseaseRecordsTableViewController.h"
#include "account/GenderSelectViewController.h"
#include "account/MedicalRecordTableViewController.h"
#include "account/PersonalSettingTableViewController.h"
#include "account/ProvinceSelectionViewController.h"
#include "account/SettingConfigHelper.h"
#include "app/AppScenes.h"
#include "flows/NewSignIn.h"
#include "flows/ProfileFetch.h"
#include "model/KXUserLoginParam.h"
#include "net/KXNetworkManager.h"
#include "model/AppKeys.h"
#include "platform/AppEnvironment.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/UIAnimations.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/ImageCropper.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "support/Popups.h"
#include "support/NobodyListens.h"
#include "support/ProfileFixture.h"
#include "support/ScreenStack.h"
#include "support/ScriptedHttpPeer.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The list as the personal centre pushes it: the second screen of a stack.
struct Stack : ScreenStack
{
    // The base ScreenStack is built before this member, so at(0) already returns the stack's first
    // screen, the one the list is pushed over.
    ViewController *centre = at(0);
    PersonalSettingTableViewController *list = nullptr;
    // Owns the subscription, so the observer lives and ends with the Stack.
    QObject observer;
    // One entry per user-info notification, holding the address of the object it was posted with.
    // Tests compare it with listId() to prove that the list itself posted once.
    QList<quintptr> posts;
    Stack()
    {
        // Created from the "Others" storyboard, as the application creates it, so the outlets the
        // tests use are connected.
        list = qobject_cast<PersonalSettingTableViewController *>(
            QWUtils::getControllerInstanceInStoryboard("Others", "PersonalSettingTableViewController"));
        nav->pushViewController(list, true);
        NotificationCenter::defaultCenter()->addObserver(
            &observer, AppKeys::kUserInfoUpdateNotification,
            [this](const Notification &n) { posts << quintptr(n.object.data()); });
    }
    TableViewCell *cell(int section, int row) const
    {
        // Can return null for a row with no cell, which misshownRow reports.
        return list->tableView()->cellForRowAtIndexPath(IndexPath(section, row));
    }
    // Reads the detail text of a section-1 row; the row must have a cell.
    QString detail(int row) const { return cell(1, row)->detailTextLabel()->text(); }
    void tap(int section, int row)
    {
        TableViewCell *c = cell(section, row);
        QVERIFY(c);
        // Clicks 40 points in, halfway down, so the click lands inside the row whatever its
        // height.
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(40, c->height() / 2));
    }
    // Cast to QObject* before the integer conversion, so the value matches the QObject pointer the
    // observer records for the list.
    quintptr listId() const { return quintptr(static_cast<QObject *>(list)); }
};

// Why a row of the second section does not show the stored value as it should
// (whole, or its beginning and "…", inside the row, in the width its label has);
// empty when every row does.
QString misshownRow(const Stack &s)
{
    // Section 1 of the settings configuration gives each row's stored value, which is what the row
    // should show.
    const QList<PersonalSettingConfigModel> rows = SettingConfigHelper::getPersonalSettingConfig().value(1);
    for (int r = 0; r < rows.size(); ++r) {
        const TableViewCell *cell = s.cell(1, r);
        if (!cell)
            return QStringLiteral("row %1 has no cell").arg(r);
        const QString value = rows.at(r).value;
        const auto *label = qobject_cast<const ElidedLabel *>(cell->detailTextLabel());
        if (!label)
            return QStringLiteral("row %1 cannot elide").arg(r);
        const QString shown = label->shownText();
        const QString why =
            QStringLiteral("row %1 (\"%2\" shown as \"%3\", %4 wide): ").arg(r).arg(value, shown).arg(label->width());
        // Accepted when it is the value itself, or a prefix ending in "…" (U+2026). For a value
        // "ABCDEFG" shown as "ABC…", chopped(1) gives "ABC", which the value starts with, so the
        // row passes.
        if (shown != value && !(shown.endsWith(QChar(0x2026)) && value.startsWith(shown.chopped(1))))
            return why + QStringLiteral("not the stored value");
        // The shown text must also fit: its width in the label's font may not exceed the label's
        // width.
        if (label->fontMetrics().horizontalAdvance(shown) > label->width())
            return why + QStringLiteral("wider than its label");
        // An empty value may be hidden; a non-empty one must be visible.
        if (!value.isEmpty() && !label->isVisible())
            return why + QStringLiteral("hidden");
        // Only the first fault found is returned, as text naming the row, the value, what was
        // shown and the width.
        if (!cell->contentView()->rect().contains(label->geometry()))
            return why + QStringLiteral("outside its row");
    }
    return QString();
}

// Signs in to an account as the application does: the sign-in request, the new
// sign-in kept as the current user, then the profile fetch. False when a step failed.
bool signInAs(const QString &phone, const QString &password)
{
    // Resetting first makes the sign-in begin from a signed-out state, as the application's own
    // sign-in would.
    UserInfoModel::reset(); // as after a sign-out
    KXUserLoginParam param;
    param.phone = phone;
    param.password = password;
    // Shared so the callbacks can still write to it if they fire after the wait ends. Empty means
    // no result yet.
    auto signedIn = std::make_shared<std::optional<bool>>();
    KXNetworkManager::loginWithParam(
        param,
        [phone, signedIn](const QString &token, const QString &avatar, qint64 id) {
            // On success the new sign-in is kept as the current user before the profile is
            // fetched. Keep leaves fields untouched that the profile does not supply, and the
            // fetch's outcome decides the result.
            NewSignIn::store(phone, token, avatar, id);
            ProfileFetch::run(ProfileFetch::AbsentValues::Keep, [signedIn](const ProfileFetch::Result &result) {
                *signedIn = result.succeeded();
            });
        },
        [signedIn](const QString &) { *signedIn = false; });
    // Waits up to 30 s for either callback; after a timeout value_or treats the sign-in as failed.
    ScriptedHttpPeer::waitUntil([&] { return signedIn->has_value(); }, 30000);
    return signedIn->value_or(false);
}

} // namespace

// The tests start a ProfileFixture, build a Stack, then tap its rows or call the list and its
// editors. They check the shared user, the list's notification and the server's records, and where
// it matters, what remains after ProfileFixture::restart.
class TestProfileSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pictures;

private slots:
    // Writes a 400×400 picture filled with a strong red for the avatar test, whose red and green
    // thresholds match this colour. The pictures environment variable points at the temporary
    // folder holding it.
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
        QImage face(400, 400, QImage::Format_RGB32);
        face.fill(QColor(220, 40, 40));
        QVERIFY(face.save(m_pictures.filePath("face.png")));
        qputenv("KELVURA_PICTURES", m_pictures.path().toLocal8Bit());
    }
    // Closes any alert, dialog or sheet a test left open, so it cannot catch the next test's
    // clicks.
    void cleanup() { closePopups(); }

    void rowsShowTheCurrentUser_data()
    {
        // Gender codes 2, 1 and 0 map to the female text, the male text and an empty row.
        QTest::addColumn<qint64>("gender");
        QTest::addColumn<QString>("genderText");
        QTest::newRow("female") << qint64(2) << "女";
        QTest::newRow("male") << qint64(1) << "男";
        QTest::newRow("unset") << qint64(0) << "";
    }

    void rowsShowTheCurrentUser()
    {
        QFETCH(qint64, gender);
        QFETCH(QString, genderText);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        f.user()->gender = gender;
        f.user()->realname = QStringLiteral("李华");
        f.user()->birthday = QStringLiteral("1988-08-08");
        Stack s;
        TableView *table = s.list->tableView();
        QCOMPARE(table->numberOfSections(), 2);
        QCOMPARE(table->numberOfRowsInSection(0), 1);
        QCOMPARE(table->numberOfRowsInSection(1), 4);
        // Row (1, 2) is the birthday row, and its height is fixed at 37.
        QCOMPARE(table->rectForRowAtIndexPath(IndexPath(1, 2)).height(), 37);
        QCOMPARE(s.cell(0, 0)->findChild<QLabel *>("userNameLabel")->text(), QStringLiteral("我的头像"));
        QStringList titles;
        for (int r = 0; r < 4; ++r)
            titles << s.cell(1, r)->textLabel()->text();
        QCOMPARE(titles, QStringList({"我的姓名", "我的性别", "出生日期", "手机号码"}));
        QCOMPARE(s.detail(0), QStringLiteral("李华"));
        QCOMPARE(s.detail(1), genderText);
        QCOMPARE(s.detail(2), QStringLiteral("1988-08-08"));
        QCOMPARE(s.detail(3), StandinServer::demoPhone());
        QVERIFY(s.cell(1, 0)->accessoryView());
        // The avatar sits in the first row, 80 points from the right edge.
        ImageView *avatar = s.list->userIcoImageView();
        QVERIFY(avatar->isVisible());
        QCOMPARE(avatar->geometry().size(), QSize(50, 50));
        // The avatar's left edge sits 80 points in from the table's right edge, and it must lie
        // fully inside the first row.
        QCOMPARE(avatar->geometry().left(), table->width() - 80);
        QVERIFY(table->rectForRowAtIndexPath(IndexPath(0, 0)).contains(avatar->geometry()));
        QVERIFY(s.list->navigationItem()->rightBarButtonItem());

        // A change announced elsewhere shows at once.
        f.user()->realname = QStringLiteral("李小华");
        // Posted with no object; the name row must change as soon as the post returns, with no
        // waiting.
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification);
        QCOMPARE(s.detail(0), QStringLiteral("李小华"));
    }

    void nameEditGoesThroughTheServer()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        Stack s;
        const QString before = f.user()->realname;
        s.tap(1, 0);
        auto *form = qobject_cast<CommonSettingInputViewController *>(s.nav->topViewController());
        QVERIFY(form);
        QCOMPARE(form->title(), QStringLiteral("我的姓名"));
        QCOMPARE(form->textField()->text(), before); // the row's value
        form->textField()->clear();
        // insert() puts the text in as a whole, as an input method does, rather than key by key.
        form->textField()->insert(QStringLiteral("王小明")); // typed through an input method
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
        // Read straight after the click: the user keeps the old name until the server accepts the
        // new one.
        QCOMPARE(f.user()->realname, before); // the user waits for the server
        QTRY_COMPARE_WITH_TIMEOUT(f.user()->realname, QStringLiteral("王小明"), 20000);
        QTRY_COMPARE(s.nav->topViewController(), s.list); // the form closes once taken
        // Exactly one notification, posted by the list itself.
        QCOMPARE(s.posts, QList<quintptr>({s.listId()}));
        QCOMPARE(s.detail(0), QStringLiteral("王小明"));
        QCOMPARE(f.customerRecord()->realname, QStringLiteral("王小明"));
        // The restart reloads the user from storage, so the new name must also have been saved,
        // not only changed in memory.
        ProfileFixture::restart();
        QCOMPARE(f.user()->realname, QStringLiteral("王小明"));
    }

    // Back from each editor every row shows the stored value, whole or ending in "…",
    // although the reload hands the cells out to other rows than before.
    void rowsShowTheirValuesAfterEachEditor()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        f.user()->gender = 0;
        f.user()->birthday = QStringLiteral("1990-01-14");
        Stack s;
        QCOMPARE(misshownRow(s), QString());

        // The longest name, through the input form and the server.
        const QString name = QString(10, QChar(0x660E));
        s.tap(1, 0);
        auto *form = qobject_cast<CommonSettingInputViewController *>(s.nav->topViewController());
        QVERIFY(form);
        form->textField()->setText(name);
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.user()->realname, name, 15000);
        // QTRY_COMPARE retries until every row is shown correctly, because the table reloads after
        // the change.
        QTRY_COMPARE(misshownRow(s), QString());

        // A gender where there was none, through the gender screen.
        s.tap(1, 1);
        auto *gender = qobject_cast<GenderSelectViewController *>(s.nav->topViewController());
        QVERIFY(gender);
        QTest::mouseClick(gender->femaleButton(), Qt::LeftButton);
        QTest::mouseClick(gender->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.nav->topViewController(), s.list, 15000);
        QCOMPARE(f.user()->gender, 2);
        QTRY_COMPARE(misshownRow(s), QString());
        QCOMPARE(s.detail(1), QStringLiteral("女"));

        // A birthday, through the date dialog.
        s.tap(1, 2);
        ModalDialog *dialog = ModalDialog::topDialog();
        QVERIFY(dialog);
        // The date is set on the calendar directly; button 1 of the dialog is the confirm button.
        s.list->birthdayPicker()->calendar()->setSelectedDate(QDate(1985, 6, 15));
        QTest::mouseClick(dialog->buttonAtIndex(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.user()->birthday, QStringLiteral("1985-06-15"), 15000);
        QTRY_COMPARE(misshownRow(s), QString());
    }

    void refusedNameStaysInTheFormWithTheReason_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Longer than its hint says ("最多10个汉字").
        QTest::newRow("too long") << false << QString(11, QChar(0x540D)) << QStringLiteral("姓名最多10个字");
        QTest::newRow("spaces only") << false << QStringLiteral("   ") << QStringLiteral("姓名不能为空");
        QTest::newRow("no connection") << true << QString(10, QChar(0x540D))
                                       << HttpClient::describe(HttpError::CannotConnect);
    }

    void refusedNameStaysInTheFormWithTheReason()
    {
        QFETCH(bool, serverDown);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        Stack s;
        const QString before = f.user()->realname;
        s.tap(1, 0);
        auto *form = qobject_cast<CommonSettingInputViewController *>(s.nav->topViewController());
        QVERIFY(form);
        // Switched only after the form is open, so only the save request meets the dead server.
        if (serverDown)
            ProfileFixture::pointAtDeadServers();
        form->textField()->setText(typed);
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(AlertView::topAlert(), 20000);
        QCOMPARE(AlertView::topAlert()->message(), message);
        // The form is still there under the alert, with what was typed.
        QCOMPARE(s.nav->topViewController(), form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->textField()->text(), typed);
        // The button is enabled again, so the user can confirm once more after the alert.
        QVERIFY(form->confirmButton()->isEnabled());
        QCOMPARE(f.user()->realname, before);
        QVERIFY(s.posts.isEmpty());
        AlertView::topAlert()->clickButtonAtIndex(0);
        QCOMPARE(s.nav->topViewController(), form);
        s.nav->popViewController(false);
        // After going back, the row still shows the old name.
        QCOMPARE(s.detail(0), before);
        ProfileFixture::restart();
        QCOMPARE(f.user()->realname, before);
    }

    // A birthday confirmed in the dialog is sent at once, with the person record of
    // the account server: accepted, it is stored and shown, also after a restart, and
    // the list is told; refused or without an answer, the day before stays (on the
    // phone, in the row) and the alert says why.
    void birthdayIsSentWhenChosen_data()
    {
        QTest::addColumn<QString>("server"); // "stand-in", "refusing" or "down"
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << "stand-in" << QString();
        QTest::newRow("refused") << "refusing" << QStringLiteral("服务器繁忙，请稍后再试");
        QTest::newRow("no connection") << "down" << HttpClient::describe(HttpError::CannotConnect);
    }
    void birthdayIsSentWhenChosen()
    {
        QFETCH(QString, server);
        QFETCH(QString, message);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        f.user()->birthday = QStringLiteral("1970-03-03");
        QVERIFY(f.user()->saveOrUpdate());
        // The birthday on the server's person record, read before anything happens, so the failed
        // rows can show that it stayed the same.
        const QString serverBirthday = f.personRecord()->birthday;
        Stack s;
        s.tap(1, 2);
        ModalDialog *dialog = ModalDialog::topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->buttonTitles(), QStringList({"取消", "确定"}));
        DatePicker *picker = s.list->birthdayPicker();
        QCOMPARE(dialog->containerView(), picker);
        QVERIFY(picker->isVisible());
        // The picker uses the zh_CN locale and opens at the stored birthday.
        QCOMPARE(picker->pickerLocale().name(), QStringLiteral("zh_CN"));
        QCOMPARE(picker->date().date(), QDate(1970, 3, 3)); // the stored birthday
        picker->calendar()->setSelectedDate(QDate(1985, 6, 15));

        // Every request to this peer is answered with a Fail envelope whose message the alert must
        // show.
        ScriptedHttpPeer refusing;
        refusing.setDefaultReply(ScriptedHttpPeer::Reply::json(
            R"({"return_code":"Fail","return_msg":"服务器繁忙，请稍后再试","info":null})"));
        NobodyListens down;
        if (server == QLatin1String("refusing"))
            ServerConfig::setAccountServer(refusing.baseUrl());
        else if (server == QLatin1String("down"))
            ServerConfig::setAccountServer(down.baseUrl());
        // Confirming closes the dialog at once, whatever the server later answers.
        QTest::mouseClick(dialog->buttonAtIndex(1), Qt::LeftButton);
        QVERIFY(ModalDialog::visibleDialogs().isEmpty());
        if (message.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(f.user()->birthday, QStringLiteral("1985-06-15"), 20000);
            QCOMPARE(s.detail(2), QStringLiteral("1985-06-15"));
            QCOMPARE(s.posts, QList<quintptr> {s.listId()});
            QCOMPARE(f.personRecord()->birthday, QStringLiteral("1985-06-15"));
            QVERIFY(AlertView::visibleAlerts().isEmpty());
            ProfileFixture::restart();
            QCOMPARE(f.user()->birthday, QStringLiteral("1985-06-15"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(AlertView::topAlert(), 20000);
            QCOMPARE(AlertView::topAlert()->message(), message);
            QCOMPARE(f.user()->birthday, QStringLiteral("1970-03-03"));
            QCOMPARE(s.detail(2), QStringLiteral("1970-03-03"));
            QVERIFY(s.posts.isEmpty());
            // The account server is pointed back at the fixture's server before the server record
            // is read and the app restarted.
            ServerConfig::setAccountServer(f.server().accountBase());
            QCOMPARE(f.personRecord()->birthday, serverBirthday);
            ProfileFixture::restart();
            QCOMPARE(f.user()->birthday, QStringLiteral("1970-03-03"));
            // The failed rows end here; only an accepted birthday goes on to the reopening check.
            return;
        }

        // The next dialog opens at the birthday stored now.
        f.user()->birthday = QStringLiteral("2001-01-01");
        // The user's birthday was just changed in memory without a save, so the dialog must open
        // at the current in-memory value.
        s.tap(1, 2);
        QVERIFY(ModalDialog::topDialog());
        QCOMPARE(s.list->birthdayPicker()->date().date(), QDate(2001, 1, 1));
    }

    // A new account whose gender and birthday are chosen on the list (in either order)
    // and the list left with back: both reach the servers, so that a second phone
    // signed in to the account has them and its scan asks for nothing.
    void genderAndBirthdayReachASecondPhone_data()
    {
        QTest::addColumn<bool>("birthdayFirst");
        QTest::newRow("gender, then birthday") << false;
        QTest::newRow("birthday, then gender") << true;
    }
    void genderAndBirthdayReachASecondPhone()
    {
        QFETCH(bool, birthdayFirst);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        const QString phone = QStringLiteral("13912345678");
        const QString password = QStringLiteral("abc12345");
        // A newly registered account with no person record yet, as the memberID of 0 below shows.
        QVERIFY(!f.server().registerAccount(phone, password).isEmpty());
        QVERIFY(signInAs(phone, password));
        QCOMPARE(f.user()->memberID, 0); // no person record yet
        QVERIFY(!f.user()->hasGenderAndBirthday());

        Stack s;
        // Each choice waits until the server round trip has finished, so the second choice starts
        // from a settled list.
        const auto chooseGender = [&] {
            s.tap(1, 1);
            auto *gender = qobject_cast<GenderSelectViewController *>(s.nav->topViewController());
            QVERIFY(gender);
            QTest::mouseClick(gender->femaleButton(), Qt::LeftButton);
            QTest::mouseClick(gender->confirmButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(s.nav->topViewController(), s.list, 15000);
            QCOMPARE(f.user()->gender, 2);
        };
        const auto chooseBirthday = [&] {
            s.tap(1, 2);
            ModalDialog *dialog = ModalDialog::topDialog();
            QVERIFY(dialog);
            s.list->birthdayPicker()->calendar()->setSelectedDate(QDate(1985, 6, 15));
            QTest::mouseClick(dialog->buttonAtIndex(1), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(f.user()->birthday, QStringLiteral("1985-06-15"), 15000);
        };
        if (birthdayFirst) {
            chooseBirthday();
            chooseGender();
        } else {
            chooseGender();
            chooseBirthday();
        }
        QCOMPARE(s.detail(1), QStringLiteral("女"));
        QCOMPARE(s.detail(2), QStringLiteral("1985-06-15"));
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        // Leaving with back, with no alert or dialog in between, proves the values were already
        // sent and nothing is asked on leaving.
        s.nav->popViewController(false); // back, nothing asked
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(ModalDialog::visibleDialogs().isEmpty());

        // A second phone: its own home, signed in to the account.
        TestHome second;
        second.installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
        QVERIFY(signInAs(phone, password));
        QCOMPARE(f.user()->gender, 2);
        QCOMPARE(f.user()->birthday, QStringLiteral("1985-06-15"));
        QVERIFY(f.user()->hasGenderAndBirthday()); // what the scan asks before it scans
    }

    // Opening the dialog only to look, then leaving it, changes nothing; a user
    // without a birthday sees 1990-01-01 and keeps having none.
    void birthdayDialogLeftAsItWas_data()
    {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QDate>("shown");
        // Three ways of leaving, each tried with a stored birthday and with none; an empty
        // birthday makes the picker open at its default day.
        for (const char *way : {"Escape", "取消", "a tap outside"}) {
            QTest::addRow("%s, birthday stored", way) << "1970-03-03" << way << QDate(1970, 3, 3);
            QTest::addRow("%s, no birthday", way) << "" << way << QDate(1990, 1, 1);
        }
    }

    void birthdayDialogLeftAsItWas()
    {
        QFETCH(QString, birthday);
        QFETCH(QString, way);
        QFETCH(QDate, shown);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        f.user()->birthday = birthday;
        QVERIFY(f.user()->saveOrUpdate());
        const QString serverBirthday = f.personRecord()->birthday;
        Stack s;
        // Key events go to the focused widget, so the window is made active first.
        QApplication::setActiveWindow(&s.window);
        s.tap(1, 2);
        ModalDialog *dialog = ModalDialog::topDialog();
        QVERIFY(dialog);
        QCOMPARE(s.list->birthdayPicker()->date().date(), shown);
        s.list->birthdayPicker()->calendar()->setSelectedDate(QDate(1980, 5, 5)); // looked around
        if (way == QStringLiteral("Escape")) {
            QWidget *focus = QApplication::focusWidget();
            // Escape goes to whatever has focus, or to the dialog if nothing does.
            QTest::keyClick(focus ? focus : dialog, Qt::Key_Escape);
        } else if (way == QStringLiteral("取消")) {
            QCOMPARE(dialog->buttonTitleAtIndex(0), way);
            QTest::mouseClick(dialog->buttonAtIndex(0), Qt::LeftButton);
        } else {
            // A click 4 points from the dialog's top-left corner, the "tap outside" case.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        }
        QVERIFY(ModalDialog::visibleDialogs().isEmpty());
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QCOMPARE(f.user()->birthday, birthday);
        QCOMPARE(s.detail(2), birthday);
        QVERIFY(s.posts.isEmpty());
        // Leaving without confirming sends nothing, so the server's record is as before.
        QCOMPARE(f.personRecord()->birthday, serverBirthday);
        ProfileFixture::restart();
        QCOMPARE(f.user()->birthday, birthday);
    }

    // Today is the latest birthday there can be: later days are shown as unavailable
    // and cannot be chosen, today can, and Return on the days confirms as 确定 does.
    void birthdayAfterTodayIsUnavailable_data()
    {
        // picked is the day asked of the calendar; stored is what it must hold and save. A day
        // after today ends up as today, the maximum, while today and earlier days are kept.
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<QDate>("stored");
        QTest::newRow("2030-01-15") << QDate(2030, 1, 15) << QDate(2026, 3, 10);
        QTest::newRow("tomorrow") << QDate(2026, 3, 11) << QDate(2026, 3, 10);
        QTest::newRow("today") << QDate(2026, 3, 10) << QDate(2026, 3, 10);
        QTest::newRow("a day before") << QDate(2026, 3, 9) << QDate(2026, 3, 9);
    }

    void birthdayAfterTodayIsUnavailable()
    {
        QFETCH(QDate, picked);
        QFETCH(QDate, stored);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        // The clock is fixed at 23:30 on one day, and the guard gives back the real clock (an
        // empty QDateTime) when the test ends, also after a failure.
        AppEnvironment::setNow(QDateTime(QDate(2026, 3, 10), QTime(23, 30)));
        const auto realClock = qScopeGuard([] { AppEnvironment::setNow(QDateTime()); });
        f.user()->birthday = QStringLiteral("1970-03-03");
        QVERIFY(f.user()->saveOrUpdate());
        Stack s;
        QApplication::setActiveWindow(&s.window);
        s.tap(1, 2);
        ModalDialog *dialog = ModalDialog::topDialog();
        QVERIFY(dialog);
        QCalendarWidget *calendar = s.list->birthdayPicker()->calendar();
        QCOMPARE(calendar->maximumDate(), QDate(2026, 3, 10));
        calendar->setSelectedDate(picked);
        QCOMPARE(calendar->selectedDate(), stored);
        // The calendar's day grid, reached by its object name, where Return confirms the dialog as
        // the confirm button does.
        auto *days = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        days->setFocus();
        QTest::keyClick(days, Qt::Key_Return);
        QVERIFY(ModalDialog::visibleDialogs().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.user()->birthday, stored.toString(Qt::ISODate), 15000);
        QCOMPARE(s.detail(2), stored.toString(Qt::ISODate));
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QCOMPARE(s.posts, QList<quintptr> {s.listId()});
        QCOMPARE(f.personRecord()->birthday, stored.toString(Qt::ISODate));
    }

    // A day that is after today by the time it is confirmed (the clock moved on, or
    // back) is refused with a message; the dialog opened again shows where the user was.
    void birthdayRefusedAfterTodayReopensWhereTheUserWas()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        // The clock is set, a day at its maximum is selected, and then the clock is moved back a
        // day. The selected day is then later than today when it is confirmed.
        AppEnvironment::setNow(QDateTime(QDate(2026, 3, 10), QTime(23, 30)));
        const auto realClock = qScopeGuard([] { AppEnvironment::setNow(QDateTime()); });
        f.user()->birthday = QStringLiteral("1970-03-03");
        QVERIFY(f.user()->saveOrUpdate());
        Stack s;
        s.tap(1, 2);
        ModalDialog *dialog = ModalDialog::topDialog();
        QVERIFY(dialog);
        QCalendarWidget *calendar = s.list->birthdayPicker()->calendar();
        calendar->setSelectedDate(QDate(2026, 3, 10));
        AppEnvironment::setNow(QDateTime(QDate(2026, 3, 9), QTime(23, 30)));
        QTest::mouseClick(dialog->buttonAtIndex(1), Qt::LeftButton);
        // The refusal is shown before any request, so no QTRY wait is needed.
        QVERIFY(AlertView::topAlert());
        QCOMPARE(AlertView::topAlert()->message(), QStringLiteral("出生日期不能晚于今天"));
        QCOMPARE(f.user()->birthday, QStringLiteral("1970-03-03"));
        AlertView::topAlert()->clickButtonAtIndex(0);

        s.tap(1, 2);
        QVERIFY(ModalDialog::topDialog());
        QCOMPARE(calendar->yearShown(), 2026);
        QCOMPARE(calendar->monthShown(), 3);
        // The reopened calendar shows the month where the user was, and the selection has become
        // the new maximum, one day earlier.
        QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 9)); // the latest day there can be now
    }

    // The year typed in the calendar's year field and taken with Return moves the
    // date to that year; the dialog stays for "确定", which stores it.
    void returnInTheYearFieldTakesTheYear_data()
    {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QDate>("taken");
        QTest::newRow("1970-03-03 to 1985") << "1970-03-03" << "1985" << QDate(1985, 3, 3);
        // A 29 February birthday moved into a common year lands on the 28th, the last day of that
        // February.
        QTest::newRow("29 February to a common year") << "1992-02-29" << "1987" << QDate(1987, 2, 28);
    }

    void returnInTheYearFieldTakesTheYear()
    {
        QFETCH(QString, birthday);
        QFETCH(QString, year);
        QFETCH(QDate, taken);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        f.user()->birthday = birthday;
        Stack s;
        QApplication::setActiveWindow(&s.window);
        s.tap(1, 2);
        ModalDialog *dialog = ModalDialog::topDialog();
        QVERIFY(dialog);
        QCalendarWidget *calendar = s.list->birthdayPicker()->calendar();
        auto *yearButton = calendar->findChild<QAbstractButton *>(QStringLiteral("qt_calendar_yearbutton"));
        auto *yearField = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
        QVERIFY(yearButton && yearField);
        // Clicking the year opens the year spin box; focus may be on the spin box or on its inner
        // editor, so both are accepted.
        QTest::mouseClick(yearButton, Qt::LeftButton);
        QTRY_VERIFY(yearField->isVisible());
        QWidget *typing = QApplication::focusWidget();
        QVERIFY(typing == yearField || yearField->isAncestorOf(typing));
        // Ctrl+A selects the current year so the typed digits replace it.
        QTest::keyClick(typing, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typing, year);
        QTest::keyClick(typing, Qt::Key_Return);
        QCOMPARE(ModalDialog::topDialog(), dialog); // still open
        QCOMPARE(s.list->birthdayPicker()->date().date(), taken);
        // Return only moves the date in the picker; nothing is saved until the confirm click.
        QCOMPARE(f.user()->birthday, birthday);
        QTest::mouseClick(dialog->buttonAtIndex(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.user()->birthday, taken.toString(Qt::ISODate), 15000);
        QCOMPARE(s.detail(2), taken.toString(Qt::ISODate));
    }

    void saveSendsThePersonRecord()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        QCOMPARE(f.user()->memberID, 1); // the demo account's person record
        f.user()->realname = QStringLiteral("赵敏");
        f.user()->gender = 2;
        f.user()->birthday = QStringLiteral("1992-02-29");
        Stack s;
        QPointer<PersonalSettingTableViewController> list(s.list);
        auto *save = qobject_cast<QAbstractButton *>(s.list->navigationItem()->rightBarButtonItem());
        QVERIFY(save);
        QTest::mouseClick(save, Qt::LeftButton);
        // A successful save pops the list, leaving the personal centre on top.
        QTRY_COMPARE_WITH_TIMEOUT(s.nav->topViewController(), s.centre, 15000);
        const auto person = f.personRecord();
        QCOMPARE(person->memberID, 1);
        QCOMPARE(person->name, QStringLiteral("赵敏"));
        QCOMPARE(person->sex, 2);
        QCOMPARE(person->birthday, QStringLiteral("1992-02-29"));
        QCOMPARE(f.user()->memberID, 1);
    }

    void savedRequestCarriesTheIdOnlyWithAPersonRecord_data()
    {
        QTest::addColumn<qint64>("memberID");
        QTest::newRow("no person record: created") << qint64(0);
        QTest::newRow("person record 7") << qint64(7);
    }

    // This test runs without a ProfileFixture: its own home, and a peer that accepts every
    // request. It shows that the save sends "id" only when the user has a person record. With
    // memberID 0 the field is left out, with 7 it is sent as "7". The user is never given a name,
    // and no name field is sent.
    void savedRequestCarriesTheIdOnlyWithAPersonRecord()
    {
        QFETCH(qint64, memberID);
        TestHome home;
        UserInfoModel::resetSharedInstanceForTesting();
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::json(R"({"return_code":"Success","return_msg":"保存成功"})"));
        ServerConfig::setAccountServer(peer.baseUrl());
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->token = QStringLiteral("t0k3n");
        user->memberID = memberID;
        user->gender = 1;
        Stack s;
        s.list->saveUserInfo();
        QTRY_COMPARE(peer.requests().size(), 1);
        const QVariantMap form = peer.lastRequest().formItems();
        QCOMPARE(peer.lastRequest().path, QStringLiteral("/index/InsertPerson"));
        QCOMPARE(form.contains("id"), memberID != 0);
        if (memberID)
            QCOMPARE(form.value("id").toString(), QStringLiteral("7"));
        QCOMPARE(form.value("token").toString(), QStringLiteral("t0k3n"));
        QCOMPARE(form.value("sex").toString(), QStringLiteral("1"));
        QVERIFY(!form.contains("name")); // no name: not sent
        QTRY_COMPARE(s.nav->topViewController(), s.centre);
        QCOMPARE(user->memberID, memberID); // not changed by the save
        // With no fixture here, the account server and the shared user are reset by hand at the
        // end.
        ServerConfig::setAccountServer(QString());
        UserInfoModel::resetSharedInstanceForTesting();
    }

    void refusedSaveStaysOnTheList_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("unknown person record") << false;
        QTest::newRow("server down") << true;
    }

    void refusedSaveStaysOnTheList()
    {
        QFETCH(bool, serverDown);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        // 7 is not the demo account's person record, so the server refuses the save.
        f.user()->memberID = 7; // not the demo account's record
        Stack s;
        if (serverDown)
            ProfileFixture::pointAtDeadServers();
        s.list->saveUserInfo();
        QTRY_VERIFY_WITH_TIMEOUT(AlertView::topAlert(), 15000);
        // Only the refusal has a fixed message; the text for a dead server is not checked.
        if (!serverDown)
            QCOMPARE(AlertView::topAlert()->message(), QStringLiteral("个人信息不存在"));
        QCOMPARE(s.nav->topViewController(), s.list);
    }

    void rowsOpenTheirScreens()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        f.user()->gender = 2;
        f.user()->email = QStringLiteral("li@example.com");
        Stack s;

        s.tap(1, 1);
        auto *gender = qobject_cast<GenderSelectViewController *>(s.nav->topViewController());
        QVERIFY(gender);
        // A stored gender of 2 opens the gender screen as type 2 with the female button checked.
        QCOMPARE(gender->type(), 2);
        QVERIFY(gender->femaleButton()->isChecked());
        s.nav->popViewController(false);

        // "手机号码": nothing at all.
        s.tap(1, 3);
        QCOMPARE(s.nav->topViewController(), s.list);
        QVERIFY(ModalDialog::visibleDialogs().isEmpty());
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(ActionSheet::visibleSheets().isEmpty());

        // Rows that the table does not hold act when a row of that title is tapped.
        s.list->selectRowWithTitle(QStringLiteral("居住地"));
        QVERIFY(qobject_cast<ProvinceSelectionViewController *>(s.nav->topViewController()));
        s.nav->popViewController(false);
        s.list->selectRowWithTitle(QStringLiteral("就医记录"));
        QVERIFY(qobject_cast<MedicalRecordTableViewController *>(s.nav->topViewController()));
        s.nav->popViewController(false);
        s.list->selectRowWithTitle(QStringLiteral("疾病史"));
        QVERIFY(qobject_cast<DiseaseRecordsTableViewController *>(s.nav->topViewController()));
        s.nav->popViewController(false);
        QCOMPARE(s.nav->topViewController(), s.list);
    }

    void emailEditThroughItsForm()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        Stack s;
        s.list->selectRowWithTitle(QStringLiteral("邮箱地址"));
        auto *form = qobject_cast<CommonSettingInputViewController *>(s.nav->topViewController());
        QVERIFY(form);
        // The e-mail form is a CommonSettingInputViewController of type 3, the same class as the
        // name form.
        QCOMPARE(form->type(), 3);
        form->textField()->setText(QStringLiteral("ming@example.com"));
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.user()->email, QStringLiteral("ming@example.com"), 15000);
        QCOMPARE(f.customerRecord()->email, QStringLiteral("ming@example.com"));
        QCOMPARE(s.posts, QList<quintptr>({s.listId()}));
    }

    void avatarRowShowsTheNewAvatar()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        Stack s;
        ImageView *avatar = s.list->userIcoImageView();
        const QString before = f.user()->avatar_url;
        s.tap(0, 0);
        ActionSheet *sheet = ActionSheet::topSheet();
        QVERIFY(sheet);
        // The action sheet's library button opens the image picker that the list's avatarRoad
        // holds.
        QTest::mouseClick(sheet->buttonAtIndex(AvatarRoad::kLibraryIndex), Qt::LeftButton);
        ImagePicker *picker = s.list->avatarRoad()->picker();
        QVERIFY(picker);
        // The red picture from initTestCase, chosen and then confirmed in the cropper the picker
        // pushes.
        picker->pickFile(m_pictures.filePath("face.png"));
        auto *cropper = qobject_cast<ImageCropper *>(picker->topViewController());
        QVERIFY(cropper);
        QTest::mouseClick(cropper->chooseButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.user()->avatar_url != before, 15000);
        QCOMPARE(s.posts, QList<quintptr>({s.listId()}));
        // After the reload the avatar view loads the new address and shows the red face.
        QCOMPARE(avatar->imageURL(), QUrl(f.user()->avatar_url));
        QTRY_VERIFY_WITH_TIMEOUT(!avatar->isShowingPlaceholder(), 15000);
        const QImage shown = avatar->image();
        const QRgb middle = shown.pixel(shown.width() / 2, shown.height() / 2);
        // The middle pixel must be strongly red and weakly green, as the fill colour of the
        // picture is.
        QVERIFY(qRed(middle) > 180 && qGreen(middle) < 90);
    }

    void leavesWithoutASignedInUser()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        Stack s;
        QCOMPARE(s.nav->topViewController(), s.list);
        auto *other = new ViewController;
        s.nav->pushViewController(other, false);
        // The user is reset while another screen covers the list.
        UserInfoModel::reset(); // signed out meanwhile
        s.nav->popViewController(false);
        // Popping back to a list with no signed-in user ends on the personal centre, so the list
        // does not stay on the stack.
        QCOMPARE(s.nav->topViewController(), s.centre);
    }
};

// Creates the application and runs each private slot, with cleanup after every test function.
QTEST_MAIN(TestProfileSettings)
#include "tst_profilesettings.moc"
