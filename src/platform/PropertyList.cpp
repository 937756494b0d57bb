#include "platform/PropertyList.h"

#include <QFile>
#include <QXmlStreamReader>

std::optional<QStringList> PropertyList::stringArrayWithContentsOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("array"))
        return std::nullopt;
    QStringList strings;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("string"))
            return std::nullopt;
        strings << xml.readElementText();
    }
    if (xml.hasError())
        return std::nullopt;
    return strings;
}
