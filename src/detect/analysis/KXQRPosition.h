#pragma once

// The reference points of the card's QR code in one scan, in pixels of the card
// picture (origin top left, y downward): the centres of the three finder patterns
// and the centre of the alignment pattern, which stays exactly (0, 0) when the
// decoder reported none.
class KXQRPosition
{
public:
    struct Point
    {
        double x = 0.0;
        double y = 0.0;
        bool operator==(const Point &) const = default;
    };

    Point topLeft() const { return m_topLeft; }
    void setTopLeft(Point point) { m_topLeft = point; }
    Point topRight() const { return m_topRight; }
    void setTopRight(Point point) { m_topRight = point; }
    Point bottomLeft() const { return m_bottomLeft; }
    void setBottomLeft(Point point) { m_bottomLeft = point; }
    Point bottomRight() const { return m_bottomRight; }
    void setBottomRight(Point point) { m_bottomRight = point; }

    // True when bottomRight holds an alignment-pattern centre (anything but exactly (0, 0)).
    bool hasBottomRight() const { return !(m_bottomRight.x == 0.0 && m_bottomRight.y == 0.0); }

private:
    Point m_topLeft;
    Point m_topRight;
    Point m_bottomLeft;
    Point m_bottomRight;
};
