// SPDX-License-Identifier: MIT
// Exact numbers as a record's text holds them: every float written and read
// back to the bit, whole numbers, and what no float holds exactly.

#include "number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "table_test.h"

namespace {

std::string Hex(float f) {
  // The longest text is that of a negative float with all six hex digits and a three-digit
  // exponent: "-0x1.fffffep+127" is 16 characters, and the terminator makes 17.
  char text[17];
  const std::size_t n = format_hex_float(f, text);
  EXPECT_EQ(n, std::strlen(text));
  return text;
}

// Copies the bit pattern unchanged, where a conversion would keep the number: FromBits(1) is the
// smallest subnormal, 2^-149, not 1.0f.
float FromBits(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

bool Parse(const std::string& s, float& out) {
  return parse_float(s.data(), s.data() + s.size(), out);
}

TEST(HexFloat, WritesEachKindOfFloatExactly) {
  struct Case {
    float f;
    const char* text;
  };
  // Subnormals keep the exponent -126 and lead with 0: in 0x0.000002p-126 the digits are worth
  // 2^-23, which gives 2^-149.
  for (const Case& c :
       {Case{0.0f, "0x0p+0"}, Case{-0.0f, "-0x0p+0"}, Case{1.0f, "0x1p+0"},
        Case{-1.5f, "-0x1.8p+0"}, Case{0.1f, "0x1.99999ap-4"},
        Case{-50.0f, "-0x1.9p+5"}, Case{FLT_MAX, "0x1.fffffep+127"},
        Case{FLT_MIN, "0x1p-126"}, Case{FromBits(1), "0x0.000002p-126"},
        Case{FromBits(0x7fffff), "0x0.fffffep-126"},
        Case{-FromBits(0x400000), "-0x0.8p-126"}}) {
    EXPECT_EQ(Hex(c.f), c.text) << "bits " << std::hex << Bits(c.f);
    float back = 1.0f;
    ASSERT_TRUE(Parse(c.text, back)) << c.text;
    // Compared as bits because -0.0f == 0.0f, so comparing floats would miss a lost sign.
    EXPECT_EQ(Bits(back), Bits(c.f)) << c.text;
  }
}

TEST(HexFloat, EveryFiniteFloatComesBackToTheBit) {
  std::mt19937 random(28);
  // Edges that random patterns would hardly hit: negative zero, the smallest and largest
  // subnormals of either sign, the smallest normal and FLT_MAX.
  std::vector<std::uint32_t> bits = {0x80000000u, 1u,          0x80000001u,
                                     0x7fffffu,   0x807fffffu, 0x800000u,
                                     0x7f7fffffu};
  for (int i = 0; i < 200000; ++i) bits.push_back(random());
  for (std::uint32_t b : bits) {
    const float f = FromBits(b);
    // Random patterns include infinities and NaNs, whose spellings the parser refuses.
    if (!std::isfinite(f)) continue;
    float back;
    ASSERT_TRUE(Parse(Hex(f), back)) << Hex(f);
    ASSERT_EQ(Bits(back), b) << Hex(f);
  }
}

TEST(HexFloat, ReadsWholeNumbersAndOtherSpellingsOfTheSameFloat) {
  struct Case {
    const char* text;
    float f;
  };
  for (const Case& c :
       {Case{"250", 250.0f}, Case{"-3", -3.0f}, Case{"-0", -0.0f},
        Case{"16777216", 16777216.0f}, Case{"-16777216", -16777216.0f},
        Case{"0x1.8000000000000000000p+0", 1.5f}, Case{"0X1P-149", FromBits(1)},
        Case{"0x10p+0", 16.0f}, Case{"0x.8p1", 1.0f},
        Case{"0x0.000002p-126", FromBits(1)}}) {
    float f = 7.0f;
    ASSERT_TRUE(Parse(c.text, f)) << c.text;
    EXPECT_EQ(Bits(f), Bits(c.f)) << c.text;
  }
}

TEST(HexFloat, RefusesWhatNoFloatHoldsExactly) {
  // Near misses among these: 16777217 is 2^24 + 1 and needs 25 significant bits, 0x1.8p-149 falls
  // halfway between two subnormals, and 0x2p+127 is 2^128, past FLT_MAX. 1.5 is refused for its
  // decimal point, though 0x1.8p+0 is read.
  for (const char* text :
       {"",         "-",          "0x",       "0xp+0",     "0x1",
        "0x1p",     "0x1p+",      "1.5",      "0.1",       "1e3",
        "16777217", "-16777217",  "+1",       "--1",       "0x1.0000001p+0",
        "0x1p-150", "0x1.8p-149", "0x1p+128", "0x2p+127",  "inf",
        "-inf",     "nan",        "0x1p+0x",  "0x1.8.p+0", " 1",
        "1 ",       "0x1g"}) {
    float f;
    EXPECT_FALSE(Parse(text, f)) << "'" << text << "' gave " << f;
  }
}

}  // namespace
