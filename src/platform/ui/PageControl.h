#pragma once

#include <QColor>
#include <QWidget>

// A row of dots, one per page, the current one highlighted.
class PageControl : public QWidget
{
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr);

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    void setPageIndicatorTintColor(const QColor &color);
    void setCurrentPageIndicatorTintColor(const QColor &color);

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_pages = 0;
    int m_current = 0;
    QColor m_tint = QColor(255, 255, 255, 128);
    QColor m_currentTint = Qt::white;
};
