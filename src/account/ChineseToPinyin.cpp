#include "account/ChineseToPinyin.h"

#include "account/ChineseToPinyinTables.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {
constexpr int kLevel1First = 1601;
constexpr int kLevel2First = 5601;
constexpr int kLevel2Last = 8794;
constexpr char16_t kFirstHan = 0x4E00;
constexpr char16_t kLastHan = 0x9FA5;

const char *syllableAt(int code)
{
    using namespace PinyinTables;
    if (code >= kLevel1First && code <= kLevel1LastCode) {
        // The last run starting at or before the code.
        const CodeSyllable *end = kLevel1Runs + kLevel1RunCount;
        const CodeSyllable *it =
            std::upper_bound(kLevel1Runs, end, code, [](int c, const CodeSyllable &run) { return c < run.code; });
        return it == kLevel1Runs ? "" : kSyllables[(it - 1)->syllable];
    }
    if (code >= kLevel2First && code <= kLevel2Last) {
        const CodeSyllable *end = kLevel2Codes + kLevel2CodeCount;
        const CodeSyllable *it =
            std::lower_bound(kLevel2Codes, end, code, [](const CodeSyllable &e, int c) { return e.code < c; });
        return (it != end && it->code == code) ? kSyllables[it->syllable] : "";
    }
    return "";
}
} // namespace

QByteArray ChineseToPinyin::gb18030Bytes(const QString &text)
{
    // glibc's iconv: always there, and one converter per call keeps this usable
    // from any thread.
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == iconv_t(-1))
        return QByteArray();
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 2 + 8, Qt::Uninitialized);
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1))
            continue;
        if (errno == E2BIG) {
            const qsizetype used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = size_t(out.size() - used);
            continue;
        }
        // Not valid UTF-8 (cannot come from a QString) or not encodable: stop here.
        break;
    }
    iconv_close(cd);
    out.truncate(outPtr - out.data());
    return out;
}

QString ChineseToPinyin::pinyinFromChiniseString(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return spellGB18030(gb18030Bytes(text));
}

QString ChineseToPinyin::spellGB18030(const QByteArray &bytes)
{
    const auto count = bytes.size();
    QByteArray result;
    result.reserve(count * 3);
    qsizetype i = 0;
    while (i < count) {
        const auto b = uchar(bytes.at(i));
        if (b < 0x80) {
            result.append(char(b >= 0x60 ? b - 0x20 : b));
            i += 1;
        } else if (b >= 0xA1 && i + 1 < count && uchar(bytes.at(i + 1)) >= 0xA1) {
            const auto n = uchar(bytes.at(i + 1));
            result.append(syllableAt((b - 0xA0) * 100 + (n - 0xA0)));
            i += 2;
        } else {
            i += 1;
        }
    }
    if (result.isEmpty())
        return QStringLiteral("");
    return QString::fromLatin1(result.constData(), result.size());
}

QString ChineseToPinyin::sortSectionTitle(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("#");
    const char16_t c = text.at(0).unicode();
    if (c >= u'A' && c <= u'Z')
        return QString(QChar(c));
    if (c >= u'a' && c <= u'z')
        return QString(QChar(c - 0x20));
    if (const char letter = pinyinFirstLetter(c))
        return QString(QChar(letter - 0x20));
    return QStringLiteral("#");
}

QString ChineseToPinyin::syllableForRegionPositionCode(int code)
{
    return QString::fromLatin1(syllableAt(code));
}

char ChineseToPinyin::pinyinFirstLetter(char16_t character)
{
    if (character < kFirstHan || character > kLastHan)
        return 0;
    return PinyinTables::kFirstLetters[character - kFirstHan];
}
