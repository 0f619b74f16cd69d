#ifndef KELVORA_UTIL_MPINYINTABLES_P_H
#define KELVORA_UTIL_MPINYINTABLES_P_H

// Constant tables of MPinYinSort, generated into mpinyintables.cpp by
// scripts/gen-pinyin-tables.py. GB2312 codes carry the lead byte in the high 8 bits.
namespace kelvora::internal {

constexpr int initialCount = 23;
constexpr int levelOneBoundaryCount = initialCount + 1;
constexpr int cellCount = 94;
constexpr unsigned firstCell = 0xA1;
constexpr unsigned lastCell = 0xFE;
constexpr unsigned firstLevelTwoLead = 0xD8;
constexpr unsigned lastLevelTwoLead = 0xF7;
constexpr int levelTwoCount = (lastLevelTwoLead - firstLevelTwoLead + 1) * cellCount;
constexpr unsigned firstHanziLead = 0xB0;
constexpr int hanziRowCount = lastLevelTwoLead - firstHanziLead + 1;

// First code of each initial's range among the level-1 characters, then the end code.
extern const unsigned short levelOneBoundaries[levelOneBoundaryCount];
// The initials of those ranges and a terminating zero.
extern const char initialLetters[initialCount + 1];
// The initial (or "[") of each level-2 character in code order, the end mark "." and a zero.
extern const char levelTwoLetters[levelTwoCount + 2];
// The UTF-16 code of each character with lead byte 0xB0 to 0xF7 in code order (0 for the empty
// cells), and a terminating zero.
extern const char16_t hanziCodes[hanziRowCount * cellCount + 1];

} // namespace kelvora::internal

#endif
