// Screen kit: return-key handling of a form and giving up the focus on a click outside.
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/ReturnKeyHandler.h"

#include <QLabel>
#include <QLineEdit>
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
};

QTEST_MAIN(TestKitKeyboard)
#include "tst_kitkeyboard.moc"
