// Screen kit: scenes by storyboard name and identifier.
#include "platform/ui/StoryboardRegistry.h"
#include "platform/ui/ViewController.h"

#include <QtTest>

class TestKitStoryboard : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { StoryboardRegistry::clear(); }

    void eachCallMakesANewScreen()
    {
        StoryboardRegistry::registerScene("Others", "AboutViewController", [] {
            auto *vc = new ViewController;
            vc->setTitle("关于");
            return vc;
        });
        QVERIFY(StoryboardRegistry::contains("Others", "AboutViewController"));
        QVERIFY(!StoryboardRegistry::contains("Main", "AboutViewController"));
        std::unique_ptr<ViewController> a(StoryboardRegistry::instantiate("Others", "AboutViewController"));
        std::unique_ptr<ViewController> b(StoryboardRegistry::instantiate("Others", "AboutViewController"));
        QVERIFY(a && b);
        QVERIFY(a.get() != b.get());
        QCOMPARE(a->title(), QStringLiteral("关于"));
    }

    void unknownSceneIsLoggedAndGivesNull()
    {
#ifdef QT_NO_DEBUG
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no scene \"Nope\" in storyboard \"Main\""));
        QVERIFY(StoryboardRegistry::instantiate("Main", "Nope") == nullptr);
#else
        QSKIP("Debug builds stop at an assertion for an unknown scene.");
#endif
    }
};

QTEST_MAIN(TestKitStoryboard)
#include "tst_kitstoryboard.moc"
