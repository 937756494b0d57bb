#include "StandinContext.h"

#include "HttpService.h"

#include <QFile>
#include <QRegularExpression>

namespace ServedFiles {
namespace {

const QRegularExpression &fileNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_\\-]{1,64}\\.(png|jpg)$"));
    return pattern;
}

} // namespace

Reply serve(const QString &dir, const QString &prefix, const Request &request)
{
    const QString name = request.path.mid(prefix.size());
    if (!isPictureName(name))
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

bool isPictureName(const QString &name)
{
    return fileNamePattern().match(name).hasMatch();
}

QString baseOf(const Request &request)
{
    return request.base;
}

} // namespace ServedFiles
