#pragma once

#include <QLabel>

// A label that always shows its text as it stands: no rich-text guessing, so text
// from a server or a user can never turn into markup.
class PlainTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PlainTextLabel(QWidget *parent = nullptr)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
    }
    explicit PlainTextLabel(const QString &text, QWidget *parent = nullptr)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
    }
};
