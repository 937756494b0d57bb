// Screen kit: alerts, action sheets and the progress overlay, read and pressed as
// a user would.
#include "platform/UIAnimations.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
class AnsweringScreen : public ViewController, public AlertViewDelegate, public ActionSheetDelegate
{
public:
    QList<int> alertAnswers;
    QList<int> sheetAnswers;
    QList<int> tags;
    void alertViewClickedButtonAtIndex(AlertView *alert, int index) override
    {
        alertAnswers << index;
        tags << alert->tag();
    }
    void actionSheetClickedButtonAtIndex(ActionSheet *sheet, int index) override
    {
        sheetAnswers << index;
        tags << sheet->tag();
    }
};

QStringList labelTexts(QWidget *w)
{
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisible())
            out << l->text();
    return out;
}
} // namespace

class TestKitPopups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { UIAnimations::setEnabled(false); }
    void cleanup()
    {
        for (AlertView *a : AlertView::visibleAlerts())
            a->clickButtonAtIndex(0);
        for (ActionSheet *s : ActionSheet::visibleSheets())
            s->clickButtonAtIndex(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void alertButtonIndices_data()
    {
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("press");
        QTest::newRow("cancel and other")
            << "稍后再说" << QStringList {"现在就去"} << QStringList {"稍后再说", "现在就去"} << 1;
        QTest::newRow("cancel pressed") << "稍后再说" << QStringList {"现在就去"}
                                        << QStringList {"稍后再说", "现在就去"} << 0;
        QTest::newRow("one button") << "确定" << QStringList {} << QStringList {"确定"} << 0;
        QTest::newRow("no cancel") << QString() << QStringList {"甲", "乙", "丙"} << QStringList {"甲", "乙", "丙"}
                                   << 2;
    }

    void alertButtonIndices()
    {
        QFETCH(QString, cancel);
        QFETCH(QStringList, others);
        QFETCH(QStringList, buttons);
        QFETCH(int, press);
        Window window;
        window.resize(375, 667);
        auto *screen = new AnsweringScreen;
        window.setRootViewController(screen);
        window.makeKeyAndVisible();

        auto *alert =
            new AlertView(QStringLiteral("注意"), QStringLiteral("您当前的用户资料尚不完整"), screen, cancel, others);
        alert->setTag(7);
        int handled = -1;
        alert->setClickedHandler([&](int i) { handled = i; });
        alert->show();
        QCOMPARE(AlertView::topAlert(), alert);
        QCOMPARE(alert->parentWidget(), &window);
        QCOMPARE(alert->geometry(), window.rect());
        QCOMPARE(alert->numberOfButtons(), buttons.size());
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(alert->buttonAtIndex(i)->text(), buttons.at(i));
        QVERIFY(labelTexts(alert).contains(QStringLiteral("注意")));
        QVERIFY(screen->alertAnswers.isEmpty()); // nothing waits for the answer

        QTest::mouseClick(alert->buttonAtIndex(press), Qt::LeftButton);
        QCOMPARE(screen->alertAnswers, QList<int>({press}));
        QCOMPARE(screen->tags, QList<int>({7}));
        QCOMPARE(handled, press);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
    }

    void alertTextsArePlainAndTheLatestIsOnTop()
    {
        Window window;
        window.resize(375, 667);
        window.setRootViewController(new ViewController);
        window.makeKeyAndVisible();
        auto *first = new AlertView(QStringLiteral("错误"), QStringLiteral("<i>bad</i> & <b>worse</b>"), nullptr,
                                    QStringLiteral("确定"));
        first->show();
        auto *second = new AlertView(QStringLiteral("错误"), QString(), nullptr, QStringLiteral("确定"));
        second->show();
        QCOMPARE(AlertView::visibleAlerts(), QList<AlertView *>({first, second}));
        QCOMPARE(AlertView::topAlert(), second);
        for (QLabel *l : first->findChildren<QLabel *>())
            QCOMPARE(l->textFormat(), Qt::PlainText);
        QVERIFY(labelTexts(first).contains(QStringLiteral("<i>bad</i> & <b>worse</b>")));
        QTest::mouseClick(second->buttonAtIndex(0), Qt::LeftButton);
        QCOMPARE(AlertView::topAlert(), first);
    }

    void aDestroyedDelegateIsNotCalled()
    {
        Window window;
        window.resize(375, 667);
        window.setRootViewController(new ViewController);
        window.makeKeyAndVisible();
        auto *screen = new AnsweringScreen;
        auto *alert = new AlertView(QStringLiteral("注册成功"), QString(), screen, QStringLiteral("确定"));
        alert->show();
        delete screen;
        QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton); // no crash
        QVERIFY(AlertView::visibleAlerts().isEmpty());
    }

    void actionSheetIndices_data()
    {
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("destructive");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("clear cache") << QString() << "确认" << QStringList {"点错了"} << QStringList {"确认", "点错了"};
        QTest::newRow("avatar") << "取消" << QString() << QStringList {"拍照", "从相册中选取"}
                                << QStringList {"拍照", "从相册中选取", "取消"};
    }

    void actionSheetIndices()
    {
        QFETCH(QString, cancel);
        QFETCH(QString, destructive);
        QFETCH(QStringList, others);
        QFETCH(QStringList, buttons);
        Window window;
        window.resize(375, 667);
        auto *screen = new AnsweringScreen;
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        for (int press = 0; press < buttons.size(); ++press) {
            auto *sheet = new ActionSheet(QStringLiteral("确认清理缓存？"), screen, cancel, destructive, others);
            sheet->setTag(1);
            sheet->showInView(screen);
            QCOMPARE(ActionSheet::topSheet(), sheet);
            for (int i = 0; i < buttons.size(); ++i)
                QCOMPARE(sheet->buttonAtIndex(i)->text(), buttons.at(i));
            QTest::mouseClick(sheet->buttonAtIndex(press), Qt::LeftButton);
            QCOMPARE(screen->sheetAnswers.last(), press);
        }
        QCOMPARE(screen->tags.last(), 1);
        QVERIFY(ActionSheet::visibleSheets().isEmpty());
    }

    void escapeAndTheDimmedAreaLeaveEverySheet_data()
    {
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("destructive");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("answer");
        const QStringList avatar {"拍照", "从相册中选取"};
        QTest::newRow("avatar sheet, dimmed area") << "取消" << QString() << avatar << false << 2;
        QTest::newRow("avatar sheet, Escape") << "取消" << QString() << avatar << true << 2;
        // The clear-cache sheet has no cancel button: it closes with no button chosen,
        // as its "点错了" does nothing.
        QTest::newRow("clear cache, dimmed area") << QString() << "确认" << QStringList {"点错了"} << false << -1;
        QTest::newRow("clear cache, Escape") << QString() << "确认" << QStringList {"点错了"} << true << -1;
    }
    // Escape and a tap on the dimmed area do what the sheet's cancel button does, and
    // close a sheet without one choosing nothing.
    void escapeAndTheDimmedAreaLeaveEverySheet()
    {
        QFETCH(QString, cancel);
        QFETCH(QString, destructive);
        QFETCH(QStringList, others);
        QFETCH(bool, byKey);
        QFETCH(int, answer);
        Window window;
        window.resize(375, 667);
        auto *screen = new AnsweringScreen;
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        QApplication::setActiveWindow(&window);
        auto *sheet = new ActionSheet(QStringLiteral("确认清理缓存？"), screen, cancel, destructive, others);
        QList<int> handled;
        sheet->setClickedHandler([&handled](int index) { handled << index; });
        sheet->showInView(screen);
        if (byKey) {
            QTRY_VERIFY(QApplication::focusWidget() == sheet);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(sheet, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
        }
        QCOMPARE(screen->sheetAnswers, QList<int>({answer}));
        QCOMPARE(handled, QList<int>({answer}));
        QVERIFY(ActionSheet::visibleSheets().isEmpty());
        QVERIFY(!window.findChild<ActionSheet *>() || !window.findChild<ActionSheet *>()->isVisible());
    }

    // Answered from the keyboard: Escape is the cancel button, Return the only button
    // or the only one besides cancel; where that leaves a choice, the popup stays.
    void keysAnswerAlertsAndSheets_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer"); // -1: none, the popup stays
        const QStringList later {"现在就去"};
        QTest::newRow("alert, one button, Escape") << false << "确定" << QStringList() << int(Qt::Key_Escape) << 0;
        QTest::newRow("alert, one button, Return") << false << "确定" << QStringList() << int(Qt::Key_Return) << 0;
        QTest::newRow("alert, cancel and other, Escape") << false << "稍后再说" << later << int(Qt::Key_Escape) << 0;
        QTest::newRow("alert, cancel and other, Return") << false << "稍后再说" << later << int(Qt::Key_Return) << 1;
        QTest::newRow("alert, cancel and other, Enter") << false << "稍后再说" << later << int(Qt::Key_Enter) << 1;
        QTest::newRow("alert, no cancel, Escape")
            << false << QString() << QStringList {"甲", "乙", "丙"} << int(Qt::Key_Escape) << -1;
        QTest::newRow("sheet with cancel, Escape") << true << "取消" << later << int(Qt::Key_Escape) << 1;
        QTest::newRow("sheet with cancel, Return") << true << "取消" << later << int(Qt::Key_Return) << 0;
        QTest::newRow("sheet, cancel and two, Escape")
            << true << "取消" << QStringList {"拍照", "从相册中选取"} << int(Qt::Key_Escape) << 2;
        QTest::newRow("sheet, cancel and two, Return")
            << true << "取消" << QStringList {"拍照", "从相册中选取"} << int(Qt::Key_Return) << -1;
    }

    void keysAnswerAlertsAndSheets()
    {
        QFETCH(bool, sheet);
        QFETCH(QString, cancel);
        QFETCH(QStringList, others);
        QFETCH(int, key);
        QFETCH(int, answer);
        Window window;
        window.resize(375, 667);
        auto *screen = new AnsweringScreen;
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        QApplication::setActiveWindow(&window);
        PopupView *popup = nullptr;
        if (sheet) {
            auto *s = new ActionSheet(QString(), screen, cancel, QString(), others);
            s->showInView(screen);
            popup = s;
        } else {
            auto *a = new AlertView(QStringLiteral("注意"), QStringLiteral("您当前的用户资料尚不完整"), screen, cancel,
                                    others);
            a->show();
            popup = a;
        }
        QTRY_VERIFY(QApplication::focusWidget() == popup || popup->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        const QList<int> answers = sheet ? screen->sheetAnswers : screen->alertAnswers;
        if (answer < 0) {
            QVERIFY(answers.isEmpty());
            QVERIFY(popup->isShown());
        } else {
            QCOMPARE(answers, QList<int>({answer}));
            QVERIFY(AlertView::visibleAlerts().isEmpty() && ActionSheet::visibleSheets().isEmpty());
        }
    }

    // Tab walks the buttons (round and round, never out of the popup) with the focus
    // ring on the one that holds the focus; Return presses that one; the field that
    // had the focus has it again once the popup is gone.
    void tabWalksTheButtonsAndReturnPressesTheFocusedOne()
    {
        Window window;
        window.resize(375, 667);
        auto *screen = new AnsweringScreen;
        auto *field = new QLineEdit(screen);
        field->setGeometry(20, 100, 300, 30);
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        auto *sheet = new ActionSheet(QString(), screen, QStringLiteral("取消"), QString(), {"拍照", "从相册中选取"});
        sheet->showInView(screen);
        QTRY_COMPARE(QApplication::focusWidget(), sheet);
        const QList<int> order {0, 1, 2, 0};
        for (int index : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), sheet->buttonAtIndex(index));
            QVERIFY(FocusRing::isShownOn(sheet->buttonAtIndex(index)));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), sheet->buttonAtIndex(2));
        QVERIFY(!FocusRing::isShownOn(sheet->buttonAtIndex(0)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(screen->sheetAnswers, QList<int>({1}));
        QTRY_VERIFY(field->hasFocus());
    }

    void hudIsOnePerViewAndHides()
    {
        QWidget view;
        view.resize(375, 600);
        auto *button = new QPushButton(QStringLiteral("提交"), &view);
        button->setGeometry(100, 280, 175, 40);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        view.show();

        ProgressHUD *hud = ProgressHUD::showHUDAddedTo(&view, true);
        hud->setLabelText(QStringLiteral("正在登录..."));
        QVERIFY(hud->isVisible());
        QCOMPARE(ProgressHUD::HUDForView(&view), hud);
        QCOMPARE(ProgressHUD::showHUDAddedTo(&view, true), hud);
        QCOMPARE(view.findChildren<ProgressHUD *>().size(), 1);

        // The overlay holds taps off the view below it.
        QTest::mouseClick(hud, Qt::LeftButton, Qt::NoModifier, QPoint(187, 300));
        QCOMPARE(clicks, 0);

        QVERIFY(ProgressHUD::hideHUDForView(&view, true));
        QVERIFY(!ProgressHUD::HUDForView(&view));
        QVERIFY(!ProgressHUD::hideHUDForView(&view, true));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void textNoticeHidesAfterItsTime()
    {
        QWidget view;
        view.resize(375, 600);
        view.show();
        QElapsedTimer sinceShown;
        sinceShown.start();
        QPointer<ProgressHUD> notice =
            ProgressHUD::showText(&view, QStringLiteral("网络连接丢失"), 2000, ProgressHUD::kMaxOffset);
        QCOMPARE(notice->mode(), ProgressHUD::Text);
        QCOMPARE(notice->labelText(), QStringLiteral("网络连接丢失"));
        QVERIFY(notice->boxRect().bottom() > view.height() - 60); // at the bottom edge
        // Shown at once; read before the event loop runs, which on a slow machine may
        // already be past the notice's time.
        QVERIFY(notice->isVisible());
        QTRY_VERIFY(notice.isNull() || !notice->isVisible());
        QVERIFY(sinceShown.elapsed() >= UIAnimations::timerInterval(2000)); // not before its time
        QVERIFY(!ProgressHUD::HUDForView(&view));
    }

    void showingAgainCancelsAPendingHide()
    {
        QWidget view;
        view.resize(375, 600);
        view.show();
        ProgressHUD *notice = ProgressHUD::showText(&view, QStringLiteral("无网络访问"));
        ProgressHUD *spinner = ProgressHUD::showHUDAddedTo(&view, true);
        QCOMPARE(spinner, notice);
        QCOMPARE(spinner->mode(), ProgressHUD::Indeterminate);
        QTest::qWait(UIAnimations::timerInterval(2000) * 3);
        QCOMPARE(ProgressHUD::HUDForView(&view), spinner);
    }
};

QTEST_MAIN(TestKitPopups)
#include "tst_kitpopups.moc"
