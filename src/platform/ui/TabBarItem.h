#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

// A screen's entry in the tab bar: title and pictures for the normal and the
// selected state (the selected one falls back to the normal one).
class TabBarItem : public QObject
{
    Q_OBJECT
public:
    explicit TabBarItem(QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);
    QIcon selectedImage() const { return m_selectedImage.isNull() ? m_image : m_selectedImage; }
    void setSelectedImage(const QIcon &image);

signals:
    void changed();

private:
    QString m_title;
    QIcon m_image;
    QIcon m_selectedImage;
};
