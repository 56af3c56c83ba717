// SPDX-License-Identifier: MIT
// The record's text: the format both ways, the faults the parser names by
// line, and the digest.

#include "record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "table_test.h"

namespace {

// Builds the record whose written form is kSomeRecord, so the two must change together. Its inputs
// run in order of time, 5, 5, 9, 9 and 4000000000 ms, because the parser refuses a time that goes
// back but takes an equal one.
Record SomeRecord() {
  Record r;
  r.table = MovingTable();
  RecordInput press;
  press.ms = 5;
  press.kind = InputKind::press;
  press.at = point2(250.0f, 125.5f);
  RecordInput motion = press;
  motion.kind = InputKind::motion;
  // Both coordinates are chosen to be lost easily: the sign of -0 vanishes in a plain comparison,
  // and 1e-3f has no short decimal form that is exact, so it goes into the text as 0x1.0624dep-10.
  motion.at = point2(-0.0f, 1e-3f);
  RecordInput release = press;
  release.ms = 9;
  release.kind = InputKind::release;
  release.at = point2(-300.0f, 16777216.0f);
  RecordInput other = release;
  other.kind = InputKind::press;
  // A button with no name in the text, so it is written as the number 4 where the earlier inputs
  // say left.
  other.button = 4;
  RecordInput key;
  // Above 2147483647, so a time kept or read as a signed 32-bit number would not come back as
  // written.
  key.ms = 4000000000u;
  key.kind = InputKind::key;
  key.key = 'Q';
  r.inputs = {press, motion, release, other, key};
  r.has_end = true;
  r.end_ms = 4000000001u;
  // A made-up value, not the digest of r.table. Parsing takes the digest from the end line as it
  // stands, and its leading 0 shows that the 16 digits are kept in full.
  r.end_digest = 0x0123456789abcdefull;
  return r;
}

// Adjacent literals join, so each ball is one line of the text though it takes two here. That
// makes nine lines: the header, the cue ball on 2, the object ball on 3, the inputs on 4 to 8 and
// the end on 9. WithLine and the line numbers expected of the faults count on this layout.
const char kSomeRecord[] =
    "tumbrix-record 1\n"
    "cue at -0x1.92p+5 0x1.4p+5 good -0x1.94p+5 0x1.41p+5 v 0x1.333334p-2 "
    "-0x1.99999ap-4 a -0x1.8de818p-13 0x1.094564p-14 stamps -120 0\n"
    "object at 0x1.8p+3 -0x1.cp+2 good 0x1.8p+3 -0x1.cp+2 v -0x0p+0 "
    "0x1.99999ap-5 a 0x0p+0 -0x1.a36e2ep-13 stamps -7 0\n"
    "5 press left 250 0x1.f6p+6\n"
    "5 motion -0x0p+0 0x1.0624dep-10\n"
    "9 release left -300 16777216\n"
    "9 press 4 -300 16777216\n"
    "4000000000 key 81\n"
    "end 4000000001 0123456789abcdef\n";

TEST(RecordText, IsWrittenAsTheFormatSaysAndReadBackToTheBit) {
  const Record r = SomeRecord();
  // Checked first, so that a table the rules refuse shows up here with its fault and not as a
  // parse that fails below. The streamed message is evaluated only when the check fails, when the
  // pointer is not null.
  ASSERT_EQ(table_fault(r.table, GameRules()), nullptr)
      << table_fault(r.table, GameRules());
  const std::string text = format_record(r);
  EXPECT_EQ(text, kSomeRecord);
  Record back;
  RecordError error;
  ASSERT_TRUE(parse_record(text, GameRules(), back, error))
      << error.line << error.what;
  // Writing the parsed record again compares the whole of it at once; the checks after it name
  // single fields, so a failure tells which one went wrong.
  EXPECT_EQ(format_record(back), text);
  EXPECT_EQ(digest(back.table), digest(r.table));
  ASSERT_EQ(back.inputs.size(), r.inputs.size());
  // Compared as bits because -0.0f == 0.0f holds, and a comparison of floats would pass with the
  // sign lost.
  EXPECT_EQ(Bits(back.inputs[1].at.x()), 0x80000000u) << "-0 stays -0";
  EXPECT_EQ(back.inputs[3].button, 4);
  EXPECT_EQ(back.inputs[4].key, 'Q');
  EXPECT_TRUE(back.has_end);
  EXPECT_EQ(back.end_ms, 4000000001u);
  EXPECT_EQ(back.end_digest, 0x0123456789abcdefull);
  // A carriage return before each newline reads the same.
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // Parses into the record that still holds the first result. The inputs must be replaced, not
  // added to, or the text formatted from it would list them twice.
  ASSERT_TRUE(parse_record(crlf, GameRules(), back, error))
      << error.line << error.what;
  EXPECT_EQ(format_record(back), text);
}

// The record text with line n (from 1) replaced by `line` (no newline).
std::string WithLine(int n, const std::string& line) {
  std::string text = kSomeRecord, out;
  int at = 1;
  std::size_t p = 0;
  while (p < text.size()) {
    // Relies on kSomeRecord ending in a newline: without one, find would give npos, eol + 1 would
    // wrap to 0 and the loop would start over without end. A number n outside 1 to 9 gives the
    // text back unchanged.
    const std::size_t eol = text.find('\n', p);
    out += at == n ? line : text.substr(p, eol - p);
    out += '\n';
    p = eol + 1;
    ++at;
  }
  return out;
}

// The cue ball's line of the record text (its line 2).
const std::string kCue =
    "cue at -0x1.92p+5 0x1.4p+5 good -0x1.94p+5 0x1.41p+5 v 0x1.333334p-2 "
    "-0x1.99999ap-4 a -0x1.8de818p-13 0x1.094564p-14 stamps -120 0";

// The record text with the cue ball's line changed: from replaced by to.
std::string CueWith(const std::string& from, const std::string& to) {
  std::string line = kCue;
  // Only the first match is replaced, so a caller adds the keyword before a number where needed,
  // as in "good -0x1.94p+5". If from does not occur in the line, find gives npos and replace
  // throws std::out_of_range, so a change to kCue that misses a case here cannot pass unseen.
  line.replace(line.find(from), from.size(), to);
  return WithLine(2, line);
}

TEST(RecordText, EachFaultIsNamedWithItsLine) {
  const std::string good = kSomeRecord;
  struct Case {
    std::string text;
    int line;
    const char* what;
  };
  const Case cases[] = {
      {"", 1, "empty: not a record"},
      {"hello\n", 1, "not a record"},
      {"GIF89a", 1, "not a record"},
      {"tumbrix-record 1", 1, "cut short: the line has no end"},
      {"tumbrix-record\n", 1, "not a record"},
      {"tumbrix-record 0\n", 1, "not a record"},
      {"tumbrix-record 1 2\n", 1, "not a record"},
      {"tumbrix-record 2\n", 1, "version 2, later than this game's (1)"},
      {"tumbrix-record 1\n", 2, "cut short: no end line"},
      {good.substr(0, good.size() - 1), 9, "cut short: the line has no end"},
      {good.substr(0, good.find("end")), 9, "cut short: no end line"},
      {good.substr(0, good.find("9 release") + 4), 6,
       "cut short: the line has no end"},
      {good + "1 motion 2 3\n", 10, "text after the end line"},
      {WithLine(2, "ball at 1 2"), 2,
       "expected the cue ball: cue at X Y good X Y v X Y a X Y stamps T0 T"},
      {WithLine(3, kCue), 3,
       "expected the object ball: object at X Y good X Y v X Y a X Y stamps "
       "T0 T"},
      {CueWith("0x1.4p+5", "0x1.4q+5"), 2, "'0x1.4q+5' is not a number"},
      {CueWith("0x1.4p+5", "40.0"), 2, "'40.0' is not a number"},
      {CueWith("0x1.4p+5", "0x1.00000001p+5"), 2,
       "'0x1.00000001p+5' is not a number"},
      {CueWith("0x1.4p+5", "inf"), 2, "'inf' is not a number"},
      {CueWith("stamps -120", "stamps -2147483649"), 2,
       "'-2147483649' is not a number"},
      {CueWith("-0x1.92p+5 0x1.4p+5", "-0x1.68p+6 0x1.4p+5"), 2,
       "the cue ball: its centre is not on the table"},
      {CueWith("good -0x1.94p+5", "good -0x1.68p+6"), 2,
       "the cue ball: its last good position is not on the table"},
      {CueWith("v 0x1.333334p-2", "v 0x1p+19"), 2,
       "the cue ball: it is faster than any shot"},
      {CueWith("a -0x1.8de818p-13 0x1.094564p-14", "a 0x0p+0 0x0p+0"), 2,
       "the cue ball: it moves without slowing"},
      {CueWith("a -0x1.8de818p-13", "a 0x1.8de818p-13"), 2,
       "the cue ball: its deceleration is not the game's"},
      {CueWith("a -0x1.8de818p-13 0x1.094564p-14", "a -0x1p-10 0x0p+0"), 2,
       "the cue ball: its deceleration is not the game's"},
      {WithLine(3,
                "object at 0x1.8p+3 -0x1.cp+2 good 0x1.8p+3 -0x1.cp+2 v "
                "0x0p+0 0x0p+0 a 0x0p+0 -0x1p-12 stamps -7 0"),
       3, "the object ball: it rests but decelerates"},
      {WithLine(3,
                "object at -0x1.92p+5 0x1.4p+5 good -0x1.94p+5 0x1.3p+5 v "
                "0x0p+0 0x0p+0 a 0x0p+0 0x0p+0 stamps 0 0"),
       3, "the two balls overlap"},
      {WithLine(5, "4 motion 0 0"), 5, "time goes back: 4 after 5"},
      {WithLine(9, "end 8 0123456789abcdef"), 9,
       "time goes back: 8 after 4000000000"},
      {WithLine(4, "5 press left 250"), 4,
       "expected an input (MS press|release BUTTON X Y, MS motion X Y, MS key "
       "CODE) or the end (end MS DIGEST)"},
      {WithLine(4, ""), 4,
       "expected an input (MS press|release BUTTON X Y, MS motion X Y, MS key "
       "CODE) or the end (end MS DIGEST)"},
      {WithLine(4, "5 press left 250 1 2"), 4,
       "expected an input (MS press|release BUTTON X Y, MS motion X Y, MS key "
       "CODE) or the end (end MS DIGEST)"},
      {WithLine(4, "-5 press left 250 1"), 4,
       "'-5' is not a time in milliseconds"},
      {WithLine(4, "4294967296 press left 250 1"), 4,
       "'4294967296' is not a time in milliseconds"},
      {WithLine(4, "5 press thumb 250 1"), 4, "'thumb' is not a button"},
      {WithLine(4, "5 press 32 250 1"), 4, "'32' is not a button"},
      {WithLine(4, "5 motion 1 0x1p+25"), 4, "'0x1p+25' is beyond any screen"},
      {WithLine(4, "5 motion 1 nan"), 4, "'nan' is not a number"},
      {WithLine(8, "4000000000 key 256"), 8,
       "'256' is not a key's character code"},
      {WithLine(8, "4000000000 key 113"), 8,
       "the key q, which ends a game, as an input"},
      {WithLine(9, "end 4000000001 0123456789abcde"), 9,
       "'0123456789abcde' is not a digest of 16 hex digits"},
      {WithLine(9, "end 4000000001 0123456789abcdeg"), 9,
       "'0123456789abcdeg' is not a digest of 16 hex digits"},
      {WithLine(9, "end 4000000001"), 9, "expected the end: end MS DIGEST"},
  };
  for (const Case& c : cases) {
    Record r;
    RecordError error;
    EXPECT_FALSE(parse_record(c.text, GameRules(), r, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.what << "\n" << c.text;
    EXPECT_EQ(error.what, c.what) << c.text;
  }
  RecordError e;
  e.line = 3;
  e.what = "the two balls overlap";
  EXPECT_EQ(record_message("game.rec", e),
            "tumbrix: game.rec: line 3: the two balls overlap");
}

TEST(Digest, IsPinnedAndTellsEveryFieldApart) {
  const Table t = MovingTable();
  // Fixes the digest of a default table to a constant, so a change to how digests are computed
  // fails here even if it still tells tables apart. On failure the new value is printed in hex.
  EXPECT_EQ(digest(Table()), 0xf14b84b8290b8965ull)
      << std::hex << digest(Table());
  const std::uint64_t d = digest(t);
  // One copy for each of the six fields of the two balls: centre, last good position, velocity,
  // acceleration and the two stamps. Each copy below differs from t in one field only, and its
  // index is what a failure prints.
  std::vector<Table> changed(12, t);
  // Moves y by a single float step towards zero, the smallest change there is, so a digest taken
  // over rounded values would miss it.
  changed[0].cue.pos =
      point2(t.cue.pos.x(), std::nextafter(t.cue.pos.y(), 0.0f));
  changed[1].cue.last_good = point2(-t.cue.last_good.x(), t.cue.last_good.y());
  changed[2].cue.v = vec2(t.cue.v.x(), -t.cue.v.y());
  changed[3].cue.a = vec2(0.0f, t.cue.a.y());
  changed[4].cue.t0 += 1;
  changed[5].cue.t += 1;
  // Swaps x and y, (12, -7) to (-7, 12). A digest that merely summed its parts without regard to
  // order would not notice.
  changed[6].object.pos = point2(t.object.pos.y(), t.object.pos.x());
  changed[7].object.last_good = point2(0, 0);
  changed[8].object.v = vec2(0.0f, t.object.v.y());  // -0 to +0
  changed[9].object.a = vec2(-0.0f, t.object.a.y());
  changed[10].object.t0 -= 1;
  // Sets only the top bit of a stamp that was 0, which is lost if the digest takes in fewer than
  // the stamp's 32 bits.
  changed[11].object.t = 1 << 31;
  for (std::size_t i = 0; i < changed.size(); ++i)
    EXPECT_NE(digest(changed[i]), d) << "field " << i;
}

// A table the game holds at each of its bounds, and not a float past one.
TEST(TableFault, HoldsEachBoundExactly) {
  const TableRules rules = GameRules();
  const float d = rules.deceleration();
  // Only a direction for std::nextafter: up steps to the next greater float and -up to the next
  // lesser one.
  const float up = INFINITY;
  // The cue ball rolling right, the object ball at rest at the centre.
  const auto rolling = [&](vec2 v, vec2 a) {
    Table t;
    t.cue.pos = t.cue.last_good = point2(-50, -50);
    t.cue.v = v;
    t.cue.a = a;
    t.object.pos = t.object.last_good = point2(0, 0);
    return t;
  };
  const float fast = kRecordSpeedLimit;
  struct Case {
    const char* name;
    Table table;
    const char* fault;  // null: the game holds it
  };
  Table touching = rolling(vec2(0, 0), vec2(0, 0));
  // The object ball is at the origin, so the distance is exactly 20, two radii, and that already
  // counts as overlapping. The table called apart moves the cue ball one float further left and is
  // accepted.
  touching.cue.pos = touching.cue.last_good = point2(-20, 0);
  Table apart = touching;
  apart.cue.pos = apart.cue.last_good = point2(std::nextafter(-20.0f, -up), 0);
  // A ball that moves may slow at anything from d / 2 to 2 * d, both ends included, and its speed
  // may equal the limit. The acceleration must not push along the velocity on either axis: with
  // velocity (1, 1e-3) a y part of 1e-30 is refused, while with velocity (0, 1) the same amount in
  // x is sideways and is held.
  const Case cases[] = {
      {"the fastest", rolling(vec2(fast, 0), vec2(-d, 0)), nullptr},
      {"past the fastest",
       rolling(vec2(std::nextafter(fast, up), 0), vec2(-d, 0)),
       "the cue ball: it is faster than any shot"},
      {"down at the fastest", rolling(vec2(0, -fast), vec2(0, d)), nullptr},
      {"the most deceleration", rolling(vec2(1, 0), vec2(-2 * d, 0)), nullptr},
      {"past the most",
       rolling(vec2(1, 0), vec2(std::nextafter(-2 * d, -up), 0)),
       "the cue ball: its deceleration is not the game's"},
      {"the least deceleration", rolling(vec2(1, 0), vec2(-d / 2, 0)), nullptr},
      {"below the least",
       rolling(vec2(1, 0), vec2(std::nextafter(-d / 2, 0.0f), 0)),
       "the cue ball: its deceleration is not the game's"},
      {"a push sideways while rolling straight up",
       rolling(vec2(0, 1), vec2(1e-30f, -d)), nullptr},
      {"a push a hair along the velocity",
       rolling(vec2(1, 1e-3f), vec2(-d, 1e-30f)),
       "the cue ball: its deceleration is not the game's"},
      {"a velocity that is not a number", rolling(vec2(NAN, 0), vec2(-d, 0)),
       "the cue ball: a number that is not one"},
      {"a centre that is not a number",
       [&] {
         // Built by a lambda called on the spot, since rolling sets only the cue ball's motion.
         // Just the centre becomes infinite; infinity is refused in the same words as NaN.
         Table t = rolling(vec2(0, 0), vec2(0, 0));
         t.object.pos = point2(0, INFINITY);
         return t;
       }(),
       "the object ball: a number that is not one"},
      {"last good positions two radii apart", touching,
       "the two balls overlap"},
      {"a float further", apart, nullptr},
  };
  for (const Case& c : cases) {
    const char* fault = table_fault(c.table, rules);
    // The null case is kept apart so that an unexpected fault is printed by its text. EXPECT_STREQ
    // compares the characters, not the pointers, and fails if fault is null.
    if (c.fault == nullptr)
      EXPECT_EQ(fault, nullptr) << c.name << ": " << fault;
    else
      EXPECT_STREQ(fault, c.fault) << c.name;
  }
}

TEST(RecordText, ABallLineWithAFieldMoreIsRefused) {
  // The cue ball's line has 16 words. A parser that stopped reading after the sixteenth would
  // accept both of these, with 17 and with 20.
  for (const std::string& more : {kCue + " 0", kCue + " 0 1 2 3"}) {
    Record r;
    RecordError error;
    EXPECT_FALSE(parse_record(WithLine(2, more), GameRules(), r, error));
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(error.what,
              "expected the cue ball: cue at X Y good X Y v X Y a X Y stamps "
              "T0 T");
  }
}

// More faults by their lines: each a mend of the parser would miss.
TEST(RecordText, EachLineIsReadWhole) {
  const std::string expected_cue =
      "expected the cue ball: cue at X Y good X Y v X Y a X Y stamps T0 T";
  const std::string expected_input =
      "expected an input (MS press|release BUTTON X Y, MS motion X Y, MS key "
      "CODE) or the end (end MS DIGEST)";
  struct Case {
    std::string text;
    int line;
    std::string what;
  };
  // Version numbers are read up to 1000000; one more and the line is no header at all. The
  // keywords inside a ball's line are changed one at a time, as their numbers alone would still
  // parse. A fraction has to be in hex, so 0.5 is refused where 0x1p-1 would be the same value.
  const Case cases[] = {
      {"tumbrix-record 1000000\n", 1,
       "version 1000000, later than this game's (1)"},
      {"tumbrix-record 1000001\n", 1, "not a record"},
      {CueWith("cue at", "cue on"), 2, expected_cue},
      {CueWith(" good ", " fine "), 2, expected_cue},
      {CueWith(" a -0x1.8", " b -0x1.8"), 2, expected_cue},
      {CueWith("stamps -120 0", "stamps -120 x"), 2, "'x' is not a number"},
      {WithLine(4, "5 motion 250"), 4, expected_input},
      {WithLine(4, "5 press left 250"), 4, expected_input},
      {WithLine(4, "5 press left 250 0.5"), 4, "'0.5' is not a number"},
      {WithLine(4, "5 release 3 1e3 2"), 4, "'1e3' is not a number"},
  };
  for (const Case& c : cases) {
    Record r;
    RecordError error;
    EXPECT_FALSE(parse_record(c.text, GameRules(), r, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.what, c.what) << c.text;
  }
  // The object ball is judged once its line is read, not against the
  // origin before: a cue ball at rest by the table's centre is no fault.
  Record r;
  RecordError error;
  const std::string text =
      "tumbrix-record 1\n"
      "cue at 0x1.4p+2 0x1.4p+2 good 0x1.4p+2 0x1.4p+2 v 0x0p+0 0x0p+0 a "
      "0x0p+0 0x0p+0 stamps 0 0\n"
      "object at 0x1.9p+5 0x1.9p+5 good 0x1.9p+5 0x1.9p+5 v 0x0p+0 0x0p+0 a "
      "0x0p+0 0x0p+0 stamps 0 0\n"
      "end 0 0123456789abcdef\n";
  EXPECT_TRUE(parse_record(text, GameRules(), r, error))
      << error.line << ": " << error.what;
}

TEST(RecordText, EveryLineEndsInANulAfterItsNewline) {
  RecordInput key;
  key.ms = 12;
  key.kind = InputKind::key;
  key.key = 'x';
  RecordInput press;
  press.kind = InputKind::press;
  press.button = 2;
  press.at = point2(3, 4);
  // The flag given to ball_line selects the word cue. The press leaves its time at the default,
  // which is written as 0, and the digest 0xabc is filled with zeros to 16 digits.
  const RecordLine lines[] = {header_line(), ball_line(TableBall(), true),
                              input_line(key), input_line(press),
                              end_line(7, 0xabc)};
  const char* const want[] = {
      "tumbrix-record 1\n",
      "cue at 0x0p+0 0x0p+0 good 0x0p+0 0x0p+0 v 0x0p+0 0x0p+0 a 0x0p+0 "
      "0x0p+0 stamps 0 0\n",
      "12 key 120\n", "0 press right 3 4\n", "end 7 0000000000000abc\n"};
  // The count must match both arrays. Building the string from size shows that size takes in the
  // newline but not the NUL, which the second check finds just after it.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::string(lines[i].text, lines[i].size), want[i]);
    EXPECT_EQ(lines[i].text[lines[i].size], '\0') << want[i];
  }
}

}  // namespace
