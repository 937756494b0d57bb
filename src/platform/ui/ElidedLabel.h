#pragma once

#include "platform/ui/PlainTextLabel.h"

// A one-line plain-text label that shows its whole text where it fits and otherwise
// its beginning followed by "…", never a text cut off at an edge. text() stays the
// whole text; shownText() is what is drawn at the label's present width.
// A label set to wrap its words draws as any label does.
//
// However long the text (a server can send a field of megabytes), only its beginning
// is ever measured: as many characters as the label has pixels, which is more than a
// line can show, and for the size hint kHintCharacters, which is wider than any screen.
class ElidedLabel : public PlainTextLabel
{
    Q_OBJECT
public:
    static constexpr int kHintCharacters = 512;

    explicit ElidedLabel(QWidget *parent = nullptr);

    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Characters handed to the font's measuring by the last shownText() or sizeHint().
    qsizetype charactersMeasured() const { return m_measured; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The text's first n characters, not ending inside a surrogate pair.
    QString beginning(qsizetype n) const;
    bool isLong(qsizetype n) const { return !wordWrap() && text().size() > n; }

    mutable qsizetype m_measured = 0;
};
