#pragma once

#include "platform/ui/PlainTextLabel.h"

// A one-line plain-text label that shows its whole text where it fits and otherwise
// its beginning followed by "…", never a text cut off at an edge. text() stays the
// whole text; shownText() is what is drawn at the label's present width.
// A label set to wrap its words draws as any label does.
class ElidedLabel : public PlainTextLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
