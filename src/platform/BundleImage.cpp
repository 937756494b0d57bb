#include "platform/BundleImage.h"

#include "platform/AppEnvironment.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace {
enum class Kind { None, Svg, Png2x, Png };

Kind kindOf(const QString &name, QString *path)
{
    const QString svg = AppEnvironment::pathForResource(name, QStringLiteral("svg"));
    if (QFileInfo::exists(svg)) {
        *path = svg;
        return Kind::Svg;
    }
    const QString png2 = AppEnvironment::pathForResource(name + QStringLiteral("@2x"), QStringLiteral("png"));
    if (QFileInfo::exists(png2)) {
        *path = png2;
        return Kind::Png2x;
    }
    const QString png = AppEnvironment::pathForResource(name, QStringLiteral("png"));
    if (QFileInfo::exists(png)) {
        *path = png;
        return Kind::Png;
    }
    path->clear();
    return Kind::None;
}
} // namespace

QString BundleImage::pathOf(const QString &name)
{
    QString path;
    if (name.isEmpty())
        return path;
    kindOf(name, &path);
    return path;
}

bool BundleImage::exists(const QString &name)
{
    return !pathOf(name).isEmpty();
}

QSize BundleImage::sizeOf(const QString &name)
{
    QString path;
    switch (name.isEmpty() ? Kind::None : kindOf(name, &path)) {
    case Kind::Svg: {
        QSvgRenderer r(path);
        return r.isValid() ? r.defaultSize() : QSize();
    }
    case Kind::Png2x: {
        const QSize s = QImageReader(path).size();
        return s.isValid() ? QSize(s.width() / 2, s.height() / 2) : QSize();
    }
    case Kind::Png:
        return QImageReader(path).size();
    case Kind::None:
        break;
    }
    return QSize();
}

QImage BundleImage::image(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    QString path;
    const Kind kind = name.isEmpty() ? Kind::None : kindOf(name, &path);
    if (kind == Kind::None)
        return QImage();
    const QSize points = size.isValid() ? size : sizeOf(name);
    if (!points.isValid() || points.isEmpty())
        return QImage();
    const QSize pixels = (QSizeF(points) * devicePixelRatio).toSize();
    QImage out;
    if (kind == Kind::Svg) {
        QSvgRenderer r(path);
        out = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        r.render(&p);
    } else {
        QImage src(path);
        if (src.isNull())
            return QImage();
        out = src.size() == pixels ? src : src.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

QPixmap BundleImage::pixmap(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    return QPixmap::fromImage(image(name, size, devicePixelRatio));
}

QIcon BundleImage::icon(const QString &name)
{
    const QString path = pathOf(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}
