#!/usr/bin/env python3
"""Generates src/util/mpinyintables.cpp, the pinyin tables of MPinYinSort, from the Unihan
database and the radical lists of Debian's unicode-data package.

Data used (from --unicode-dir, default /usr/share/unicode):
- Unihan_OtherMappings.txt.bz2, field kGB0: the GB2312 row and cell of each character;
- Unihan_Readings.txt.bz2, field kMandarin: the usual reading (its first value), whose first
  letter is the initial; fields kTGHZ2013 and kHangul: see the rule for radical forms below;
- CJKRadicals.txt and EquivalentUnifiedIdeograph.txt: the unified ideographs that stand for
  radical, component and stroke forms.

Rule for the radical forms: a level-2 character gets "[" (no reading of its own) when it is a
radical form by the two radical lists and is used as a character in its own right neither in
modern Chinese nor in Korean: it is absent from the General Standard Chinese Characters
(kTGHZ2013) and has no Korean reading (kHangul). The generated file lists the forms it finds.

The level-1 initials come from fixed code ranges (BOUNDARIES); the generator checks them against
the readings and checks the properties the tables must have. Any failed check stops it with a
message and exit status 1.

Usage: gen-pinyin-tables.py [--unicode-dir DIR] [--output FILE | --check FILE]
  --output FILE  write the table source to FILE (default: standard output)
  --check FILE   exit 1 with a diff when FILE differs from the generated source
"""

import argparse
import bz2
import difflib
import os
import sys
import unicodedata

# First GB2312 code of each initial's range among the level-1 characters, and the end code.
LETTERS = "ABCDEFGHJKLMNOPQRSTWXYZ"
BOUNDARIES = [
    0xB0A1, 0xB0C5, 0xB2C1, 0xB4EE, 0xB6EA, 0xB7A2, 0xB8C1, 0xB9FE, 0xBBF7, 0xBFA6, 0xC0AC, 0xC2E8,
    0xC4C3, 0xC5B6, 0xC5BE, 0xC6DA, 0xC8BB, 0xC8F6, 0xCBFA, 0xCDDA, 0xCEF4, 0xD1B9, 0xD4D1, 0xD7FA,
]
LEVEL1_ROWS = range(0xB0, 0xD8)
LEVEL2_ROWS = range(0xD8, 0xF8)
CELLS = range(0xA1, 0xFF)
NO_READING = "["
RADICAL_FORM_COUNT = 41
LEVEL1_MIN_AGREEMENT = 0.99
TELLING_ROWS = {0xD8A1: "C", 0xD8A2: "J", 0xD8A3: "W", 0xD8AD: "[", 0xF7FE: "Z"}


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def unihan_fields(path, wanted):
    """Maps each field in `wanted` to a dict from code point to value."""
    fields = {name: {} for name in wanted}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 3 and parts[1] in fields:
                fields[parts[1]][int(parts[0][2:], 16)] = parts[2]
    return fields


def gb2312_codes(kgb0):
    """Maps each GB2312 code (lead byte high) to its code point."""
    codes = {}
    for cp, rowcell in kgb0.items():
        row, cell = int(rowcell[:2]), int(rowcell[2:])
        codes[((row + 0xA0) << 8) | (cell + 0xA0)] = cp
    return codes


def code_points(field):
    """Yields the code points of a semicolon-separated UCD field such as '4E28' or '2E8C..2E8D'."""
    field = field.strip()
    first, _, last = field.partition("..")
    yield from range(int(first, 16), int(last or first, 16) + 1)


def radical_ideographs(unicode_dir):
    """The unified ideographs that CJKRadicals.txt and EquivalentUnifiedIdeograph.txt name."""
    found = set()
    for name, column in (("CJKRadicals.txt", 2), ("EquivalentUnifiedIdeograph.txt", 1)):
        with open(os.path.join(unicode_dir, name), encoding="utf-8") as f:
            for line in f:
                data = line.split("#", 1)[0].strip()
                if data:
                    found.update(code_points(data.split(";")[column]))
    return found


def initial(reading):
    """Upper-case first letter of a reading such as 'zhā' or 'ǎi'."""
    return unicodedata.normalize("NFD", reading.split()[0])[0].upper()


def level1_letter(code):
    row = max(i for i in range(len(LETTERS)) if BOUNDARIES[i] <= code)
    return LETTERS[row]


class Tables:
    def __init__(self, unicode_dir):
        mappings = unihan_fields(os.path.join(unicode_dir, "Unihan_OtherMappings.txt.bz2"), ["kGB0"])
        readings = unihan_fields(os.path.join(unicode_dir, "Unihan_Readings.txt.bz2"),
                                 ["kMandarin", "kTGHZ2013", "kHangul"])
        self.codes = gb2312_codes(mappings["kGB0"])
        self.mandarin = readings["kMandarin"]
        radicals = radical_ideographs(unicode_dir)
        self.radical_forms = {cp for cp in radicals
                              if cp not in readings["kTGHZ2013"] and cp not in readings["kHangul"]}

    def code_point(self, code):
        check(code in self.codes, f"GB2312 code {code:04X} has no character in kGB0")
        return self.codes[code]

    def level2_letter(self, code):
        cp = self.code_point(code)
        if cp in self.radical_forms:
            return NO_READING
        check(cp in self.mandarin, f"level-2 character {code:04X} (U+{cp:04X}) has no kMandarin")
        return initial(self.mandarin[cp])

    def level2_rows(self):
        return ["".join(self.level2_letter((lead << 8) | cell) for cell in CELLS)
                for lead in LEVEL2_ROWS]

    def hanzi_rows(self):
        """Code points of the level-1 and level-2 characters, row by row; 0 for empty cells."""
        return [[self.codes.get((lead << 8) | cell, 0) for cell in CELLS]
                for lead in list(LEVEL1_ROWS) + list(LEVEL2_ROWS)]

    def check_all(self, letters):
        for code, letter in TELLING_ROWS.items():
            got = letters[(code >> 8) - LEVEL2_ROWS[0]][(code & 0xFF) - CELLS[0]]
            check(got == letter, f"level-2 code {code:04X} gives {got!r}, expected {letter!r}")
        joined = "".join(letters)
        check(len(joined) == len(LEVEL2_ROWS) * len(CELLS), "level-2 table is not 3008 entries")
        check(joined.count(NO_READING) == RADICAL_FORM_COUNT,
              f"{joined.count(NO_READING)} radical forms, expected {RADICAL_FORM_COUNT}")
        check(set(joined) <= set(LETTERS + NO_READING), "level-2 table has a letter outside "
              f"{LETTERS}{NO_READING}: {sorted(set(joined) - set(LETTERS + NO_READING))}")
        level1 = [code for code in self.codes if BOUNDARIES[0] <= code < BOUNDARIES[-1]]
        check(len(level1) == 3755, f"{len(level1)} level-1 characters, expected 3755")
        agree = sum(initial(self.mandarin[self.codes[c]]) == level1_letter(c) for c in level1)
        check(agree >= LEVEL1_MIN_AGREEMENT * len(level1),
              f"readings agree with the level-1 ranges for only {agree} of {len(level1)}")

    def radical_form_list(self):
        return [(code, cp) for code, cp in sorted(self.codes.items())
                if code >> 8 in LEVEL2_ROWS and cp in self.radical_forms]


def cpp_source(tables):
    letters = tables.level2_rows()
    tables.check_all(letters)
    out = ["// Generated by scripts/gen-pinyin-tables.py from the Unihan database; do not edit.",
           "//",
           "// Level-2 radical and stroke forms without a reading of their own (\"[\"):"]
    forms = [f"{code:04X} {chr(cp)}" for code, cp in tables.radical_form_list()]
    for i in range(0, len(forms), 10):
        out.append("//   " + "  ".join(forms[i:i + 10]))
    out += ['#include "util/mpinyintables_p.h"', "", "namespace kelvora::internal {", "",
            "// clang-format off",
            "const unsigned short levelOneBoundaries[levelOneBoundaryCount] = {"]
    for i in range(0, len(BOUNDARIES), 12):
        out.append("    " + " ".join(f"0x{b:04X}," for b in BOUNDARIES[i:i + 12]))
    out += ["};", "", f'const char initialLetters[] = "{LETTERS}";', "",
            "// One initial per level-2 character, a row per lead byte 0xD8 to 0xF7, then the end mark.",
            "const char levelTwoLetters[] ="]
    out += [f'    "{row}" // {lead:02X}' for lead, row in zip(LEVEL2_ROWS, letters)]
    out += ['    ".";', "",
            "// The UTF-16 code of each level-1 and level-2 character, a row per lead byte 0xB0 to",
            "// 0xF7 with 94 cells; the five empty cells at the end of row 0xD7 are 0.",
            "const char16_t hanziCodes[] ="]
    for lead, row in zip(list(LEVEL1_ROWS) + list(LEVEL2_ROWS), tables.hanzi_rows()):
        text = "".join(chr(cp) if cp else "\\0" for cp in row)
        out.append(f'    u"{text}" // {lead:02X}')
    out += ["    u\"\";"]
    out += ["// clang-format on", "", "} // namespace kelvora::internal", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--unicode-dir", default="/usr/share/unicode")
    target = parser.add_mutually_exclusive_group()
    target.add_argument("--output")
    target.add_argument("--check")
    args = parser.parse_args()
    try:
        source = cpp_source(Tables(args.unicode_dir))
    except (CheckFailed, OSError) as e:
        sys.exit(f"gen-pinyin-tables: {e}")
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            committed = f.read()
        if committed != source:
            sys.stdout.writelines(difflib.unified_diff(
                committed.splitlines(True), source.splitlines(True), args.check, "generated"))
            sys.exit(f"gen-pinyin-tables: {args.check} differs from the generated tables")
    elif args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(source)
    else:
        sys.stdout.write(source)


if __name__ == "__main__":
    main()
