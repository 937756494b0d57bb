#pragma once

#include <QPushButton>
#include <QTimer>
#include <functional>

// A button that counts seconds down, as the code buttons of registration and password
// reset do. startCountDownWithSecond() starts at the given number of seconds: the
// changing handler gives the title at once and after each second with the whole
// seconds left; when none are left the finished handler gives the title to show at
// the end. The button's enabled state is the caller's business (the handlers may
// change it). While animations are off (UIAnimations, tests) a second passes in a
// twentieth of the time.
class CountdownButton : public QPushButton
{
    Q_OBJECT
public:
    using TitleHandler = std::function<QString(CountdownButton *button, int secondsLeft)>;

    explicit CountdownButton(QWidget *parent = nullptr);

    void countDownChanging(TitleHandler handler) { m_changing = std::move(handler); }
    void countDownFinished(TitleHandler handler) { m_finished = std::move(handler); }

    // Starts (or restarts) the countdown; seconds at or below 0 finish at once.
    void startCountDownWithSecond(int seconds);
    // Stops a running countdown without calling the finished handler.
    void stopCountDown();

    bool isCounting() const { return m_timer.isActive(); }
    int secondsLeft() const { return m_left; }

signals:
    void countDownEnded();

private:
    void tick();
    void finish();

    QTimer m_timer;
    int m_left = 0;
    TitleHandler m_changing;
    TitleHandler m_finished;
};
