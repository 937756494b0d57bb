#include "platform/ui/TabBarItem.h"

TabBarItem::TabBarItem(QObject *parent)
    : QObject(parent)
{ }

void TabBarItem::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

void TabBarItem::setImage(const QIcon &image)
{
    m_image = image;
    emit changed();
}

void TabBarItem::setSelectedImage(const QIcon &image)
{
    m_selectedImage = image;
    emit changed();
}
