// The account screens by the keyboard alone, as a user without a mouse meets them:
// the birthday chosen in its dialog and stored; every Tab stop of the sign-in,
// registration and reset screens and of the photo library is a control in sight that
// shows its focus, in the order the screen shows them; a presented form opens in its
// first field, Escape leaves the sign-in screen as its 取消 does and the focus comes
// back where it was; a wide 1-bit picture typed into the photo library is cropped as
// it is, and the focus is back on 我的头像 once the avatar is stored.
#include "account/LoginViewController.h"
#include "account/PersonalSettingTableViewController.h"
#include "account/RegisterViewController.h"
#include "account/ResetPasswordViewController.h"
#include "app/AppScenes.h"
#include "platform/AppEnvironment.h"
#include "platform/SystemColors.h"
#include "platform/UIAnimations.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/ImageCropper.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "support/Popups.h"
#include "support/ProfileFixture.h"
#include "support/ScreenStack.h"
#include "util/QWUtils.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A key as the window system delivers it: to the widget with the focus.
void press(QWidget *window, int combined)
{
    const auto key = Qt::Key(combined & ~int(Qt::KeyboardModifierMask));
    const auto modifiers = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

void type(QWidget *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

QWidget *focus()
{
    return QApplication::focusWidget();
}

QString nameOf(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

bool isRingBlue(const QColor &c)
{
    const QColor ring = SystemColors::focusRingBlue();
    return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue()) < 60;
}

// The pixels that differ between two pictures of the window within a rectangle.
int changedPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int changed = 0;
    const QRect r = area.intersected(a.rect()).intersected(b.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

QImage picture(Window &window)
{
    QCoreApplication::processEvents();
    return window.grab().toImage();
}

// Walks the Tab stops of the screen in front, from the screen itself round to where
// the walk began, and says what is wrong with any of them (empty when nothing is): a
// stop outside the screen, hidden, covered, or one whose focus shows nowhere on the
// window (the picture around it is the same as without any focus). The names of the
// stops, in order, go to `order`.
QString walkTabStops(Window &window, ViewController *screen, QStringList &order)
{
    screen->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = picture(window);
    QList<QWidget *> seen;
    for (int i = 0; i < 40; ++i) {
        press(&window, Qt::Key_Tab);
        QWidget *stop = focus();
        if (!stop)
            return QStringLiteral("Tab %1 leaves the focus nowhere").arg(i + 1);
        if (seen.contains(stop))
            return seen.size() < 2 ? QStringLiteral("Tab goes round %1 stops").arg(seen.size()) : QString();
        seen << stop;
        order << stop->objectName();
        const QString where = QStringLiteral("stop %1, %2: ").arg(i + 1).arg(nameOf(stop));
        if (stop != screen && !screen->isAncestorOf(stop))
            return where + QStringLiteral("outside the screen in front");
        if (!stop->isVisible() || stop->width() < 4 || stop->height() < 4)
            return where + QStringLiteral("not visible");
        const QRect shown(stop->mapTo(&window, QPoint(0, 0)), stop->size());
        if (!window.rect().contains(shown.center()))
            return where + QStringLiteral("out of the window");
        QWidget *top = window.childAt(shown.center());
        if (!top || (top != stop && !stop->isAncestorOf(top)))
            return where + QStringLiteral("covered by ") + nameOf(top);
        const int changed = changedPixels(unfocused, picture(window), shown.adjusted(-6, -6, 6, 6));
        if (changed < 30)
            return where + QStringLiteral("its focus shows nowhere (%1 pixels changed)").arg(changed);
    }
    return QStringLiteral("Tab never comes round");
}

// Whether `expected` appears in the cyclic order of the stops, each right after the other.
bool inOrder(const QStringList &stops, const QStringList &expected)
{
    const qsizetype start = stops.indexOf(expected.first());
    if (start < 0)
        return false;
    for (qsizetype i = 0; i < expected.size(); ++i)
        if (stops.value((start + i) % stops.size()) != expected.at(i))
            return false;
    return true;
}

// A phone-sized window whose screen has controls of its own under whatever it
// presents, and a button that presents the sign-in stack, as 我的's 登录 does.
struct Behind
{
    Window window;
    ViewController *root = new ViewController;
    QLineEdit *search = new QLineEdit(root);
    QPushButton *signIn = new QPushButton(QStringLiteral("登录"), root);
    QPointer<NavigationController> stack;

    Behind()
    {
        auto *layout = new QVBoxLayout(root);
        search->setObjectName(QStringLiteral("behindField"));
        signIn->setObjectName(QStringLiteral("behindButton"));
        layout->addWidget(search);
        for (int i = 0; i < 3; ++i)
            layout->addWidget(new QPushButton(QStringLiteral("行 %1").arg(i), root));
        layout->addWidget(signIn);
        QObject::connect(signIn, &QPushButton::clicked, root, [this] {
            auto *login = QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"),
                                                                     QStringLiteral("LoginViewController"));
            stack = new NavigationController(login);
            root->presentViewController(stack, true);
        });
        window.resize(375, 667);
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        QApplication::setActiveWindow(&window);
    }
    ~Behind()
    {
        for (AlertView *a : AlertView::visibleAlerts())
            a->clickButtonAtIndex(0);
    }
    // From the keyboard: Tab to the 登录 button behind, Return.
    bool openSignIn()
    {
        for (int i = 0; i < 10 && focus() != signIn; ++i)
            press(&window, Qt::Key_Tab);
        if (focus() != signIn)
            return false;
        press(&window, Qt::Key_Return);
        return stack && root->presentedViewController() == stack;
    }
    ViewController *top() const { return stack ? stack->topViewController() : nullptr; }
    // Tab to the named control of the screen in front, then Return.
    bool pressByKeys(const QString &name)
    {
        for (int i = 0; i < 20 && (!focus() || focus()->objectName() != name); ++i)
            press(&window, Qt::Key_Tab);
        if (!focus() || focus()->objectName() != name)
            return false;
        press(&window, Qt::Key_Return);
        return true;
    }
};

// The profile list as the personal centre pushes it, in an active window.
struct ProfileList : ScreenStack
{
    PersonalSettingTableViewController *list = nullptr;
    ProfileList()
    {
        list = qobject_cast<PersonalSettingTableViewController *>(
            QWUtils::getControllerInstanceInStoryboard("Others", "PersonalSettingTableViewController"));
        nav->pushViewController(list, true);
        QApplication::setActiveWindow(&window);
    }
    TableView *table() const { return list->tableView(); }
    // Tab into the list, Down to the row, Return.
    bool openRow(const IndexPath &row)
    {
        for (int i = 0; i < 10 && focus() != table(); ++i)
            press(&window, Qt::Key_Tab);
        for (int i = 0; i < 10 && focus() == table() && table()->focusedRow() != row; ++i)
            press(&window, Qt::Key_Down);
        if (focus() != table() || table()->focusedRow() != row)
            return false;
        press(&window, Qt::Key_Return);
        return true;
    }
    QString detail(int row) const
    {
        return table()->cellForRowAtIndexPath(IndexPath(1, row))->detailTextLabel()->text();
    }
};

const IndexPath kAvatarRow(0, 0);
const IndexPath kBirthdayRow(1, 2);

} // namespace

class TestKeyboardOnly : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pictures;
    QString m_wideMono;

private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
        // 4200 x 600 in a 1-bit palette of white and red: a red disc in the middle.
        QImage drawn(4200, 600, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter p(&drawn);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 0, 0));
            p.drawEllipse(QPoint(2100, 300), 250, 250);
        }
        const QImage mono = drawn.convertToFormat(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(255, 0, 0)});
        QCOMPARE(mono.colorCount(), 2);
        m_wideMono = m_pictures.filePath(QStringLiteral("wide-1bit.png"));
        QVERIFY(mono.save(m_wideMono));
        qputenv("KELVURA_PICTURES", m_pictures.path().toLocal8Bit());
    }
    void cleanup() { closePopups(); }

    // The birthday row opened with Return; in the dialog the chosen day has the focus
    // and its ring; the arrows move it a day or a week, the page keys a month, with
    // Shift or Ctrl a year, Home and End to the month's ends; days after today stay
    // out of reach; Return stores the day, also for the next run.
    void birthdayChosenByKeys_data()
    {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QDate>("stored");
        QTest::newRow("arrows, no birthday yet")
            << "" << QList<int> {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}
            << QDate(1990, 1, 2);
        QTest::newRow("page keys: a month") << "1970-03-31"
                                            << QList<int> {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp,
                                                           Qt::Key_PageUp, Qt::Key_PageUp}
                                            << QDate(1970, 2, 28);
        QTest::newRow("Shift or Ctrl with the page keys: a year")
            << "1992-02-29"
            << QList<int> {(Qt::SHIFT | Qt::Key_PageUp).toCombined(), (Qt::CTRL | Qt::Key_PageDown).toCombined(),
                           (Qt::SHIFT | Qt::Key_PageDown).toCombined()}
            << QDate(1993, 2, 28);
        QTest::newRow("Home and End") << "1985-06-15" << QList<int> {Qt::Key_End, Qt::Key_Home, Qt::Key_Left}
                                      << QDate(1985, 5, 31);
        QTest::newRow("nothing after today")
            << "2026-03-08"
            << QList<int> {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_PageDown,
                           (Qt::SHIFT | Qt::Key_PageDown).toCombined()}
            << QDate(2026, 3, 10);
    }

    void birthdayChosenByKeys()
    {
        QFETCH(QString, birthday);
        QFETCH(QList<int>, keys);
        QFETCH(QDate, stored);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        AppEnvironment::setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        const auto realClock = qScopeGuard([] { AppEnvironment::setNow(QDateTime()); });
        f.user()->birthday = birthday;
        QVERIFY(f.user()->saveOrUpdate());
        ProfileList s;
        QVERIFY(s.openRow(kBirthdayRow));
        ModalDialog *dialog = ModalDialog::topDialog();
        QVERIFY(dialog);
        QCalendarWidget *calendar = s.list->birthdayPicker()->calendar();
        auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        QCOMPARE(focus(), days); // the keys begin on the chosen day
        for (int key : keys)
            press(&s.window, key);
        QCOMPARE(calendar->selectedDate(), stored);
        QCOMPARE(calendar->yearShown(), stored.year());
        QCOMPARE(calendar->monthShown(), stored.month());

        // The chosen day shows the ring, just inside its cell.
        const QRect cell(days->viewport()->mapTo(&s.window, days->visualRect(days->currentIndex()).topLeft()),
                         days->visualRect(days->currentIndex()).size());
        const QImage shown = picture(s.window);
        QVERIFY2(isRingBlue(shown.pixelColor(cell.left() + 2, cell.center().y())),
                 qPrintable(shown.pixelColor(cell.left() + 2, cell.center().y()).name()));
        QVERIFY(isRingBlue(shown.pixelColor(cell.right() - 2, cell.center().y())));
        QVERIFY(isRingBlue(shown.pixelColor(cell.center().x(), cell.top() + 2)));

        press(&s.window, Qt::Key_Return);
        QVERIFY(ModalDialog::visibleDialogs().isEmpty());
        // Stored and shown once the account server has it.
        QTRY_COMPARE(f.user()->birthday, stored.toString(Qt::ISODate));
        QTRY_COMPARE(s.detail(2), stored.toString(Qt::ISODate));
        QCOMPARE(focus(), s.table()); // back on the row
        QCOMPARE(s.table()->focusedRow(), kBirthdayRow);
        ProfileFixture::restart();
        QCOMPARE(f.user()->birthday, stored.toString(Qt::ISODate));
    }

    // The month and the year are Tab stops above the days: Shift+Tab from the day
    // reaches the year, whose field takes a typed year and gives the keys back to the
    // day; the month's list is opened and chosen from with the keys; Tab goes round
    // the month, the year, the days, 取消 and 确定.
    void birthdayMonthAndYearByKeys()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        f.user()->birthday = QStringLiteral("1970-03-03");
        QVERIFY(f.user()->saveOrUpdate());
        ProfileList s;
        QVERIFY(s.openRow(kBirthdayRow));
        ModalDialog *dialog = ModalDialog::topDialog();
        QVERIFY(dialog);
        QCalendarWidget *calendar = s.list->birthdayPicker()->calendar();
        auto *days = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
        auto *month = calendar->findChild<QAbstractButton *>(QStringLiteral("qt_calendar_monthbutton"));
        auto *year = calendar->findChild<QAbstractButton *>(QStringLiteral("qt_calendar_yearbutton"));
        auto *yearField = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
        QVERIFY(days && month && year && yearField);
        QCOMPARE(focus(), days);

        QList<QWidget *> round;
        for (int i = 0; i < 5; ++i) {
            press(&s.window, Qt::Key_Tab);
            round << focus();
        }
        QCOMPARE(round, (QList<QWidget *> {dialog->buttonAtIndex(0), dialog->buttonAtIndex(1), month, year, days}));

        press(&s.window, Qt::Key_Backtab);
        QCOMPARE(focus(), year);
        QVERIFY(FocusRing::isShownOn(year));
        press(&s.window, Qt::Key_Space);
        QTRY_VERIFY(yearField->isVisible());
        press(&s.window, (Qt::CTRL | Qt::Key_A).toCombined());
        type(&s.window, QStringLiteral("1985"));
        press(&s.window, Qt::Key_Return);
        QCOMPARE(ModalDialog::topDialog(), dialog); // still open
        QCOMPARE(calendar->selectedDate(), QDate(1985, 3, 3));
        QCOMPARE(focus(), days);

        // The month's list, from the keyboard: Down to 五月, Return.
        press(&s.window, Qt::Key_Backtab);
        press(&s.window, Qt::Key_Backtab);
        QCOMPARE(focus(), month);
        bool listShown = false;
        QTimer::singleShot(0, this, [&] {
            auto *list = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            listShown = list != nullptr;
            if (!list)
                return;
            for (int i = 0; i < 13 && !(list->activeAction() && list->activeAction()->data().toInt() == 5); ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        });
        press(&s.window, Qt::Key_Return);
        QTRY_VERIFY(listShown);
        QTRY_COMPARE(calendar->selectedDate(), QDate(1985, 5, 3));
        // The list closed, the window system gives the window its activation back.
        QApplication::setActiveWindow(&s.window);
        QTRY_COMPARE(focus(), month);

        // Return on the days confirms.
        for (int i = 0; i < 5 && focus() != days; ++i)
            press(&s.window, Qt::Key_Tab);
        QCOMPARE(focus(), days);
        press(&s.window, Qt::Key_Return);
        QVERIFY(ModalDialog::visibleDialogs().isEmpty());
        QTRY_COMPARE(f.user()->birthday, QStringLiteral("1985-05-03"));
    }

    // Sign-in opened from the keyboard: the focus is in the name field, where typing
    // goes at once; every Tab stop is a control of the sign-in screen that shows its
    // focus, in the order of the screen; Escape leaves as 取消 does, and the focus is
    // back on the button that opened it.
    void signInByKeys()
    {
        Behind behind;
        QVERIFY(behind.openSignIn());
        auto *login = qobject_cast<LoginViewController *>(behind.top());
        QVERIFY(login);
        auto *name = login->findChild<QLineEdit *>(QStringLiteral("userNameTextField"));
        QCOMPARE(focus(), name);
        QVERIFY(FocusRing::isShownOn(name));
        type(&behind.window, QStringLiteral("13800000000"));
        QCOMPARE(name->text(), QStringLiteral("13800000000"));

        QStringList order;
        const QString wrong = walkTabStops(behind.window, behind.stack, order);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + QStringLiteral(" (stops: ") + order.join(", ") + ")"));
        QVERIFY2(inOrder(order, {"userNameTextField", "passwordTextField", "showSecurityButton", "loginButton",
                                 "registerButton", "resetButton", "thirdPartyButton1", "thirdPartyButton2",
                                 "thirdPartyButton3"}),
                 qPrintable(order.join(", ")));
        QCOMPARE(order.size(), 10); // and 取消

        press(&behind.window, Qt::Key_Escape);
        QVERIFY(!behind.root->presentedViewController());
        QCOMPARE(focus(), behind.signIn);
        QVERIFY(FocusRing::isShownOn(behind.signIn));
    }

    void codeScreensByKeys_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("registration") << "registerButton"
                                      << QStringList {"navigationBack",
                                                      "userNameTextField",
                                                      "verificationCodeTextField",
                                                      "codeButton",
                                                      "passwordTextField",
                                                      "showPasswordButton",
                                                      "userProtocolCheckButton",
                                                      "userAgreementButton",
                                                      "nextStepButton"};
        QTest::newRow("password reset") << "resetButton"
                                        << QStringList {"navigationBack", "userNameTextField",
                                                        "verificationCodeTextField", "codeButton",
                                                        "passwordTextField", "nextStepButton"};
    }

    // The registration and reset screens pushed from the keyboard: each Tab stop is a
    // control of the screen that shows its focus, in the order of the screen (the
    // code button beside its field, before the password), and nothing else.
    void codeScreensByKeys()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, expected);
        Behind behind;
        QVERIFY(behind.openSignIn());
        QVERIFY(behind.pressByKeys(link));
        ViewController *screen = behind.top();
        QVERIFY(qobject_cast<RegisterViewController *>(screen) || qobject_cast<ResetPasswordViewController *>(screen));
        QStringList order;
        const QString wrong = walkTabStops(behind.window, behind.stack, order);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + QStringLiteral(" (stops: ") + order.join(", ") + ")"));
        QVERIFY2(inOrder(order, expected), qPrintable(order.join(", ")));
        QCOMPARE(order.size(), expected.size());

        // Escape goes back to the sign-in screen, whose Escape leaves the stack.
        press(&behind.window, Qt::Key_Escape);
        QVERIFY(qobject_cast<LoginViewController *>(behind.top()));
        press(&behind.window, Qt::Key_Escape);
        QVERIFY(!behind.root->presentedViewController());
    }

    // The photo library opens with the focus in its file field, so a typed path is
    // not lost; each of its Tab stops shows its focus; Escape cancels it.
    void photoLibraryByKeys()
    {
        Behind behind;
        auto *picker = new ImagePicker;
        picker->setLibraryDirectory(m_pictures.path());
        behind.root->presentViewController(picker, true);
        QFileDialog *chooser = picker->fileChooser();
        QVERIFY(chooser);
        auto *list = chooser->findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(list);
        QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) >= 1);
        auto *file = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QCOMPARE(focus(), file);

        QStringList order;
        const QString wrong = walkTabStops(behind.window, picker, order);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + QStringLiteral(" (stops: ") + order.join(", ") + ")"));

        press(&behind.window, Qt::Key_Escape);
        QVERIFY(!behind.root->presentedViewController());
    }

    // 我的头像 by the keyboard: the sheet's 从相册中选取, the wide 1-bit picture's path
    // typed into the photo library, 选取 with Return. The cropper shows the picture as
    // it is (a red disc on white, no noise), and once the avatar is stored the focus
    // is back on 我的头像 with its ring.
    void wideOneBitAvatarByKeys()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        const QString before = f.user()->avatar_url;
        ProfileList s;
        QVERIFY(s.openRow(kAvatarRow));
        ActionSheet *sheet = ActionSheet::topSheet();
        QVERIFY(sheet);
        for (int i = 0; i < 4 && focus() != sheet->buttonAtIndex(1); ++i)
            press(&s.window, Qt::Key_Tab);
        QCOMPARE(focus(), sheet->buttonAtIndex(1));
        press(&s.window, Qt::Key_Return);
        auto *picker = qobject_cast<ImagePicker *>(s.nav->presentedViewController());
        QVERIFY(picker);
        QTRY_VERIFY(qobject_cast<QLineEdit *>(focus()));
        type(&s.window, m_wideMono);
        press(&s.window, Qt::Key_Return);
        auto *cropper = qobject_cast<ImageCropper *>(picker->topViewController());
        QVERIFY2(cropper, qPrintable(AlertView::topAlert() ? AlertView::topAlert()->message() : QString()));

        // The picture handed to the cropper is the drawing (a red disc of radius 250
        // round 2100,300 on white), smaller: every pixel away from the disc's edge is
        // red inside it and white outside.
        const QImage original = cropper->originalImage();
        QVERIFY(!original.isNull());
        const qreal scale = 4200.0 / original.width();
        const auto drawn = [scale](qreal x, qreal y) {
            return std::hypot(x * scale - 2100, y * scale - 300);
        };
        const auto isRed = [](const QColor &px) { return px.red() > 230 && px.green() < 30 && px.blue() < 30; };
        const auto isWhite = [](const QColor &px) { return px.red() > 230 && px.green() > 230 && px.blue() > 230; };
        int red = 0, white = 0, wrong = 0;
        for (int y = 0; y < original.height(); ++y) {
            for (int x = 0; x < original.width(); ++x) {
                const qreal d = drawn(x + 0.5, y + 0.5);
                if (std::abs(d - 250) < 3 * scale)
                    continue; // the disc's smoothed edge
                const QColor px = original.pixelColor(x, y);
                if (d < 250 ? isRed(px) : isWhite(px))
                    ++(d < 250 ? red : white);
                else
                    ++wrong;
            }
        }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 red, %2 white, %3 wrong").arg(red).arg(white).arg(wrong)));
        QVERIFY(red > 1000 && white > 100000);

        // The crop (what 选取 hands over) is that picture under the clear circle.
        const QImage crop = cropper->croppedImage();
        const QRectF area = cropper->cropRect();
        QVERIFY(!crop.isNull() && area.isValid());
        int checked = 0;
        wrong = 0;
        for (int v = 0; v < crop.height(); v += 3) {
            for (int u = 0; u < crop.width(); u += 3) {
                if (std::hypot(u - crop.width() / 2.0, v - crop.height() / 2.0) > crop.width() / 2.0 - 3)
                    continue; // outside the circle, or on its smoothed edge
                const qreal x = area.x() + (u + 0.5) * area.width() / crop.width();
                const qreal y = area.y() + (v + 0.5) * area.height() / crop.height();
                const qreal d = drawn(x, y);
                if (std::abs(d - 250) < 4 * scale)
                    continue;
                ++checked;
                wrong += !(d < 250 ? isRed(crop.pixelColor(u, v)) : isWhite(crop.pixelColor(u, v)));
            }
        }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 of %2 crop pixels wrong").arg(wrong).arg(checked)));
        QVERIFY(isRed(crop.pixelColor(crop.width() / 2, crop.height() / 2)));

        press(&s.window, Qt::Key_Return); // 选取
        QTRY_VERIFY(!s.nav->presentedViewController());
        QVERIFY(f.user()->avatar_url != before);
        QCOMPARE(focus(), s.table());
        QCOMPARE(s.table()->focusedRow(), kAvatarRow);
        QVERIFY(s.table()->isFocusRingShown());
    }
};

QTEST_MAIN(TestKeyboardOnly)
#include "tst_keyboardonly.moc"
