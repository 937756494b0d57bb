#!/usr/bin/env python3
"""Writes src/account/ChineseToPinyinTables.cpp, the two tables of ChineseToPinyin.

Run it by hand when the tables should change; the build never runs it and does
not need its inputs. Input: the Unihan reading data of Debian's unicode-data
package (/usr/share/unicode/Unihan_Readings.txt.bz2, and Unihan_Variants for
characters without a reading of their own).

    apt-get install unicode-data
    python3 tools/pinyin_tables.py [--unihan DIR] [--out FILE]

Which reading a character gets: the first value of kMandarin (the customary
reading, mainland usage first). A character without kMandarin takes the first
reading of kHanyuPinlu, kXHC1983, kTGHZ2013, then kHanyuPinyin; one without any
reading takes the reading of a variant (simplified, traditional, semantic, z-
and compatibility variants, in that order). A few characters have their
customary reading set here instead (CUSTOMARY, below). Syllables lose their tone
marks, u-umlaut is written U, and everything is upper case.

The two tables:

- The syllable table by GB2312 region/position code (region x 100 + position).
  Level 1 (regions 16 to 55) is ordered by reading in GB2312 itself, so it is
  written as runs: each code gets the smallest of its readings that keeps the
  sequence in alphabetical order (the reading it is filed under), and codes of
  one syllable form one run. Level 2 (regions 56 to 87) is a list of single
  codes with the character's customary reading. Codes are turned into
  characters by Python's GB2312 codec.
- The first-letter table: one lower-case letter per code point U+4E00 to
  U+9FA5, the first letter of the customary reading.
"""

import argparse
import bz2
import os
import sys
import unicodedata

LEVEL1 = (16, 55)
LEVEL2 = (56, 87)
FIRST_CP, LAST_CP = 0x4E00, 0x9FA5

READING_FIELDS = ["kMandarin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013", "kHanyuPinyin"]
VARIANT_FIELDS = ["kSimplifiedVariant", "kTraditionalVariant", "kSemanticVariant", "kZVariant",
                  "kCompatibilityVariant"]

# Characters whose customary reading is not the first value of kMandarin, put
# before their other readings. 呒 (GB2312 6328) is the interjection m, as the
# mainland dictionaries read it (kXHC1983 and kTGHZ2013 both give only ḿ), and
# one of the two syllables M and N of the table; kMandarin gives its rare wǔ.
CUSTOMARY = {
    0x5452: "M",  # 呒
}


def toneless(syllable):
    """'lǜ' -> 'LU', 'ê̄' -> 'E', 'ḿ' -> 'M'."""
    decomposed = unicodedata.normalize("NFD", syllable)
    bare = "".join(c for c in decomposed if unicodedata.category(c) != "Mn")
    bare = bare.upper()
    if not bare.isascii() or not bare.isalpha():
        raise ValueError("unexpected syllable %r" % syllable)
    return bare


def readings_of_field(field, value):
    """The syllables of one Unihan field value, in their order."""
    out = []
    for item in value.split():
        if field == "kHanyuPinlu":  # "lè(283)"
            item = item.split("(")[0]
        elif field in ("kXHC1983", "kTGHZ2013", "kHanyuPinyin"):  # "0683.040:lè" or "10262.040:bèi,běi"
            item = item.split(":", 1)[1]
        for part in item.split(","):
            if part:
                out.append(toneless(part))
    return out


def load(path, fields):
    table = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            if field in fields:
                table.setdefault(int(cp[2:], 16), {})[field] = value
    return table


class Readings:
    def __init__(self, unihan_dir):
        self.raw = load(os.path.join(unihan_dir, "Unihan_Readings.txt.bz2"), READING_FIELDS)
        self.variants = load(os.path.join(unihan_dir, "Unihan_Variants.txt.bz2"), VARIANT_FIELDS)

    def own(self, cp):
        fields = self.raw.get(cp, {})
        out = [CUSTOMARY[cp]] if cp in CUSTOMARY else []
        for field in READING_FIELDS:
            if field in fields:
                for r in readings_of_field(field, fields[field]):
                    if r not in out:
                        out.append(r)
        return out

    def all(self, cp):
        """Every reading of the character, the customary one first."""
        out = self.own(cp)
        if out:
            return out
        for field in VARIANT_FIELDS:
            for item in self.variants.get(cp, {}).get(field, "").split():
                vcp = int(item.split("<")[0][2:], 16)
                out = self.own(vcp)
                if out:
                    return out
        return []


def gb2312_char(region, position):
    try:
        return bytes([region + 0xA0, position + 0xA0]).decode("gb2312")
    except UnicodeDecodeError:
        return None


def level1_runs(readings):
    """[(first code, syllable)], ascending; and the codes filed away from their customary reading."""
    runs, filed_elsewhere = [], []
    current = ""
    for region in range(LEVEL1[0], LEVEL1[1] + 1):
        for position in range(1, 95):
            ch = gb2312_char(region, position)
            if ch is None:
                continue
            code = region * 100 + position
            candidates = readings.all(ord(ch))
            if not candidates:
                sys.exit("level-1 character %s (%d) has no reading" % (ch, code))
            if current in candidates:
                syllable = current
            else:
                later = sorted(c for c in candidates if c > current)
                if not later:
                    sys.exit("level-1 character %s (%d) has no reading at or after %s: %s"
                             % (ch, code, current, candidates))
                syllable = later[0]
            if syllable != candidates[0]:
                filed_elsewhere.append((code, ch, syllable, candidates[0]))
            if syllable != current:
                runs.append((code, syllable))
                current = syllable
    return runs, filed_elsewhere


def level2_entries(readings):
    entries, missing = [], []
    for region in range(LEVEL2[0], LEVEL2[1] + 1):
        for position in range(1, 95):
            ch = gb2312_char(region, position)
            if ch is None:
                continue
            code = region * 100 + position
            candidates = readings.all(ord(ch))
            if candidates:
                entries.append((code, candidates[0]))
            else:
                missing.append((code, ch))
    return entries, missing


def first_letters(readings):
    letters, missing = [], []
    for cp in range(FIRST_CP, LAST_CP + 1):
        candidates = readings.all(cp)
        if candidates:
            letters.append(candidates[0][0].lower())
        else:
            # No Mandarin reading anywhere in the data: filed under "z", after every
            # lettered name, like the characters at the end of the dictionary.
            letters.append("z")
            missing.append(cp)
    return "".join(letters), missing


def write_rows(w, items, per_row):
    for i in range(0, len(items), per_row):
        w("    " + " ".join(items[i:i + per_row]))


def write(out_path, runs, entries, letters, last_level1_code):
    syllables = sorted({s for _, s in runs} | {s for _, s in entries})
    index = {s: i for i, s in enumerate(syllables)}
    lines = []
    w = lines.append
    w("// Generated by tools/pinyin_tables.py from the Unihan reading data (kMandarin first);")
    w("// do not edit by hand. See that script for which reading a character gets.")
    w('#include "account/ChineseToPinyinTables.h"')
    w("")
    w("namespace PinyinTables {")
    w("")
    w("const char *const kSyllables[] = {")
    write_rows(w, ['"%s",' % s for s in syllables], 10)
    w("};")
    w("const int kSyllableCount = %d;" % len(syllables))
    w("")
    w("// Level 1: each run starts at its code and ends before the next run's start;")
    w("// the last one ends at kLevel1LastCode.")
    w("const CodeSyllable kLevel1Runs[] = {")
    for code, s in runs:
        w("    {%d, %d}, // %s" % (code, index[s], s))
    w("};")
    w("const int kLevel1RunCount = %d;" % len(runs))
    w("const int kLevel1LastCode = %d;" % last_level1_code)
    w("")
    w("// Level 2: single codes, ascending.")
    w("const CodeSyllable kLevel2Codes[] = {")
    write_rows(w, ["{%d, %d}," % (code, index[s]) for code, s in entries], 8)
    w("};")
    w("const int kLevel2CodeCount = %d;" % len(entries))
    w("")
    w("// One lower-case letter per code point from U+4E00 to U+9FA5.")
    w("const char kFirstLetters[] =")
    for i in range(0, len(letters), 100):
        w('    "%s"' % letters[i:i + 100])
    w("    ;")
    w("const int kFirstLetterCount = %d;" % len(letters))
    w("")
    w("} // namespace PinyinTables")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--unihan", default="/usr/share/unicode", help="folder of Unihan_*.txt.bz2")
    parser.add_argument("--out", default=os.path.join(root, "src/account/ChineseToPinyinTables.cpp"))
    parser.add_argument("--verbose", action="store_true", help="list the level-1 characters filed away "
                        "from their customary reading and the characters without a reading")
    args = parser.parse_args()

    readings = Readings(args.unihan)
    runs, filed_elsewhere = level1_runs(readings)
    entries, missing2 = level2_entries(readings)
    letters, missing_letters = first_letters(readings)
    last_level1 = max(r * 100 + p for r in range(LEVEL1[0], LEVEL1[1] + 1) for p in range(1, 95)
                      if gb2312_char(r, p) is not None)
    write(args.out, runs, entries, letters, last_level1)

    print("level 1: %d runs, %d characters filed under another reading than their customary one"
          % (len(runs), len(filed_elsewhere)))
    print("level 2: %d codes, %d without a reading" % (len(entries), len(missing2)))
    print("first letters: %d, %d without a reading (written as z)" % (len(letters), len(missing_letters)))
    if args.verbose:
        for code, ch, filed, customary in filed_elsewhere:
            print("  %d %s filed under %s, customary %s" % (code, ch, filed, customary))
        for code, ch in missing2:
            print("  level 2 %d %s has no reading" % (code, ch))
        for cp in missing_letters:
            print("  U+%04X %s has no reading" % (cp, chr(cp)))
    print("wrote", args.out)


if __name__ == "__main__":
    main()
