#pragma once

#include <QString>

// Chinese text to upper-case Mandarin syllables, so that lists of names can be
// grouped by the first letter of their reading.
//
// pinyinFromChiniseString() spells a whole text through its GB18030 bytes: ASCII
// passes through (a to z upper-cased), each two-byte GB2312 character becomes the
// syllable of its region/position code, everything else gives nothing. One reading
// per character, the customary one (重 is ZHONG, so 重庆 starts with Z).
// sortSectionTitle() gives the index letter of a text's first character.
// Both are pure functions over constant tables and may run on any thread.
class ChineseToPinyin
{
public:
    // Absent (null) for an absent or empty text; otherwise a new text, empty when
    // nothing had a spelling.
    static QString pinyinFromChiniseString(const QString &text);

    // "A" to "Z" for a text starting with a Latin letter or a character from U+4E00
    // to U+9FA5; "#" for anything else and for an absent or empty text.
    static QString sortSectionTitle(const QString &text);

    // The syllable of a region/position code (1601 is region 16, position 1); the
    // empty text for a code without one.
    static QString syllableForRegionPositionCode(int code);

    // The lower-case first letter of a character from U+4E00 to U+9FA5, else 0.
    static char pinyinFirstLetter(char16_t character);

    // The bytes of the text in GB18030; empty when the text cannot be encoded.
    static QByteArray gb18030Bytes(const QString &text);
    // The spelling of GB18030 bytes, as pinyinFromChiniseString() walks them.
    static QString spellGB18030(const QByteArray &bytes);
};
