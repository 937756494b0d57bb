#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>

class QPlainTextEdit;

// One of the application's two fixed texts ("Others", "StatementViewController"):
// type 0 the user agreement ("用户协议", resource "UserProtocol"), type 1 the
// disclaimer ("免责说明", resource "Disclaimer"), read as UTF-8 from the text files
// of the application package and shown as plain text without a vertical scroll
// indicator. Set the type before the screen is shown; a later change shows nothing new.
// A missing or unreadable file gives an empty text. Under the sign-in stack's
// transparent bar the text starts below the bar, which is given the bar colour.
class StatementViewController : public ViewController
{
    Q_OBJECT
    // Also settable by name, for callers that only know the scene.
    Q_PROPERTY(qint64 type READ type WRITE setType)
public:
    explicit StatementViewController(QWidget *parent = nullptr);

    qint64 type() const { return m_type; }
    void setType(qint64 type) { m_type = type; }

    // Created on first use, covering the screen's view.
    QPlainTextEdit *textView();
    void setTextView(QPlainTextEdit *textView);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The height the navigation bar covers when the view reaches under it.
    int topInset() const;
    void layoutTextView();

    qint64 m_type = 0;
    QPointer<QPlainTextEdit> m_textView;
};
