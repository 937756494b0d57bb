#include "home/HomeAreaCell.h"

#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
const char kTagProperty[] = "tag";

// A rounded tile in one colour with white texts.
class AreaTile : public QWidget
{
public:
    AreaTile(const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    QColor m_color;
};
} // namespace

HomeAreaCell::HomeAreaCell(const QString &reuseIdentifier, const QList<int> &tags, QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseIdentifier, parent)
    , m_tags(tags)
{
    for (int i = 0; i < tags.size(); ++i)
        m_areas.append(nullptr);
    setSelectionStyle(SelectionStyleNone);
}

QList<QWidget *> HomeAreaCell::areaViews() const
{
    QList<QWidget *> views;
    for (const QPointer<QWidget> &area : m_areas)
        views.append(area.data());
    return views;
}

int HomeAreaCell::tagOf(const QWidget *view)
{
    if (!view)
        return -1;
    bool ok = false;
    const int tag = view->property(kTagProperty).toInt(&ok);
    return ok ? tag : -1;
}

QWidget *HomeAreaCell::makeArea(int index, const QString &title, const QString &subtitle, const QColor &color)
{
    auto *area = new AreaTile(color, contentView());
    area->setProperty(kTagProperty, m_tags.value(index, -1));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(2);
    layout->addStretch(1);
    auto *titleLabel = new PlainTextLabel(title, area);
    titleLabel->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: bold;"));
    layout->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *line = new PlainTextLabel(subtitle, area);
        line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.9); font-size: 11px;"));
        layout->addWidget(line);
    }
    layout->addStretch(1);
    if (index >= 0 && index < m_areas.size())
        m_areas[index] = area;
    return area;
}

void HomeAreaCell::setTapGestureAction()
{
    for (const QPointer<QWidget> &area : m_areas) {
        if (area)
            TapGestureRecognizer::attach(area, [this](QWidget *view) { didTouchedOnView(view); });
    }
}

void HomeAreaCell::didTouchedOnView(QWidget *view)
{
    const int index = m_tags.indexOf(tagOf(view));
    if (index < 0)
        return;
    areaClicked(index);
}
