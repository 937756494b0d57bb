#include "platform/ui/DatePicker.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QSpinBox>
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
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &DatePicker::followShownPage);
    // The calendar's year field ends its editing on Return but lets the key go on to
    // the widgets around it, where a dialog would take it for its default button.
    if (auto *yearField = m_calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit")))
        yearField->installEventFilter(this);
    // The days' grid would keep Return for itself (it only marks the day): there it
    // goes on to the widgets around the picker, where a dialog confirms the day.
    if (QWidget *days = m_calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview")))
        days->installEventFilter(this);
}

void DatePicker::setMaximumDate(const QDate &date)
{
    m_calendar->setMaximumDate(date.isValid() ? date : QDate(7999, 12, 31));
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool returnKey = key == Qt::Key_Return || key == Qt::Key_Enter;
        auto *yearField = qobject_cast<QSpinBox *>(watched);
        if (yearField && returnKey) {
            yearField->interpretText();
            emit yearField->editingFinished();
            return true;
        }
        if (returnKey && watched->objectName() == QLatin1String("qt_calendar_calendarview")) {
            // Not taken here: the key goes on to the parents.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DatePicker::followShownPage(int year, int month)
{
    const QDate selected = m_calendar->selectedDate();
    if (selected.year() == year && selected.month() == month)
        return;
    const QDate first(year, month, 1);
    QDate day(year, month, std::min(selected.day(), first.daysInMonth()));
    if (m_calendar->minimumDate().isValid() && day < m_calendar->minimumDate())
        day = m_calendar->minimumDate();
    if (m_calendar->maximumDate().isValid() && day > m_calendar->maximumDate())
        day = m_calendar->maximumDate();
    m_calendar->setSelectedDate(day);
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
