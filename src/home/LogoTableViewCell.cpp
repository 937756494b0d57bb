#include "home/LogoTableViewCell.h"

#include "platform/BundleImage.h"
#include "platform/ui/PlainTextLabel.h"

#include "KelvuraConfig.h"
#include <QVBoxLayout>

LogoTableViewCell::LogoTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseIdentifier, parent)
{
    auto *layout = new QVBoxLayout(contentView());
    layout->setContentsMargins(0, 16, 0, 16);
    m_logoImageView = new QLabel(contentView());
    m_logoImageView->setPixmap(BundleImage::pixmap(QStringLiteral("mirebo_blue"), QSize(72, 72)));
    m_logoImageView->setAlignment(Qt::AlignCenter);
    m_descriptionLabel = new PlainTextLabel(contentView());
    m_descriptionLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_logoImageView);
    layout->addWidget(m_descriptionLabel);
    setSelectionStyle(SelectionStyleNone);
    awakeFromNib();
}

void LogoTableViewCell::awakeFromNib()
{
    m_descriptionLabel->setText(QStringLiteral("朗檬汐 V") + QStringLiteral(KELVURA_VERSION));
}
