// The screenshot tour writes a picture of every main screen.
#include "app/AppScenes.h"
#include "app/ScreenshotTour.h"
#include "model/UserInfoModel.h"
#include "support/Guards.h"
#include "support/ScriptedHttpPeer.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

class TestScreenshotTour : public QObject
{
    Q_OBJECT
private slots:
    void writesOnePicturePerScreen()
    {
        AppScenes::registerAll();
        QTemporaryDir out;
        QCOMPARE(ScreenshotTour::run(out.path()), 0);
        const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        // One name a line, in file-name order.
        // clang-format off
        const QStringList expected = {
            "01-intro-page2.png",
            "01-intro.png",
            "02-intro-page3.png",
            "03-tab-home.png",
            "04-tab-information.png",
            "05-tab-scan.png",
            "06-tab-personal-centre-signed-in.png",
            "06-tab-personal-centre.png",
            "about.png",
            "article-failed.png",
            "article-share-sheet.png",
            "article.png",
            "disclaimer.png",
            "feedback.png",
            "help.png",
            "history-after-clearing-cache.png",
            "history-after-delete.png",
            "history-delete-question.png",
            "history-delete.png",
            "history-not-uploaded.png",
            "history-refused.png",
            "history-slow-drag.png",
            "history.png",
            "home-after-clearing-cache.png",
            "home-signed-in.png",
            "home-wide-window.png",
            "image-cropper.png",
            "image-picker-camera.png",
            "image-picker-library.png",
            "information-health.png",
            "information-medical.png",
            "knowledge-list-failed.png",
            "knowledge-list.png",
            "news-list-end.png",
            "password-reset.png",
            "personal-centre-avatar-sheet.png",
            "personal-centre-clear-cache.png",
            "profile-after-edit.png",
            "profile-avatar-cropper.png",
            "profile-birthday-future.png",
            "profile-birthday-keyboard.png",
            "profile-birthday.png",
            "profile-city.png",
            "profile-disease-records.png",
            "profile-gender.png",
            "profile-input-form.png",
            "profile-medical-records.png",
            "profile-name-refused.png",
            "profile-province.png",
            "profile-settings.png",
            "registration-keyboard.png",
            "registration.png",
            "result-detail-not-uploaded.png",
            "result-detail-refused.png",
            "result-detail-scanned.png",
            "result-detail-smallest-window.png",
            "result-detail-wide-window.png",
            "result-detail.png",
            "result-explanation.png",
            "result-summary.png",
            "result-trend.png",
            "scan-card-read-before.png",
            "second-home-page-call-us.png",
            "second-home-page.png",
            "sign-in.png",
            "single-selection-popup.png",
            "tab-information-keyboard.png",
            "tab-personal-centre-keyboard.png",
            "user-agreement.png",
            "user-qr-code.png",
        };
        // clang-format on
        QCOMPARE(files, expected);
        const QImage home(QDir(out.path()).filePath(QStringLiteral("03-tab-home.png")));
        QCOMPARE(home.size(), QSize(375, 667));
        // The navigation bar's blue at the top, the tab bar's white at the bottom.
        QCOMPARE(home.pixelColor(5, 10).rgb(), QColor(0x21, 0x94, 0xd3).rgb());
        QCOMPARE(home.pixelColor(5, 660).rgb(), QColor(Qt::white).rgb());
    }

    // The tour waits 5 s for each answer. A sign-in answered after that finds the
    // state its callback writes still there (before, it wrote into the finished
    // function's stack: the sanitizer build stops at it) and changes nothing: the tour
    // went on with a user of this phone only.
    void aSignInAnsweredAfterTheWaitChangesNothing()
    {
        AppScenes::registerAll();
        // Both servers: every other request gets a quick 404.
        ScriptedHttpPeer peer;
        peer.setDefaultReplyFor(
            QStringLiteral("/index/UserLogin"),
            ScriptedHttpPeer::Reply::later(
                6000, ScriptedHttpPeer::Reply::json(R"({"return_code":"Success","return_msg":"ok",)"
                                                    R"("return_info":{"token":"LATE","headimgurl":"","id":3}})")));
        static QStringList warnings;
        warnings.clear();
        {
            const EnvironmentGuard account("KELVURA_ACCOUNT_SERVER", peer.baseUrl().toUtf8());
            const EnvironmentGuard detect("KELVURA_DETECT_SERVER", peer.baseUrl().toUtf8());
            QTemporaryDir out;
            const QtMessageHandler before =
                qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
                    if (type == QtWarningMsg)
                        warnings << text;
                });
            const auto restore = qScopeGuard([before] { qInstallMessageHandler(before); });
            ScreenshotTour::run(out.path());
            // Nothing came: the tour said which screens it gave up on and took them all,
            // the article too (which then has no page).
            QVERIFY(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("article-share-sheet.png"))));
        }
        QVERIFY2(warnings.contains(QStringLiteral("The tour gave up waiting for what 03-tab-home shows")),
                 qPrintable(warnings.join(QLatin1Char('\n'))));
        QVERIFY2(warnings.contains(QStringLiteral("The tour gave up waiting for what article shows")),
                 qPrintable(warnings.join(QLatin1Char('\n'))));
        QVERIFY(std::any_of(peer.requests().cbegin(), peer.requests().cend(),
                            [](const auto &r) { return r.path == QStringLiteral("/index/UserLogin"); }));
        // The answer has come while the tour went on; its callback has run.
        QTest::qWait(200);
        QVERIFY(UserInfoModel::sharedInstance()->token != QStringLiteral("LATE"));
    }
};

QTEST_MAIN(TestScreenshotTour)
#include "tst_screenshottour.moc"
