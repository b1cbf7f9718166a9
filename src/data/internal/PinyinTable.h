#pragma once

#include <cstddef>
#include <cstdint>

// The letters that the Mandarin readings of a Chinese character may begin with, made at
// build time from the Unihan readings (tools/pinyin-table.cpp).
namespace pinyin {
// The low bits of a word of kChars index kMasks; the high bits are the code point.
constexpr int kIndexBits = 14;
// One word per character that has a reading, in code point order.
extern const std::uint32_t kChars[];
extern const std::size_t kCharCount;
// Sets of letters, a = bit 0.
extern const std::uint32_t kMasks[];
} // namespace pinyin
