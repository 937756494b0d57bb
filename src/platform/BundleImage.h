#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// Pictures of the application package by name, like the phone's named images:
// "<name>.svg" is preferred, then "<name>@2x.png" and "<name>.png" from
// AppEnvironment::pathForResource(). Sizes are in points; pixmaps carry the
// device pixel ratio of the screen. A missing picture gives a null result.
class BundleImage
{
public:
    // The picture's own size in points (the SVG's view box, or the PNG's size;
    // a "@2x" PNG counts half). Invalid when there is no such picture.
    static QSize sizeOf(const QString &name);

    // The picture drawn at its own size, or at size when given.
    static QImage image(const QString &name, const QSize &size = QSize(), qreal devicePixelRatio = 1.0);
    static QPixmap pixmap(const QString &name, const QSize &size = QSize(), qreal devicePixelRatio = 2.0);
    static QIcon icon(const QString &name);

    static bool exists(const QString &name);
    // Path of the file that serves the name, or an empty text.
    static QString pathOf(const QString &name);
};
