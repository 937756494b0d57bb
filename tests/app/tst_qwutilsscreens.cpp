// The two screen helpers of QWUtils: screens by scene and the error alert.
#include "app/AppScenes.h"
#include "app/MainTabbarController.h"
#include "platform/UIAnimations.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "util/QWUtils.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>
#include <memory>

class TestQWUtilsScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }

    void screensComeFromTheirScenes()
    {
        std::unique_ptr<ViewController> tabs(
            QWUtils::getControllerInstanceInStoryboard("Main", "MainTabbarController"));
        QVERIFY(qobject_cast<MainTabbarController *>(tabs.get()));
#ifdef QT_NO_DEBUG
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no scene"));
        QVERIFY(QWUtils::getControllerInstanceInStoryboard("Others", "NoSuchViewController") == nullptr);
#endif
    }

    void errorMessageShowsOverTheFrontScreenWithoutWaiting_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("server text") << "用户名或密码错误";
        QTest::newRow("markup stays text") << "<b>无网络访问</b>";
        QTest::newRow("empty") << "";
    }

    void errorMessageShowsOverTheFrontScreenWithoutWaiting()
    {
        QFETCH(QString, message);
        Window window;
        window.resize(375, 667);
        auto *root = new ViewController;
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        auto *modal = new ViewController;
        root->presentViewController(modal, false);

        QWUtils::showErrorMessage(message); // returns at once
        AlertView *alert = AlertView::topAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("错误"));
        QCOMPARE(alert->message(), message);
        QCOMPARE(alert->numberOfButtons(), 1);
        QCOMPARE(alert->buttonAtIndex(0)->text(), QStringLiteral("确定"));
        QCOMPARE(alert->parentWidget(), &window);
        QCoreApplication::processEvents();
        // It lies above the presented screen.
        const QWidget *top = window.childAt(QPoint(10, 10));
        while (top && top != alert)
            top = top->parentWidget();
        QCOMPARE(top, alert);
        if (!message.isEmpty()) {
            bool shown = false;
            for (QLabel *l : alert->findChildren<QLabel *>())
                shown = shown || (l->isVisible() && l->text() == message && l->textFormat() == Qt::PlainText);
            QVERIFY(shown);
        }
        QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(modal->isVisible()); // the button only closes the alert
    }
};

QTEST_MAIN(TestQWUtilsScreens)
#include "tst_qwutilsscreens.moc"
