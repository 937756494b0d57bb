#pragma once

#include "app/ABCIntroViewDelegate.h"
#include "platform/ui/ViewController.h"

class ABCIntroView;

// The intro shown at launch until its Done button has been pressed once.
class IntroViewController : public ViewController, public ABCIntroViewDelegate
{
    Q_OBJECT
public:
    explicit IntroViewController(QWidget *parent = nullptr);

    ABCIntroView *introView() const { return m_introView; }
    void setIntroView(ABCIntroView *view) { m_introView = view; }

    // Records the intro as seen, then swaps the tab bar controller in.
    void onDoneButtonPressed() override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ABCIntroView *m_introView = nullptr;
};
