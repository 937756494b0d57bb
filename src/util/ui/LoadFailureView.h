#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// In place of what a failed load left empty (a page, a list): what failed, and a
// button "重新加载" that loads it again. It covers the widget it is put over and
// follows its size; a wheel turned over it goes on to that widget, so a list under
// it can still be pulled. The button removes it before it loads again.
class LoadFailureView : public QWidget
{
    Q_OBJECT
public:
    // Puts the failure over `over` (replacing one already there) and returns it.
    static LoadFailureView *show(QWidget *over, const QString &text, const std::function<void()> &retry);
    // Removes the failure shown over `over`, if any.
    static void remove(QWidget *over);
    // The failure shown over `over`, or null.
    static LoadFailureView *shownOver(QWidget *over);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LoadFailureView(QWidget *over, const QString &text, const std::function<void()> &retry);
};
