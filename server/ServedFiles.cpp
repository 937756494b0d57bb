#include "StandinContext.h"

#include "Credentials.h"
#include "HttpService.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

namespace ServedFiles {
namespace {

const QRegularExpression &fileNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_\\-]{1,64}\\.(png|jpg)$"));
    return pattern;
}

constexpr qsizetype kMaxPicture = 4 * 1024 * 1024;

} // namespace

Reply serve(const QString &dir, const QString &prefix, const Request &request)
{
    const QString name = request.path.mid(prefix.size());
    if (!fileNamePattern().match(name).hasMatch())
        return Reply::html(QStringLiteral("<html><body>not found</body></html>"), 404);
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return Reply::html(QStringLiteral("<html><body>not found</body></html>"), 404);
    return Reply::bytes(name.endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg", file.readAll());
}

void route(HttpService &server, const StandinContext &context)
{
    const QString faceDir = context.faceDir;
    const QString mediaDir = context.mediaDir;
    server.routePrefix(QStringLiteral("/p/FacePic/"),
                       [faceDir](const Request &r) { return serve(faceDir, QStringLiteral("/p/FacePic/"), r); });
    server.routePrefix(QStringLiteral("/media/"),
                       [mediaDir](const Request &r) { return serve(mediaDir, QStringLiteral("/media/"), r); });
}

QString storePicture(const QString &dir, const UploadedFile &file, QString *error)
{
    if (file.data.isEmpty()) {
        *error = QStringLiteral("请选择要上传的图片");
        return QString();
    }
    if (file.data.size() > kMaxPicture) {
        *error = QStringLiteral("图片过大");
        return QString();
    }
    QImage image;
    if (!image.loadFromData(file.data) || image.isNull() || image.width() > 4096 || image.height() > 4096) {
        *error = QStringLiteral("图片格式不正确");
        return QString();
    }
    const QString name = Credentials::randomHex(16) + QStringLiteral(".jpg");
    if (!image.save(dir + QLatin1Char('/') + name, "JPEG", 90)) {
        *error = QStringLiteral("图片保存失败");
        return QString();
    }
    return name;
}

bool isStoredAvatar(const QString &dir, const QString &address)
{
    const QUrl url(address);
    const QString path = url.path();
    const QString prefix = QStringLiteral("/p/FacePic/");
    if (!url.isValid() || !path.startsWith(prefix))
        return false;
    const QString name = path.mid(prefix.size());
    return fileNamePattern().match(name).hasMatch() && QFileInfo::exists(dir + QLatin1Char('/') + name);
}

QString baseOf(const Request &request)
{
    return request.base;
}

} // namespace ServedFiles
