#include "platform/ui/CountdownButton.h"

#include "platform/UIAnimations.h"

namespace {
constexpr int kSecondMs = 1000;
}

CountdownButton::CountdownButton(QWidget *parent)
    : QPushButton(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CountdownButton::tick);
}

void CountdownButton::startCountDownWithSecond(int seconds)
{
    m_timer.stop();
    m_left = seconds;
    if (m_left <= 0) {
        finish();
        return;
    }
    if (m_changing)
        setText(m_changing(this, m_left));
    m_timer.start(UIAnimations::timerInterval(kSecondMs));
}

void CountdownButton::stopCountDown()
{
    m_timer.stop();
}

void CountdownButton::tick()
{
    --m_left;
    if (m_left <= 0) {
        finish();
        return;
    }
    if (m_changing)
        setText(m_changing(this, m_left));
}

void CountdownButton::finish()
{
    m_timer.stop();
    m_left = 0;
    if (m_finished)
        setText(m_finished(this, 0));
    emit countDownEnded();
}
