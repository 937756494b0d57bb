#pragma once

#include "support/Guards.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <list>
#include <memory>

class AppDelegate;
class QAbstractButton;
class QWidget;
class TableViewCell;
class StandinServer;
class TabBarController;
class ViewController;
class Window;

// A user's whole journey through the application, as one person walks it: the
// application started the way its entry point starts it, in a fresh application
// home, against the stand-in servers (a child process on free ports), driven by
// taps, swipes and typing only, and checked by what the screens show.
//
// Each step returns true when the application behaved; otherwise false, and
// error() names the step and what went wrong ("1. first launch: the intro does
// not show"). The journey test runs the steps in order; the journey benchmark
// repeats some of them in one process. Steps build on each other: run them in
// their order.
class Journey
{
public:
    Journey();
    ~Journey();
    Journey(const Journey &) = delete;
    Journey &operator=(const Journey &) = delete;

    // Starts the stand-in servers and points the application at them, as tools/run
    // does. False when the servers did not start.
    bool prepare();

    QString error() const { return m_error; }
    StandinServer *server() const { return m_server.get(); }

    // 1. First launch: the intro pages, "Done", the tab bar.
    bool firstLaunch();
    // 2. Scan tab while signed out: the sign-in screen; a new account registered with
    // the SMS code read from the stand-in's log; the profile alert; name, gender and
    // birthday filled in on the profile list and saved.
    bool registerFromTheScanTab();
    // 3. A card held before the camera on the scan tab: the detail screen with the
    // card's twelve items; the stand-in holds exactly one upload with those values.
    bool scanACard();
    // 4. Home tab: the newest result rows and the detail they open, the trend and the
    // explanation of one item; the history list in the personal centre.
    bool readTheResults();
    // 5. Information tab: an article and its share sheet.
    bool readAnArticle();
    // 6. Personal centre: the QR-code page and about; sign-out, after which nothing of
    // the user's detection shows anywhere.
    bool personalCentreAndSignOut();
    // 7. The application restarted on the same home: signed in or out as it was left
    // (signed out after step 6), the intro not shown again, the database copy untouched.
    bool restart();

    // 8. A second, empty application home (another phone) signs in with the same
    // account: the history synchronisation brings the detection once, with the same
    // twelve standards.
    bool secondPhone();

    // Signs the journey's account in again from the scan tab, for another round of
    // steps 3 to 6 (the journey benchmark repeats them).
    bool signInAgain();

    // Ends the running application as the end of its process would.
    void quit();

    // The resident memory of this process in kilobytes (0 when unknown).
    static qint64 residentKb();

private:
    // --- bookkeeping ------------------------------------------------------------------
    void beginStep(const QString &name);
    bool fail(const QString &what);
    // Runs the event loop until the condition holds (true) or the time is up (false).
    static bool waitFor(const std::function<bool()> &condition, int ms = 15000);

    // --- the application ------------------------------------------------------------
    bool launch(const QString &home);
    Window *window() const;
    TabBarController *tabs() const;
    // The screen the user looks at: the top of the presented stack or of the selected tab.
    ViewController *visibleScreen() const;

    // --- what a user does -------------------------------------------------------------
    // What the user types and picks on the way.
    struct Person
    {
        QString phone;
        QString password;
        QString name;
        QString genderText; // as the profile list shows it
        QString birthday;   // "yyyy-MM-dd"
    };

    // True when a user could tap the widget: shown, in the window, not covered.
    static bool reachable(QWidget *w);
    // True while nothing on screen moves: no stack pushing or popping, no screen
    // sliding in or out, no fade. A user waits for that before the next tap.
    bool still() const;
    bool waitUntilStill();
    bool tap(QWidget *w, const QString &what);
    bool swipe(QPoint from, QPoint to);
    bool tapTab(int index);
    bool tapBack();
    // The button a user reads (its text, or the name it announces for a picture).
    QAbstractButton *button(const QString &label) const;
    bool tapButton(const QString &label);
    // Types the text into the widget with the keyboard; Chinese comes through the input
    // method, as a phone's keyboard commits it.
    static void typeText(QWidget *w, const QString &text);
    // Types into the field that shows this placeholder, after tapping it.
    bool typeInto(const QString &placeholder, const QString &text);
    // The table row showing this title.
    TableViewCell *row(const QString &title) const;
    bool tapRow(const QString &title);
    // The text of the alert on top, empty when none shows.
    static QString alertText();
    bool waitForAlert(const QString &message);
    // The visible texts of the window (labels and buttons), to look for what must not show.
    QStringList textsOnScreen() const;
    // The intro of a first launch: swiped to its last page and "Done".
    bool passIntro();
    // Waits for the screen with that title to be on top and still.
    bool waitForScreen(const QString &title);
    // Renders the next card (each with a code of its own).
    bool newCard();
    // Holds the card before the camera (true) or takes it away: the picture played as
    // the camera from its next start.
    bool holdCard(bool card);
    // Signs in on the sign-in screen on top with the journey's account.
    bool signInOnScreen();
    // The SMS code the stand-in wrote to its log for the number, once it did.
    QString smsCodeFromLog(const QString &phone) const;
    // The button titled so on the popup on top (alert or action sheet).
    bool tapPopupButton(const QString &title);

    // The widgets of that kind a user sees, top to bottom.
    template<class T>
    QList<T *> onScreen() const;

    std::unique_ptr<StandinServer> m_server;
    // The servers' addresses in the environment, as tools/run hands them over; gone
    // with the journey.
    std::list<EnvironmentGuard> m_addresses;
    // The pictures played as the camera (--camera-frames): a table top until the card
    // is held before it.
    QTemporaryDir m_frames;
    Person m_person;
    // The card: its code's text, and the standard colour printed on each patch.
    QString m_cardText;
    QList<qint64> m_cardStandards;
    QList<QColor> m_cardColors;
    QImage m_cardFrame;
    int m_cards = 0;
    // The detection the scan stored: its date and the standard ids of its items in
    // the detail screen's order (most severe first).
    QString m_detectionDate;
    QList<qint64> m_detectionStandards;
    // Texts of the scanned detection that nobody may see once its user signed out
    // (its date and time, its score sentence).
    QStringList m_detectionTraces;
    QTemporaryDir m_firstHome;
    QTemporaryDir m_secondHome;
    std::unique_ptr<AppDelegate> m_app;
    QString m_step;
    QString m_error;
    QByteArray m_seedDigest;
};
