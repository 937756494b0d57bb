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

    // A label named for tests, in the system font at a pixel size, in a text colour.
    static PlainTextLabel *make(QWidget *parent, const QString &objectName, int pixelSize, const QColor &colour)
    {
        auto *label = new PlainTextLabel(parent);
        label->setObjectName(objectName);
        QFont f = label->font();
        f.setPixelSize(pixelSize);
        label->setFont(f);
        label->setTextColor(colour);
        return label;
    }

    void setTextColor(const QColor &colour)
    {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, colour);
        setPalette(p);
    }
};
