#include "platform/ui/DatePicker.h"

#include "platform/ui/FocusRing.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kDaysName = QStringLiteral("qt_calendar_calendarview");

// The month calendar, with the focus ring on the chosen day while the days have the
// keyboard's focus and the keyboard is in use (a click on a day shows no ring).
class DayCalendar : public QCalendarWidget
{
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override
    {
        QCalendarWidget::paintCell(painter, rect, date);
        if (date != selectedDate() || !FocusRing::isKeyboardInUse())
            return;
        const QWidget *days = findChild<QWidget *>(kDaysName);
        if (!days || !days->hasFocus())
            return;
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect).adjusted(2.5, 2.5, -2.5, -2.5), 5, 5);
        FocusRing::paintRing(*painter, ring);
    }
};
} // namespace

DatePicker::DatePicker(QWidget *parent)
    : QWidget(parent)
    , m_time(0, 0)
    , m_zone(QTimeZone::systemTimeZone())
{
    setObjectName(QStringLiteral("datePicker"));
    m_calendar = new DayCalendar(this);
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
    // Also the page keys with Shift or Ctrl (a year), which the days would take as a month.
    QWidget *days = m_calendar->findChild<QWidget *>(kDaysName);
    if (days) {
        days->installEventFilter(this);
        // The focus given to the picker goes to the chosen day.
        setFocusProxy(days);
    }
    // The month and the year are Tab stops above the days, in the order they are shown.
    auto *month = m_calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    auto *year = m_calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
    if (month && year && days) {
        month->setFocusPolicy(Qt::TabFocus);
        year->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(month, year);
        QWidget::setTabOrder(year, days);
    }
}

void DatePicker::setMaximumDate(const QDate &date)
{
    m_calendar->setMaximumDate(date.isValid() ? date : QDate(7999, 12, 31));
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    auto *yearField = qobject_cast<QSpinBox *>(watched);
    const bool onDays = watched->objectName() == kDaysName;
    if (event->type() == QEvent::KeyPress) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        const bool returnKey = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (yearField && returnKey) {
            yearField->interpretText();
            emit yearField->editingFinished();
            return true;
        }
        if (returnKey && onDays) {
            // Not taken here: the key goes on to the parents.
            event->ignore();
            return true;
        }
        const Qt::KeyboardModifiers yearKeys = Qt::ShiftModifier | Qt::ControlModifier;
        if (onDays && (key == Qt::Key_PageUp || key == Qt::Key_PageDown) && (keyEvent->modifiers() & yearKeys)) {
            moveByYears(key == Qt::Key_PageUp ? -1 : 1);
            return true;
        }
    } else if (event->type() == QEvent::Hide && yearField && isVisible()) {
        // The year taken (or left with Escape): the keys go on from the chosen day
        // rather than to whatever follows the field.
        QWidget *focus = QApplication::focusWidget();
        QWidget *days = m_calendar->findChild<QWidget *>(kDaysName);
        if (days && days->isVisible() && focus && (focus == yearField || yearField->isAncestorOf(focus)))
            days->setFocus(Qt::OtherFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

void DatePicker::moveByYears(int years)
{
    QDate day = m_calendar->selectedDate().addYears(years);
    if (m_calendar->minimumDate().isValid() && day < m_calendar->minimumDate())
        day = m_calendar->minimumDate();
    if (m_calendar->maximumDate().isValid() && day > m_calendar->maximumDate())
        day = m_calendar->maximumDate();
    m_calendar->setSelectedDate(day);
    m_calendar->setCurrentPage(day.year(), day.month());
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
