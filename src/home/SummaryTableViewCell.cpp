#include "home/SummaryTableViewCell.h"

#include "platform/BundleImage.h"
#include "platform/ui/ImageView.h"
#include "util/KXColorHelper.h"

#include <QLabel>
#include <QUrl>

namespace {
constexpr int kMargin = 10;
constexpr int kGap = 10;

QImage placeholder()
{
    static const QImage image = BundleImage::image(QStringLiteral("empty_image"), QSize(), 2.0);
    return image;
}

QLabel *label(QWidget *parent, const char *name, int pixelSize, bool bold, const QColor &color)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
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
    m_titleLabel->setText(model.title);
    m_bodyLabel->setText(model.content);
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
    const int textWidth = std::max(0, area.width() - x - kMargin);
    // The title takes at most two lines, the summary what is left.
    const QFontMetrics titleMetrics(m_titleLabel->font());
    const int titleHeight = std::min(2 * titleMetrics.lineSpacing(),
                                     std::max(titleMetrics.lineSpacing(), m_titleLabel->heightForWidth(textWidth)));
    m_titleLabel->setGeometry(x, kMargin, textWidth, titleHeight);
    const int bodyTop = kMargin + titleHeight + 4;
    const QFontMetrics bodyMetrics(m_bodyLabel->font());
    const int bodyLines = std::max(1, (area.height() - kMargin - bodyTop) / bodyMetrics.lineSpacing());
    m_bodyLabel->setGeometry(x, bodyTop, textWidth, bodyLines * bodyMetrics.lineSpacing());
}
