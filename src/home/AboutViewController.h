#pragma once

#include "platform/ui/ViewController.h"

class QAbstractButton;
class QLabel;

// The about screen: the product name with the application's version, and two
// buttons that open the user agreement (tag 0) and the disclaimer (tag 1). The
// navigation bar is transparent over it while it is shown.
class AboutViewController : public ViewController
{
    Q_OBJECT
public:
    explicit AboutViewController(QWidget *parent = nullptr);

    QLabel *descriptionLabel() const { return m_descriptionLabel; }
    // The buttons, by tag.
    QAbstractButton *button(int tag) const;

    // The buttons' action: the disclaimer for tag 1, the user agreement for any other tag.
    void userButtonTouched(QAbstractButton *button);

    // "朗檬汐V" and the version, with no space before the digits.
    static QString descriptionText();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QLabel *m_descriptionLabel = nullptr;
    QList<QAbstractButton *> m_buttons;
};
