// Screen kit: return-key handling of a form, giving up the focus on a click outside,
// and the focus ring of buttons.
#include "platform/SystemColors.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/ReturnKeyHandler.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class TestKitKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void returnMovesThroughTheFieldsAndTheLastOneIsDone()
    {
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
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();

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
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(done, 1);
        QVERIFY(!password->hasFocus());
    }

    void aClickOutsideTheFieldTakesTheFocusAway()
    {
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
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus()); // a click into the field keeps it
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
        Window window;
        window.resize(375, 667);
        auto *screen = new ViewController;
        const QColor blue = SystemColors::barBlue();
        screen->setStyleSheet(QStringLiteral("background: %1;").arg(blue.name()));
        auto *field = new QLineEdit(screen);
        field->setGeometry(20, 20, 200, 30);
        auto *round = new QPushButton(QStringLiteral("微"), screen);
        round->setGeometry(100, 100, 48, 48);
        round->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 2px solid white;"
                                            " border-radius: 24px; }"));
        auto *link = new QPushButton(QStringLiteral("忘记密码？"), screen);
        link->setFlat(true);
        link->setGeometry(100, 200, 100, 30);
        link->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; padding: 4px; }"));
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        const auto ringAt = [](const QImage &picture, QPoint p) {
            const QColor c = picture.pixelColor(p);
            const QColor ring = SystemColors::focusRingBlue();
            return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green())
                       + std::abs(c.blue() - ring.blue())
                   < 60;
        };
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), round);
        QVERIFY(FocusRing::isShownOn(round));
        QImage picture = window.grab().toImage();
        const QRect r = round->geometry();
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
        QCOMPARE(picture.pixelColor(l.topLeft() - QPoint(5, 5)), blue);   // soft corners
        QCOMPARE(picture.pixelColor(r.left() - 4, r.center().y()), blue); // the round one's ring went

        QTest::mouseClick(round, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), round);
        QVERIFY(!FocusRing::isShownOn(round));
        QVERIFY(!FocusRing::isShownOn(link));
    }
};

QTEST_MAIN(TestKitKeyboard)
#include "tst_kitkeyboard.moc"
