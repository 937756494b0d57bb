// The small screens of the personal centre: the QR-code page, about, the logo cell,
// help and feedback, shown in a phone-sized window and read as a user sees them.
#include "KelvuraConfig.h"
#include "account/StatementViewController.h"
#include "app/AppScenes.h"
#include "home/AboutViewController.h"
#include "home/HelpTableViewController.h"
#include "home/LogoTableViewCell.h"
#include "home/UserQRViewController.h"
#include "model/UserInfoModel.h"
#include "platform/ImageLoader.h"
#include "platform/QRDecoder.h"
#include "platform/UIAnimations.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestHome.h"
#include "support/TestPictures.h"
#include "util/QWUtils.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
// Puts root at the bottom of a new navigation stack in a 375 by 667 window and shows it. The
// single round of processEvents lets the first layout and any queued work run before a test reads
// the screen.
void showInNavigation(Window &window, ViewController *root)
{
    window.resize(375, 667);
    window.setRootViewController(new NavigationController(root));
    window.show();
    QCoreApplication::processEvents();
}

} // namespace

class TestAboutQrHelp : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests. Animations are off so pushes and pops finish at once, and the
    // scenes are registered so that storyboard lookups can build controllers by name.
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }

    // Each test gets a new TestHome and a reset shared user, so the user fields of one data row
    // never carry into the next.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        UserInfoModel::resetSharedInstanceForTesting();
    }

    // Each row gives the user fields and what the page must show. The name falls back to the
    // telephone only when realname is null, not when it is empty. The code is the member ID in
    // decimal, with 0 included: for example, 1203 gives "1203".
    void qrPageShowsTheUserAsLoaded_data()
    {
        QTest::addColumn<QString>("realname");
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<qint64>("memberID");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("code");
        QTest::newRow("name present") << "张三"
                                      << "13800000000" << qint64(57) << "张三"
                                      << "57";
        QTest::newRow("name absent: the telephone") << QString() << "13800000000" << qint64(1203) << "13800000000"
                                                    << "1203";
        QTest::newRow("empty name stays empty") << ""
                                                << "13800000000" << qint64(9) << ""
                                                << "9";
        QTest::newRow("no person record: 0") << "李四"
                                             << "13800000000" << qint64(0) << "李四"
                                             << "0";
    }

    void qrPageShowsTheUserAsLoaded()
    {
        QFETCH(QString, realname);
        QFETCH(QString, telephone);
        QFETCH(qint64, memberID);
        QFETCH(QString, shownName);
        QFETCH(QString, code);
        // The page reads the shared user when it is built and shown, so every field is set before
        // the page exists.
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->token = QStringLiteral("t");
        user->realname = realname;
        user->telephone = telephone;
        user->memberID = memberID;

        Window window;
        auto *page = qobject_cast<UserQRViewController *>(QWUtils::getControllerInstanceInStoryboard(
            QStringLiteral("Others"), QStringLiteral("UserQRViewController")));
        QVERIFY(page);
        showInNavigation(window, page);
        // The code image can appear after the first event round, so this waits for a non-null
        // pixmap before anything is compared.
        QTRY_VERIFY(!page->qrImage()->pixmap().isNull());

        QCOMPARE(page->userName()->text(), shownName);
        QVERIFY(!page->userAvatar()->pixmap().isNull()); // the placeholder until a picture arrives
        const QImage qr = page->qrImage()->pixmap().toImage();
        // Decoding the pixmap checks what the code holds, not only that a picture exists.
        QCOMPARE(QRDecoder::decode(qr).text, code);

        // The code is made at the code view's width, also where its height differs,
        // and the page does not follow later changes of the user.
        QVERIFY(page->qrImage()->height() != page->qrImage()->width());
        QCOMPARE(qr.width(), page->qrImage()->width());
        user->realname = QStringLiteral("王五");
        QCOMPARE(page->userName()->text(), shownName);
    }

    // The avatar comes through the image loader; "mirebo_blue" (blue at its middle)
    // stands until it arrives and stays when there is no address or no picture.
    void qrPageAvatarLoadsOverThePlaceholder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QColor>("shown");
        QTest::newRow("picture arrives") << "/p/FacePic/a.png" << 200 << QColor(Qt::red);
        // Both failing rows expect the same placeholder blue. They are told apart from the red of
        // a loaded picture, not from each other.
        QTest::newRow("no address") << QString() << 200 << QColor(0x21, 0x94, 0xd3);
        QTest::newRow("load fails") << "/p/FacePic/gone.png" << 404 << QColor(0x21, 0x94, 0xd3);
    }

    void qrPageAvatarLoadsOverThePlaceholder()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QColor, shown);
        ScriptedHttpPeer peer;
        // Every request gets a red PNG with the row's status. A 404 therefore still carries a
        // picture body, and that body must not be shown.
        peer.setDefaultReply(ScriptedHttpPeer::Reply::make(status, "image/png", TestPictures::png(Qt::red)));
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->token = QStringLiteral("t");
        user->telephone = QStringLiteral("13800000000");
        // A null path leaves the avatar address empty, so no request may reach the peer in that
        // row.
        user->avatar_url = path.isNull() ? QString() : peer.url(path);

        Window window;
        auto *page = new UserQRViewController;
        showInNavigation(window, page);
        // Samples at half the width and one eighth of the height. An invalid colour is returned
        // when there is no pixmap, so the comparison fails instead of reading a null image.
        const auto middle = [page] {
            const QImage image = page->userAvatar()->pixmap().toImage();
            return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 8);
        };
        // Only rows with an address wait for the request, because the no-address row never makes
        // one.
        if (!path.isNull())
            QTRY_COMPARE(peer.requests().size(), 1);
        // The load has ended, with its picture or without: what it left stays.
        QTRY_COMPARE(ImageLoader::sharedLoader()->downloadsRunning(), 0);
        QTRY_COMPARE(middle().rgb(), shown.rgb());
        // One more event round after the colour matched shows that nothing arriving later replaces
        // it.
        QCoreApplication::processEvents();
        QCOMPARE(middle().rgb(), shown.rgb());
        // There is exactly one request per address, so the 404 row shows no retry.
        QCOMPARE(peer.requests().size(), path.isNull() ? 0 : 1);
    }

    // The tag selects the statement type. Tag 2 has no button and must fall back to type 0, the
    // agreement.
    void aboutButtonsOpenTheStatementByTag_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("agreement") << 0 << 0 << "用户协议";
        QTest::newRow("disclaimer") << 1 << 1 << "免责说明";
        QTest::newRow("any other tag: agreement") << 2 << 0 << "用户协议";
    }

    // The statement screen of the application, as the scene makes it.
    void aboutButtonsOpenTheStatementByTag()
    {
        QFETCH(int, tag);
        QFETCH(int, type);
        QFETCH(QString, title);
        Window window;
        auto *about = new AboutViewController;
        showInNavigation(window, about);
        // The about screen puts no space before the version, unlike the logo cell tested below.
        QCOMPARE(about->descriptionLabel()->text(), QStringLiteral("朗檬汐V" KELVURA_VERSION));

        // button returns null for a tag with no button on screen, and the branch below relies on
        // that.
        QAbstractButton *button = about->button(tag);
        if (!button) {
            // Only tags 0 and 1 have a button on screen; any other tag behaves as 0.
            QPushButton other;
            // userButtonTouched is given a bare button that carries only a tag property. This
            // reaches the fallback for a tag that no real button has.
            other.setProperty("tag", tag);
            about->userButtonTouched(&other);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        auto *nav = about->navigationController();
        auto *statement = qobject_cast<StatementViewController *>(nav->topViewController());
        QVERIFY(statement);
        QCOMPARE(statement->type(), type);
        // The bar's title may change after the push, so it is waited for with QTRY.
        QTRY_COMPARE(nav->navigationBar()->titleText(), title);
        QVERIFY(!statement->textView()->toPlainText().isEmpty());
    }

    // Pushing the about screen over a plain root turns the bar translucent and transparent.
    // Popping back must leave it not translucent, and both steps run without animation.
    void aboutMakesTheBarTransparentWhileShown()
    {
        Window window;
        auto *root = new ViewController;
        showInNavigation(window, root);
        auto *nav = root->navigationController();
        auto *about = new AboutViewController;
        nav->pushViewController(about, false);
        QVERIFY(nav->navigationBar()->isTranslucent());
        QVERIFY(nav->navigationBar()->isTransparent());
        nav->popViewController(false);
        QVERIFY(!nav->navigationBar()->isTranslucent());
    }

    // The cell is built without a window. It needs a space before the version and a non-null logo
    // pixmap.
    void logoCellHasASpaceBeforeTheVersion()
    {
        LogoTableViewCell cell;
        QCOMPARE(cell.descriptionLabel()->text(), QStringLiteral("朗檬汐 V" KELVURA_VERSION));
        QVERIFY(!cell.logoImageView()->pixmap().isNull());
    }

    void helpListsTheTenQuestionsAndOnlyDeselects()
    {
        Window window;
        auto *help = qobject_cast<HelpTableViewController *>(QWUtils::getControllerInstanceInStoryboard(
            QStringLiteral("Others"), QStringLiteral("HelpTableViewController")));
        QVERIFY(help);
        showInNavigation(window, help);
        TableView *table = help->tableView();
        QCOMPARE(table->numberOfSections(), 1);
        QCOMPARE(table->numberOfRowsInSection(0), 10);
        const QStringList expected = {"如何记录诊疗时间?", "如何修改诊疗时间?", "健康分析在哪里?",
                                      "如何同步备份?",     "如何收藏资讯帖?",   "如何查看个人健康图表?",
                                      "如何找回密码?",     "如何切换个人账号?", "如何防止偷窥密码?",
                                      "如何添加就诊提醒?"};
        for (int row = 0; row < expected.size(); ++row) {
            // Cells exist only for rows on screen, so each row is scrolled to first. Otherwise
            // cellForRowAtIndexPath could return null for rows below the window.
            table->scrollToRowAtIndexPath(IndexPath(0, row));
            TableViewCell *cell = table->cellForRowAtIndexPath(IndexPath(0, row));
            // The failure message names the row, which makes a missing cell easy to find.
            QVERIFY2(cell, qPrintable(QString::number(row)));
            QCOMPARE(cell->textLabel()->text(), expected.at(row));
        }
        auto *nav = help->navigationController();
        table->scrollToRowAtIndexPath(IndexPath(0, 3));
        TableViewCell *cell = table->cellForRowAtIndexPath(IndexPath(0, 3));
        // Tapping row 3 only clears the selection, which is waited for. The help screen stays on
        // top, so no answer screen is pushed.
        QTest::mouseClick(cell, Qt::LeftButton);
        QTRY_VERIFY(!table->indexPathForSelectedRow().isValid());
        QCOMPARE(nav->topViewController(), help);
    }

    void feedbackIsOneTextView()
    {
        // Built without a window and owned by unique_ptr, so the controller is deleted when the
        // test ends.
        std::unique_ptr<ViewController> feedback(QWUtils::getControllerInstanceInStoryboard(
            QStringLiteral("Others"), QStringLiteral("FeedbackViewController")));
        QVERIFY(feedback);
        QCOMPARE(feedback->findChildren<QPlainTextEdit *>().size(), 1);
    }

private:
    // Replaced in every init, which destroys the previous test's TestHome at that point.
    std::unique_ptr<TestHome> m_home;
};

QTEST_MAIN(TestAboutQrHelp)
#include "tst_aboutqrhelp.moc"
