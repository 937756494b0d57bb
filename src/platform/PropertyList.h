#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Property lists of the application package (XML form). Only what the application
// reads from them: a top-level array of strings.
class PropertyList
{
public:
    // The strings of the file's top-level <array>, in order; no value when the file
    // cannot be read, is not a property list, or its top level is not an array of
    // strings only.
    static std::optional<QStringList> stringArrayWithContentsOfFile(const QString &path);
};
