#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QWidget>

class QCalendarWidget;

// A date picker: a month calendar with the month and year at the top. In date-only
// mode (the only mode the screens use) it shows and returns days; the time of day
// of the date it is given is kept as it was and plays no part. The texts follow the
// picker's locale (zh_CN: "一月", weeks starting on Monday as the phone shows them).
//
// As on a phone's wheels, the date is always on the month shown: choosing another
// month or year (the arrows, the month menu, the year field) moves the date to the
// same day there, or to the month's last day when it has fewer. Return in the year
// field takes the year typed and stays in the picker; it does not reach the dialog
// around it. Return on the days goes on to the dialog (its default button confirms).
// Days after the maximum date are shown as unavailable and cannot be chosen.
//
// From the keyboard, as desktop calendars answer: the focus given to the picker goes
// to the chosen day, which shows the focus ring while the keyboard is in use; the
// arrows move the day (a week up and down), PageUp and PageDown the month, Shift or
// Ctrl with them the year, Home and End to the month's first and last day. Tab
// reaches the month and the year above the days: Space or Return opens the month's
// list and the year's field, which gives the focus back to the days once taken.
class DatePicker : public QWidget
{
    Q_OBJECT
public:
    enum Mode { ModeDate };

    explicit DatePicker(QWidget *parent = nullptr);

    Mode datePickerMode() const { return m_mode; }
    void setDatePickerMode(Mode mode) { m_mode = mode; }

    // The date shown; the picker starts at today.
    QDateTime date() const;
    // An invalid date changes nothing.
    void setDate(const QDateTime &date);

    // The last day that can be chosen (an invalid date: none).
    void setMaximumDate(const QDate &date);

    QLocale pickerLocale() const { return m_locale; }
    void setPickerLocale(const QLocale &locale);

    QCalendarWidget *calendar() const { return m_calendar; }

    QSize sizeHint() const override { return QSize(290, 260); }

signals:
    void dateChanged(const QDateTime &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followShownPage(int year, int month);
    void moveByYears(int years);

    Mode m_mode = ModeDate;
    QLocale m_locale;
    QTime m_time;
    QTimeZone m_zone;
    QCalendarWidget *m_calendar = nullptr;
};
