// SPDX-License-Identifier: MIT
// The shot link: a table and a drag carried to the bit, the record that
// plays it, and each fault a link can have.

#include "shot_link.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "table_test.h"

namespace {

TEST(ShotLink, CarriesTheTableAndTheDragToTheBit) {
  Shot rest;
  rest.table.cue.pos = rest.table.cue.last_good = point2(-50, -50);
  rest.press = point2(250, 250);
  rest.release = point2(150.5f, 250);
  Shot moving;
  moving.table = MovingTable();
  moving.table.cue.t0 = moving.table.object.t0 = 0;
  moving.press = point2(-0.0f, 1e-40f);
  moving.release = point2(16777216.0f, -3);
  for (const Shot* s : {&rest, &moving}) {
    const std::string link = encode_shot(*s);
    EXPECT_EQ(link.find_first_not_of(
                  "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx"
                  "yz-_"),
              std::string::npos)
        << link;
    Shot back;
    std::string error;
    ASSERT_TRUE(decode_shot(link, GameRules(), back, error))
        << error << " " << link;
    EXPECT_EQ(digest(back.table), digest(s->table)) << link;
    for (const point2* q : {&back.press, &back.release}) {
      const point2& want = q == &back.press ? s->press : s->release;
      EXPECT_EQ(Bits(q->x()), Bits(want.x())) << link;
      EXPECT_EQ(Bits(q->y()), Bits(want.y())) << link;
    }
    const Record r = record_of_shot(back);
    ASSERT_EQ(r.inputs.size(), 2u);
    EXPECT_EQ(r.inputs[0].kind, InputKind::press);
    EXPECT_EQ(r.inputs[1].kind, InputKind::release);
    EXPECT_EQ(r.inputs[0].ms, 0u);
    EXPECT_EQ(r.inputs[1].ms, 0u);
    EXPECT_EQ(r.inputs[0].button, GLUT_LEFT_BUTTON);
    EXPECT_FALSE(r.has_end);
  }
  EXPECT_EQ(encode_shot(rest),
            "1AAAASMIAAEjCAAAAAAAAAAAAAHpDAAB6QwCAFkMAAHpDF24");
  EXPECT_EQ(encode_shot(moving).size(), 101u);
}

// A shot of the opening cue ball at rest, a drag of 100 pixels to the left.
Shot RestingShot() {
  Shot rest;
  rest.table.cue.pos = rest.table.cue.last_good = point2(-50, -50);
  rest.press = point2(250, 250);
  rest.release = point2(150, 250);
  return rest;
}

TEST(ShotLink, EachFaultIsNamed) {
  const Shot rest = RestingShot();
  const std::string link = encode_shot(rest);
  // A link of the table as given, its check made to match.
  const auto made = [](const Shot& s) { return encode_shot(s); };
  Shot off = rest;
  off.table.object.pos = off.table.object.last_good = point2(95, 0);
  Shot overlap = rest;
  overlap.table.object.pos = overlap.table.object.last_good = point2(-40, -45);
  Shot far = rest;
  far.release = point2(0x1p25f, 0);
  Shot nan = rest;
  nan.press = point2(NAN, 0);
  Shot sliding = rest;
  sliding.table.cue.v = vec2(1, 0);
  // The last character's low bits lie past the last byte.
  std::string trailing = link;
  trailing.back() = trailing.back() == '4' ? '5' : '4';
  std::string flipped = link;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  struct Case {
    std::string link;
    const char* what;
  };
  const Case cases[] = {
      {"", "an empty link"},
      {"x" + link.substr(1), "not a shot link"},
      {"2" + link.substr(1), "a shot link of a later version (2)"},
      {link.substr(0, 20) + "." + link.substr(21),
       "a character that no shot link holds: '.'"},
      {link.substr(0, link.size() - 1), "cut short"},
      {trailing, "damaged: its check does not match"},
      {link.substr(0, link.size() - 4), "cut short"},
      {link.substr(0, 2), "cut short"},
      {link + "AAAA", "longer than a shot link"},
      {link + std::string(200, 'A'), "longer than a shot link"},
      {flipped, "damaged: its check does not match"},
      {made(off), "the object ball: its centre is not on the table"},
      {made(overlap), "the two balls overlap"},
      {made(far), "a drag beyond any screen"},
      {made(nan), "a number that is not one"},
      {made(sliding), "the cue ball: it moves without slowing"},
  };
  for (const Case& c : cases) {
    Shot out;
    std::string error;
    EXPECT_FALSE(decode_shot(c.link, GameRules(), out, error)) << c.link;
    EXPECT_EQ(error, c.what) << c.link;
  }
}

// The link's bytes changed by edit, with the check made to match them
// again: the 16-bit check is FNV-1a's 64 bits over the bytes before it,
// their four 16-bit quarters xored, low byte first.
template <typename Edit>
std::string Relinked(const std::string& link, Edit edit) {
  const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::vector<unsigned char> bytes;
  std::uint32_t group = 0;
  int held = 0;
  for (std::size_t i = 1; i < link.size(); ++i) {
    group = group << 6 | static_cast<std::uint32_t>(digits.find(link[i]));
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<unsigned char>(group >> held));
      group &= (1u << held) - 1;
    }
  }
  bytes.resize(bytes.size() - 2);
  edit(bytes);
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
  const unsigned check = (h ^ h >> 16 ^ h >> 32 ^ h >> 48) & 0xffff;
  bytes.push_back(static_cast<unsigned char>(check));
  bytes.push_back(static_cast<unsigned char>(check >> 8));
  std::string out = "1";
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t g = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (n > 1) g |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) g |= bytes[i + 2];
    for (std::size_t k = 0; k <= n; ++k) out += digits[g >> (18 - 6 * k) & 63];
  }
  return out;
}

TEST(ShotLink, AFlagsByteOfBitsNoLinkSetsIsDamage) {
  const Shot rest = RestingShot();
  const std::string link = encode_shot(rest);
  Shot out;
  std::string error;
  ASSERT_EQ(Relinked(link, [](std::vector<unsigned char>&) {}), link);
  // Bits 4 to 7 are no ball's: with the check right, the link is damaged.
  for (unsigned extra : {0x10u, 0x20u, 0x40u, 0x80u, 0xf0u}) {
    const std::string bad =
        Relinked(link, [extra](std::vector<unsigned char>& b) {
          b[0] = static_cast<unsigned char>(b[0] | extra);
        });
    EXPECT_FALSE(decode_shot(bad, GameRules(), out, error)) << extra;
    EXPECT_EQ(error, "damaged") << extra;
  }
  // A flag of the four that says more floats than the link holds.
  const std::string moving =
      Relinked(link, [](std::vector<unsigned char>& b) { b[0] |= 1; });
  EXPECT_FALSE(decode_shot(moving, GameRules(), out, error));
  EXPECT_EQ(error, "cut short");
}

}  // namespace
