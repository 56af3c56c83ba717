// SPDX-License-Identifier: MIT
// The shot link: a table and a drag carried to the bit, the record that
// plays it, and each fault a link can have.

#include "shot_link.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

TEST(ShotLink, EachFaultIsNamed) {
  Shot rest;
  rest.table.cue.pos = rest.table.cue.last_good = point2(-50, -50);
  rest.press = point2(250, 250);
  rest.release = point2(150, 250);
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

}  // namespace
