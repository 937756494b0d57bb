#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

// One row of a TableView. The built-in styles lay out an image, a main text and a
// detail text (all plain text); custom cells put their widgets into contentView().
// The accessory (a view of the screen's own, or a drawn disclosure arrow or
// check mark) sits at the right edge.
class TableViewCell : public QWidget
{
    Q_OBJECT
public:
    enum Style { Default, Value1, Value2, Subtitle };
    enum AccessoryType { AccessoryNone, DisclosureIndicator, Checkmark };
    enum SelectionStyle { SelectionStyleNone, SelectionStyleDefault };

    explicit TableViewCell(Style style = Default, const QString &reuseIdentifier = QString(),
                           QWidget *parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    Style style() const { return m_style; }

    QWidget *contentView() const { return m_content; }
    QLabel *textLabel() const { return m_text; }
    QLabel *detailTextLabel() const { return m_detail; }
    QLabel *imageView() const { return m_image; }

    QWidget *accessoryView() const { return m_accessoryView; }
    // The cell takes the view; the previous one is deleted.
    void setAccessoryView(QWidget *view);
    AccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(AccessoryType type);

    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated);

    // Called before a cell is handed out again by dequeueReusableCell().
    virtual void prepareForReuse();

    // The row this cell shows at the moment (set by the table).
    int section() const { return m_section; }
    int row() const { return m_row; }

signals:
    void pressed(TableViewCell *cell);
    void released(TableViewCell *cell, bool inside);
    void swipedLeft(TableViewCell *cell);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class TableView;
    void layoutBuiltIns();

    Style m_style;
    QString m_reuseIdentifier;
    QWidget *m_content = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_image = nullptr;
    QPointer<QWidget> m_accessoryView;
    AccessoryType m_accessoryType = AccessoryNone;
    SelectionStyle m_selectionStyle = SelectionStyleDefault;
    QColor m_background = Qt::white;
    bool m_selected = false;
    bool m_highlighted = false;
    QPoint m_pressPos;
    bool m_pressInside = false;
    bool m_swipeTracking = false;
    bool m_swiped = false;
    int m_section = -1;
    int m_row = -1;
};
