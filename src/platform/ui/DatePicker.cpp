#include "platform/ui/DatePicker.h"

#include <QCalendarWidget>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QVBoxLayout>

DatePicker::DatePicker(QWidget *parent)
    : QWidget(parent)
    , m_time(0, 0)
    , m_zone(QTimeZone::systemTimeZone())
{
    setObjectName(QStringLiteral("datePicker"));
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setGridVisible(false);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(0x63, 0x63, 0x63));
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_calendar);
    setPickerLocale(QLocale());
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { emit dateChanged(date()); });
}

QDateTime DatePicker::date() const
{
    return QDateTime(m_calendar->selectedDate(), m_time, m_zone);
}

void DatePicker::setDate(const QDateTime &date)
{
    if (!date.isValid())
        return;
    m_time = date.time();
    m_zone = date.timeZone();
    m_calendar->setSelectedDate(date.date());
    m_calendar->setCurrentPage(date.date().year(), date.date().month());
}

void DatePicker::setPickerLocale(const QLocale &locale)
{
    m_locale = locale;
    const QDate shown = m_calendar->selectedDate();
    m_calendar->setLocale(locale);
    m_calendar->setFirstDayOfWeek(locale.firstDayOfWeek());
    // A new first day of the week moves every day to another cell; the calendar keeps
    // the old cell marked until the selection is set again.
    const QSignalBlocker quiet(m_calendar);
    m_calendar->setSelectedDate(shown.addDays(1));
    m_calendar->setSelectedDate(shown);
}
