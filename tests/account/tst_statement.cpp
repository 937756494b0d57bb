// The statement screen: the agreement and the disclaimer from the package's texts.
#include "account/StatementViewController.h"
#include "app/AppScenes.h"
#include "platform/AppEnvironment.h"
#include "platform/UIAnimations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/Guards.h"
#include "util/QWUtils.h"

#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString packageText(const QString &name)
{
    QFile f(AppEnvironment::pathForResource(name, QStringLiteral("txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

StatementViewController *newStatement(qint64 type)
{
    auto *screen = qobject_cast<StatementViewController *>(QWUtils::getControllerInstanceInStoryboard(
        QStringLiteral("Others"), QStringLiteral("StatementViewController")));
    if (screen)
        screen->setType(type);
    return screen;
}
} // namespace

class TestStatement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }

    void eachTypeShowsItsTitleAndText_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("resource");
        QTest::newRow("0 agreement") << qint64(0) << "用户协议"
                                     << "UserProtocol";
        QTest::newRow("1 disclaimer") << qint64(1) << "免责说明"
                                      << "Disclaimer";
    }

    void eachTypeShowsItsTitleAndText()
    {
        QFETCH(qint64, type);
        QFETCH(QString, title);
        QFETCH(QString, resource);
        const QString expected = packageText(resource);
        QVERIFY(expected.contains(QStringLiteral("不提供诊断")) || expected.contains(QStringLiteral("不构成医学诊断")));

        Window window;
        window.resize(375, 667);
        auto *nav = new NavigationController(new ViewController);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        StatementViewController *screen = newStatement(type);
        QVERIFY(screen);
        nav->pushViewController(screen, false);
        QCOMPARE(screen->title(), title);
        QPlainTextEdit *text = screen->textView();
        QCOMPARE(text->toPlainText(), expected);
        QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!text->verticalScrollBar()->isVisible());
        QCOMPARE(text->geometry(), screen->rect()); // below an ordinary bar the view starts under it
        QVERIFY(text->isReadOnly());
        // The text keeps off both edges: nothing but the page's white in the first and
        // the last 10 points of every line.
        const QImage shot = text->viewport()->grab().toImage();
        const QRgb page = text->palette().color(QPalette::Base).rgb();
        for (int y = 0; y < shot.height(); ++y)
            for (int x : {0, 5, 9, shot.width() - 10, shot.width() - 1})
                QVERIFY2(shot.pixel(x, y) == page, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));

        // Callers that only know the scene set the type by name.
        std::unique_ptr<ViewController> byName(QWUtils::getControllerInstanceInStoryboard(
            QStringLiteral("Others"), QStringLiteral("StatementViewController")));
        QVERIFY(byName->setProperty("type", int(type)));
        QCOMPARE(qobject_cast<StatementViewController *>(byName.get())->type(), type);

        // A later change of the type shows nothing new.
        screen->setType(1 - type);
        QCOMPARE(text->toPlainText(), expected);
    }

    void aMissingOrBrokenTextGivesAnEmptyPage_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe\xfa bad");
    }

    void aMissingOrBrokenTextGivesAnEmptyPage()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir bundle;
        if (!content.isEmpty()) {
            QFile f(bundle.filePath(QStringLiteral("Disclaimer.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        std::optional<BundlePathGuard> package(std::in_place, bundle.path());
        std::unique_ptr<StatementViewController> screen(newStatement(1));
        screen->resize(375, 600);
        screen->loadViewIfNeeded();
        package.reset();
        QCOMPARE(screen->title(), QStringLiteral("免责说明"));
        QVERIFY(screen->textView()->toPlainText().isEmpty());
    }
};

QTEST_MAIN(TestStatement)
#include "tst_statement.moc"
