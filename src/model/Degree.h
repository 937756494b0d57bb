#pragma once

#include <QStringView>

// The degree words of a test item and of a detection, mildest first. They are data:
// the seed database's DetectItemStandard.determine holds them, the result models
// carry them and the screens show and compare them.
namespace Degree {

inline constexpr QStringView normal = u"正常";
inline constexpr QStringView mild = u"轻症";
inline constexpr QStringView moderate = u"中症";
inline constexpr QStringView severe = u"重症";

} // namespace Degree
