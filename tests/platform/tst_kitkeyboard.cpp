// Screen kit: return-key handling of a form, Return on a focused button and in a
// one-field form, giving up the focus on a click outside, and the focus ring of buttons.
#include "platform/SystemColors.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/ReturnKeyHandler.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A phone-sized key window showing one screen, made active.
struct OneScreen
{
    Window window;
    ViewController *screen = new ViewController;
    QVBoxLayout *layout = new QVBoxLayout(screen);

    // The screen is handed to the window as its root here, so whatever a test adds to layout
    // appears in the window once show() is called.
    OneScreen()
    {
        window.resize(375, 667);
        window.setRootViewController(screen);
    }
    // Returns false if the window is not active within the wait, so a caller's QVERIFY stops the
    // test before keys go to a window that has no focus.
    bool show()
    {
        window.makeKeyAndVisible();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, TestWaits::kMinimumTryMs);
    }
    // A key as the window system delivers it: to the widget with the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sending the key to the window handle rather than to a widget lets Qt's own focus
        // routing, and any event filter on that path, decide who receives it, as with a real
        // keyboard.
        QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
    }
};
} // namespace

class TestKitKeyboard : public QObject
{
    Q_OBJECT
private slots:
    // Two button kinds times two keys gives four rows, such as "tool button, keypad Enter"; keypad
    // Enter carries KeypadModifier, as a real keypad press does.
    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char *kind : {"push button", "tool button"}) {
            QTest::addRow("%s, Return", kind) << kind << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s, keypad Enter", kind) << kind << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        }
    }
    // Once, as Space does; the other button is left alone.
    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        OneScreen one;
        QAbstractButton *button = nullptr;
        if (kind == "push button") {
            button = new QPushButton(QStringLiteral("登录"));
        } else {
            auto *tool = new QToolButton;
            tool->setText(QStringLiteral("注册"));
            // The tool button gets strong focus so that it can hold the focus the way the push
            // button does, and the test can put the same key to both kinds.
            tool->setFocusPolicy(Qt::StrongFocus);
            button = tool;
        }
        auto *other = new QPushButton(QStringLiteral("忘记密码？"));
        one.layout->addWidget(button);
        one.layout->addWidget(other);
        QVERIFY(one.show());
        // TabFocusReason gives the focus as keyboard navigation would; QTRY_VERIFY waits because
        // the focus can arrive only after the window's activation has been processed.
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        // The spies are made after the focus is set, so they count only clicks caused by the key
        // presses below.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QSignalSpy otherClicked(other, &QAbstractButton::clicked);
        one.press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(otherClicked.count(), 0);
        // Space is the key Qt buttons answer natively, so a second click here shows that the
        // button still responds normally after Return, with the count going from 1 to 2.
        one.press(Qt::Key_Space);
        QCOMPARE(clicked.count(), 2);
    }

    // A check box is not a button that Return presses: it keeps its state.
    void returnLeavesCheckBoxesAlone()
    {
        OneScreen one;
        auto *box = new QCheckBox(QStringLiteral("高血压"));
        one.layout->addWidget(box);
        QVERIFY(one.show());
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        one.press(Qt::Key_Return);
        QVERIFY(!box->isChecked());
    }

    // An alert answers Return itself: its focused button reports once.
    void returnInAnAlertPressesItsButtonOnce()
    {
        OneScreen one;
        // A button on the screen behind the alert; its spy shows that Return does not pass through
        // the alert to the screen.
        auto *behind = new QPushButton(QStringLiteral("确定"));
        one.layout->addWidget(behind);
        QVERIFY(one.show());
        QSignalSpy behindClicked(behind, &QAbstractButton::clicked);
        auto *alert = new AlertView(QStringLiteral("提示"), QStringLiteral("确定退出吗？"), nullptr, QStringLiteral("取消"),
                                    {QStringLiteral("退出")});
        QList<int> reported;
        // The handler appends every reported index; a result of {0, 0} instead of {0} would show
        // that one press was handled twice.
        alert->setClickedHandler([&](int index) { reported << index; });
        alert->show(&one.window);
        // Button 0 is given the focus explicitly so the test does not depend on which button the
        // alert focuses first.
        alert->buttonAtIndex(0)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(alert->buttonAtIndex(0)->hasFocus());
        one.press(Qt::Key_Return);
        QCOMPARE(reported, QList<int>({0}));
        QCOMPARE(behindClicked.count(), 0);
    }

    // Six rows; only the forms with one field, one enabled button and nobody listening for the
    // field's Return expect a send. The check box row shows that a check box does not count as a
    // second button.
    void returnInTheOnlyFieldSendsTheForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("sent");
        QTest::newRow("one field, one button") << "one" << 1;
        QTest::newRow("one field, a check box beside it") << "check box" << 1;
        QTest::newRow("two fields") << "two fields" << 0;
        QTest::newRow("two buttons") << "two buttons" << 0;
        QTest::newRow("the screen answers the field's Return") << "own return" << 0;
        QTest::newRow("button disabled") << "disabled" << 0;
    }
    // A one-field form is sent by Return in its field, as by its 确定; any form with
    // a choice (of fields or of buttons), or one that answers Return itself, is not.
    void returnInTheOnlyFieldSendsTheForm()
    {
        QFETCH(QString, form);
        QFETCH(int, sent);
        OneScreen one;
        auto *field = new QLineEdit;
        auto *confirm = new QPushButton(QStringLiteral("确定"));
        one.layout->addWidget(field);
        one.layout->addWidget(confirm);
        // Counts the field's returnPressed signals; only the "own return" row connects a listener,
        // and that listener is what makes the form answer Return itself.
        int ownReturns = 0;
        if (form == "check box")
            one.layout->addWidget(new QCheckBox(QStringLiteral("其他")));
        if (form == "two fields")
            one.layout->addWidget(new QLineEdit);
        if (form == "two buttons")
            one.layout->addWidget(new QPushButton(QStringLiteral("取消")));
        if (form == "own return")
            QObject::connect(field, &QLineEdit::returnPressed, field, [&] { ++ownReturns; });
        if (form == "disabled")
            confirm->setEnabled(false);
        QVERIFY(one.show());
        // MouseFocusReason gives the focus as a tap into the field would.
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QSignalSpy clicked(confirm, &QAbstractButton::clicked);
        QTest::keyClicks(field, QStringLiteral("Zhang San"));
        one.press(Qt::Key_Return);
        QCOMPARE(clicked.count(), sent);
        QCOMPARE(field->text(), QStringLiteral("Zhang San"));
        // In the "own return" row the listener runs exactly once; in every other row nothing is
        // connected and the count stays 0.
        QCOMPARE(ownReturns, form == "own return" ? 1 : 0);
    }

    void returnMovesThroughTheFieldsAndTheLastOneIsDone()
    {
        // A plain QWidget, not a Window, is enough for ReturnKeyHandler, which is given only the
        // form widget.
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *phone = new QLineEdit;
        auto *code = new QLineEdit;
        auto *hidden = new QLineEdit;
        auto *password = new QLineEdit;
        for (QLineEdit *f : {phone, code, hidden, password})
            layout->addWidget(f);
        hidden->hide();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, TestWaits::kMinimumTryMs));
        form.activateWindow();

        // Created after the fields exist, so fields() reports all four in layout order, hidden one
        // included.
        ReturnKeyHandler handler(&form);
        int done = 0;
        handler.setDoneAction([&] { ++done; });
        QCOMPARE(handler.fields(), QList<QLineEdit *>({phone, code, hidden, password}));

        phone->setFocus();
        QTest::keyClick(phone, Qt::Key_Return);
        QTRY_VERIFY(code->hasFocus());
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_VERIFY(password->hasFocus()); // the hidden field is skipped
        QCOMPARE(done, 0);
        // Return in the last visible field runs the done action once and gives up the focus
        // instead of wrapping round to the phone field.
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(done, 1);
        QVERIFY(!password->hasFocus());
    }

    void aClickOutsideTheFieldTakesTheFocusAway()
    {
        // The manager is a shared instance, so its settings outlive this test; the second half
        // sets shouldResignOnTouchOutside back to false and checks that a click outside then does
        // nothing.
        KeyboardManager *manager = KeyboardManager::sharedInstance();
        manager->setEnabled(true);
        manager->setShouldResignOnTouchOutside(true);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *field = new QLineEdit;
        auto *label = new QLabel(QStringLiteral("请输入手机号"));
        layout->addWidget(field);
        layout->addWidget(label);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, TestWaits::kMinimumTryMs));
        form.activateWindow();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        // A click inside the field itself must not count as a click outside.
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus()); // a click into the field keeps it
        // QLabel takes no focus by default, so the field losing its focus here is the manager's
        // doing, not the label's.
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(!field->hasFocus());

        manager->setShouldResignOnTouchOutside(false);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(field->hasFocus());
    }

    // Tab shows the focus of a round button as a round ring just outside it, and of
    // a text link as a ring with soft corners; no square frame is drawn. A click
    // gives the focus without a ring.
    void focusShowsInTheButtonsShape()
    {
        // The widgets are placed at fixed positions instead of in a layout, so the pixel
        // coordinates checked below are known.
        Window window;
        window.resize(375, 667);
        auto *screen = new ViewController;
        const QColor blue = SystemColors::barBlue();
        // With a blue background, every pixel that neither a button nor a ring paints reads
        // exactly blue, which the corner checks compare against.
        screen->setStyleSheet(QStringLiteral("background: %1;").arg(blue.name()));
        auto *field = new QLineEdit(screen);
        field->setGeometry(20, 20, 200, 30);
        auto *round = new QPushButton(QStringLiteral("微"), screen);
        round->setGeometry(100, 100, 48, 48);
        // A radius of 24 on a 48 by 48 button makes it a circle.
        round->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 2px solid white;"
                                            " border-radius: 24px; }"));
        auto *link = new QPushButton(QStringLiteral("忘记密码？"), screen);
        link->setFlat(true);
        link->setGeometry(100, 200, 100, 30);
        // With no border, any frame seen around the link can only come from the focus ring.
        link->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; padding: 4px; }"));
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        // A pixel counts as ring when the summed red, green and blue differences from the focus
        // ring colour are under 60, which tolerates antialiasing; for example, a pixel off by 10
        // in each channel sums to 30 and passes.
        const auto ringAt = [](const QImage &picture, QPoint p) {
            const QColor c = picture.pixelColor(p);
            const QColor ring = SystemColors::focusRingBlue();
            return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green())
                       + std::abs(c.blue() - ring.blue())
                   < 60;
        };
        // Tab moves on in creation order, from the field to the round button.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), round);
        QVERIFY(FocusRing::isShownOn(round));
        QImage picture = window.grab().toImage();
        const QRect r = round->geometry();
        // Points 4 px outside the left, right and top edges on the centre lines, where a ring just
        // outside a circle would pass.
        QVERIFY(ringAt(picture, QPoint(r.left() - 4, r.center().y()))); // beside the middle of each side
        QVERIFY(ringAt(picture, QPoint(r.right() + 4, r.center().y())));
        QVERIFY(ringAt(picture, QPoint(r.center().x(), r.top() - 4)));
        // Round: nothing at the corners of its square, inside or outside.
        for (const QPoint corner : {r.topLeft() + QPoint(1, 1), r.topLeft() - QPoint(3, 3),
                                    r.bottomRight() + QPoint(3, 3), r.bottomRight() - QPoint(1, 1)})
            QCOMPARE(picture.pixelColor(corner), blue);

        QTest::keyClick(round, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), link);
        QVERIFY(!FocusRing::isShownOn(round));
        QVERIFY(FocusRing::isShownOn(link));
        picture = window.grab().toImage();
        const QRect l = link->geometry();
        QVERIFY(ringAt(picture, QPoint(l.left() - 4, l.center().y())));
        QVERIFY(ringAt(picture, QPoint(l.center().x(), l.bottom() + 4)));
        // A square-cornered ring 4 px out would reach the point 5 px diagonally off the corner;
        // rounded corners leave it blue.
        QCOMPARE(picture.pixelColor(l.topLeft() - QPoint(5, 5)), blue);   // soft corners
        QCOMPARE(picture.pixelColor(r.left() - 4, r.center().y()), blue); // the round one's ring went

        // A mouse click gives the focus but must show no ring on either button.
        QTest::mouseClick(round, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), round);
        QVERIFY(!FocusRing::isShownOn(round));
        QVERIFY(!FocusRing::isShownOn(link));
    }
};

QTEST_MAIN(TestKitKeyboard)
#include "tst_kitkeyboard.moc"
