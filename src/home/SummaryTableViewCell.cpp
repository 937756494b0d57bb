#include "home/SummaryTableViewCell.h"

#include "platform/BundleImage.h"
#include "platform/ui/ImageView.h"
#include "util/KXColorHelper.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QUrl>
#include <cmath>

namespace {
constexpr int kMargin = 8;
constexpr int kGap = 10;
constexpr int kLineGap = 3;

// The height of one line of text in the font, with the fonts that really draw it:
// Chinese text is drawn in a fallback font whose lines are taller than the
// font's own metrics say.
int lineHeightOf(const QFont &font)
{
    static QHash<QString, int> known;
    const auto it = known.constFind(font.key());
    if (it != known.constEnd())
        return it.value();
    QTextLayout layout(QStringLiteral("国Ag"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    const int height = int(std::ceil(line.ascent() + line.descent() + std::max<qreal>(0, line.leading()))) + 1;
    known.insert(font.key(), height);
    return height;
}

// The most of a text that maxLines lines of the width can show: every character
// is at least a pixel wide, so no more than maxLines x width characters, and one
// more, so that a longer text still ends in an ellipsis. A summary can be megabytes
// long; only this much of it reaches a label.
QString shownPart(const QString &text, int width, int maxLines)
{
    const qsizetype most = qsizetype(std::max(0, maxLines)) * std::max(1, width) + 1;
    return text.size() > most ? text.left(most) : text;
}

// The text broken into lines of the width, at most maxLines of them; the last one
// ends with an ellipsis when text is left over.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (maxLines <= 0 || text.isEmpty())
        return lines;
    QString rest = shownPart(text, width, maxLines);
    rest.replace(u'\n', u' ');
    QTextLayout layout(rest, font);
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetrics(font).elidedText(rest.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(rest.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QImage placeholder()
{
    static const QImage image = BundleImage::image(QStringLiteral("empty_image"), QSize(), 2.0);
    return image;
}

// A label that draws its text in whole lines, as many as it is given, the last one
// cut with an ellipsis when text is left over.
class LinesLabel : public QLabel
{
public:
    explicit LinesLabel(QWidget *parent)
        : QLabel(parent)
    { }

    int maxLines = 1;

    QStringList shownLines() const { return wrappedLines(text(), font(), std::max(1, width()), maxLines); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const int lineHeight = lineHeightOf(font());
        int y = 0;
        for (const QString &line : shownLines()) {
            p.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }
};

QLabel *label(QWidget *parent, const char *name, int pixelSize, bool bold, const QColor &color)
{
    auto *l = new LinesLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}
} // namespace

SummaryTableViewCell::SummaryTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseIdentifier, parent)
{
    m_cellImageView = new ImageView(contentView());
    m_cellImageView->setObjectName(QStringLiteral("cellImageView"));
    m_cellImageView->setContentMode(ImageView::ScaleAspectFill);
    m_cellImageView->setCornerRadius(3);
    m_titleLabel = label(contentView(), "titleLabel", 15, true, QColor(0x33, 0x33, 0x33));
    m_bodyLabel = label(contentView(), "bodyLabel", 13, false, KXColorHelper::systemGray());
    m_cellImageView->setImage(placeholder());
}

void SummaryTableViewCell::setCellModel(const BriefInformationModel &model)
{
    m_cellModel = model;
    m_cellImageView->setImageWithURL(QUrl(model.img_url), placeholder());
    layoutContent();
}

void SummaryTableViewCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    layoutContent();
}

void SummaryTableViewCell::layoutContent()
{
    const QRect area = contentView()->rect();
    const int h = std::max(0, area.height() - 2 * kMargin);
    const int w = h * 4 / 3;
    m_cellImageView->setGeometry(kMargin, kMargin, w, h);
    const int x = kMargin + w + kGap;
    const int textWidth = std::max(1, area.width() - x - kMargin);
    // Whole lines only: the title takes up to two, the summary what is left, and the
    // last line of each is cut with an ellipsis. The title gives up its second line
    // when the summary would get none.
    const int titleLine = lineHeightOf(m_titleLabel->font());
    const int bodyLine = lineHeightOf(m_bodyLabel->font());
    const QStringList titleLines = wrappedLines(m_cellModel.title, m_titleLabel->font(), textWidth, 2);
    int titleCount = std::max<int>(1, int(titleLines.size()));
    int bodyCount = (h - titleCount * titleLine - kLineGap) / bodyLine;
    if (bodyCount < 1 && titleCount > 1) {
        titleCount = 1;
        bodyCount = (h - titleLine - kLineGap) / bodyLine;
    }
    bodyCount = std::max(0, bodyCount);
    static_cast<LinesLabel *>(m_titleLabel)->maxLines = titleCount;
    static_cast<LinesLabel *>(m_bodyLabel)->maxLines = bodyCount;
    m_titleLabel->setText(shownPart(m_cellModel.title, textWidth, titleCount));
    m_bodyLabel->setText(shownPart(m_cellModel.content, textWidth, bodyCount));
    m_titleLabel->update();
    m_bodyLabel->update();
    const int titleHeight = titleCount * titleLine;
    m_titleLabel->setGeometry(x, kMargin, textWidth, titleHeight);
    m_bodyLabel->setGeometry(x, kMargin + titleHeight + kLineGap, textWidth, bodyCount * bodyLine);
}
