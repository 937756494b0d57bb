#pragma once

#include <QColor>
#include <QString>

// The foreground and background colours of a degree word, as every result screen
// shows them: red for Degree::severe, orange for moderate, yellow for mild, green
// otherwise.
class KXColor
{
public:
    // The green pair.
    KXColor();

    // A new pair for the degree word, compared exactly; any other word, or none, is green.
    static KXColor colorForValueDegree(const QString &degree);

    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor &color) { m_foreColor = color; }
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &color) { m_backColor = color; }

private:
    QColor m_foreColor;
    QColor m_backColor;
};
