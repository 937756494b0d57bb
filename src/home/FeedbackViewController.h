#pragma once

#include "platform/ui/ViewController.h"

class QPlainTextEdit;

// The feedback screen: one text view and no behaviour of its own. No screen opens
// it; it is reached through its scene.
class FeedbackViewController : public ViewController
{
    Q_OBJECT
public:
    explicit FeedbackViewController(QWidget *parent = nullptr);

    QPlainTextEdit *textView() const { return m_textView; }

private:
    QPlainTextEdit *m_textView = nullptr;
};
