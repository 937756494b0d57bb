// The sharing service's sheet: copying the link works, the platforms report that
// they are not available here, cancelling reports the cancelled state.
#include "platform/ShareService.h"
#include "platform/UIAnimations.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ShareSheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

namespace {
struct Report
{
    int platform;
    ShareService::ResponseState state;
    QString error;
};
} // namespace

class TestShareSheet : public QObject
{
    Q_OBJECT

    QList<Report> m_reports;
    ShareService::StateHandler handler()
    {
        return [this](int p, ShareService::ResponseState s, const QString &e) { m_reports.append({p, s, e}); };
    }
    ShareService::ShareContent content()
    {
        ShareService::ShareContent c;
        c.text = QStringLiteral("分享内容");
        c.title = QStringLiteral("分享标题");
        c.url = QUrl(QStringLiteral("http://127.0.0.1:9001/news/showNews?id=1234"));
        return c;
    }

private Q_SLOTS:
    void initTestCase() { UIAnimations::setEnabled(false); }
    void init()
    {
        m_reports.clear();
        ShareService::reset();
        QGuiApplication::clipboard()->clear();
    }
    void cleanup()
    {
        for (ActionSheet *s : ActionSheet::visibleSheets())
            s->clickButtonAtIndex(s->cancelButtonIndex());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void sheetOffersTheRegisteredPlatformsThenCopy()
    {
        ShareService::registerApp(QStringLiteral("k"), {ShareService::SinaWeibo, ShareService::WeChat}, {}, {});
        QWidget host;
        host.resize(375, 667);
        host.show();
        ActionSheet *sheet = ShareSheet::showShareActionSheet(&host, {}, content(), handler());
        QCOMPARE(sheet->title(), QStringLiteral("分享到"));
        QCOMPARE(sheet->numberOfButtons(), 4);
        QCOMPARE(sheet->buttonTitleAtIndex(0), QStringLiteral("新浪微博"));
        QCOMPARE(sheet->buttonTitleAtIndex(1), QStringLiteral("微信"));
        QCOMPARE(sheet->buttonTitleAtIndex(2), QStringLiteral("复制链接"));
        QCOMPARE(sheet->buttonTitleAtIndex(3), QStringLiteral("取消"));
    }

    void copyPutsTheLinkOnTheClipboard()
    {
        QWidget host;
        host.resize(375, 667);
        host.show();
        ActionSheet *sheet = ShareSheet::showShareActionSheet(&host, {}, content(), handler());
        QCOMPARE(sheet->buttonTitleAtIndex(0), QStringLiteral("复制链接"));
        sheet->buttonAtIndex(0)->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1:9001/news/showNews?id=1234"));
        QCOMPARE(m_reports.size(), 2);
        QCOMPARE(m_reports.at(0).state, ShareService::StateBegin);
        QCOMPARE(m_reports.at(1).state, ShareService::StateSuccess);
        QCOMPARE(m_reports.at(1).platform, int(ShareService::Copy));
        QVERIFY(ActionSheet::visibleSheets().isEmpty());
    }

    void platformsAreUnavailableAndCancelIsReported()
    {
        QWidget host;
        host.resize(375, 667);
        host.show();
        ActionSheet *sheet =
            ShareSheet::showShareActionSheet(&host, {ShareService::WeChat, ShareService::Copy}, content(), handler());
        sheet->buttonAtIndex(0)->click();
        QCOMPARE(m_reports.size(), 2);
        QCOMPARE(m_reports.at(1).state, ShareService::StateFail);
        QCOMPARE(m_reports.at(1).error, QStringLiteral("本机无法分享到微信"));
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());

        m_reports.clear();
        sheet = ShareSheet::showShareActionSheet(&host, {}, content(), handler());
        sheet->clickButtonAtIndex(sheet->cancelButtonIndex());
        QCOMPARE(m_reports.size(), 1);
        QCOMPARE(m_reports.at(0).state, ShareService::StateCancel);
    }
};

QTEST_MAIN(TestShareSheet)
#include "tst_sharesheet.moc"
