// SPDX-License-Identifier: MIT
#include "record.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "number_text.h"
#include "quote.h"

namespace {

// ---- Numbers ---------------------------------------------------------------

// A position's coordinate: a whole number where it is one (and not -0),
// else a hexadecimal float.
char* put_pixel(char* p, float f) {
  // Negative zero goes the hexadecimal way because put_signed would write it as plain 0. The limit
  // also keeps infinities from the integer cast, and a NaN fails the first comparison.
  if (f == std::floor(f) && std::fabs(f) <= kRecordPixelLimit &&
      !(f == 0.0f && std::signbit(f)))
    return put_signed(p, static_cast<std::int64_t>(f));
  return put_hex_float(p, f);
}

// ---- The table -------------------------------------------------------------

bool finite(const TableBall& b) {
  // Only the floats need the test; the stamps are integers.
  const float f[] = {b.pos.x(), b.pos.y(), b.last_good.x(), b.last_good.y(),
                     b.v.x(),   b.v.y(),   b.a.x(),         b.a.y()};
  for (float x : f)
    if (!std::isfinite(x)) return false;
  return true;
}

// Negative zero counts as zero too, since == does not tell them apart.
bool is_zero(const vec2& v) { return v.x() == 0.0f && v.y() == 0.0f; }

// What is wrong with one ball, or null.
const char* ball_fault(const TableBall& b, const TableRules& rules) {
  const float r = rules.radius();
  const bb2& box = rules.box();
  // Comes first because the comparisons below assume real numbers: a NaN speed, for one, would
  // pass the speed limit, as every > on it is false.
  if (!finite(b)) return "a number that is not one";
  if (!box.in(b.pos, r)) return "its centre is not on the table";
  if (!box.in(b.last_good, r))
    return "its last good position is not on the table";
  // The limit holds for each component, not for the length of the velocity.
  if (std::fabs(b.v.x()) > kRecordSpeedLimit ||
      std::fabs(b.v.y()) > kRecordSpeedLimit)
    return "it is faster than any shot";
  // Velocity and deceleration must be zero together or nonzero together.
  if (is_zero(b.v) != is_zero(b.a))
    return is_zero(b.v) ? "it rests but decelerates"
                        : "it moves without slowing";
  // A resting ball has no deceleration left to compare.
  if (is_zero(b.v)) return nullptr;
  // The game's deceleration against the velocity it was given.
  // Motion steps leave it as it was while the velocity shrinks, and a
  // velocity too short for its squared length gets one of a length off by
  // at most a third; no component may push along the velocity's.
  const float len = b.a.length();
  const float game = rules.deceleration();
  // A positive product means that both components have the same sign, so the ball would speed up
  // along that axis. The length test is negated so that a length that is not a number fails as
  // well.
  if (!(len >= game / 2 && len <= game * 2) || b.a.x() * b.v.x() > 0.0f ||
      b.a.y() * b.v.y() > 0.0f)
    return "its deceleration is not the game's";
  return nullptr;
}

// What is wrong with the table, or null; which names the ball at fault (0
// the cue ball, 1 the object ball or both).
const char* table_fault_of(const Table& t, const TableRules& rules,
                           int& which) {
  // Shared by all calls: a returned ball fault lasts until the next one is written here. The
  // longest text, 17 characters of prefix and 42 of fault, fits with its NUL; check this when
  // adding a longer message.
  static char text[96];
  const TableBall* balls[] = {&t.cue, &t.object};
  for (int i = 0; i < 2; ++i) {
    const char* fault = ball_fault(*balls[i], rules);
    if (fault == nullptr) continue;
    which = i;
    char* p = put_text(text, i == 0 ? "the cue ball: " : "the object ball: ");
    *put_text(p, fault) = '\0';
    return text;
  }
  // An overlap concerns both balls but is put down to the second, so the parser reports it on the
  // object ball's line.
  which = 1;
  // Measured between the last good positions. The distance must exceed two radii, so balls that
  // exactly touch count as overlapping.
  if (!((t.cue.last_good - t.object.last_good).length() >
        rules.radius() + rules.radius()))
    return "the two balls overlap";
  return nullptr;
}

// ---- Lines -----------------------------------------------------------------

// The fields of a line, apart by spaces or tabs.
struct Fields {
  // A ball line is the longest, with 16 fields: the name, four groups of a label and two numbers,
  // "stamps" and its two values.
  static constexpr int kMax = 16;
  // These point into the parsed text and own nothing, so the text must outlive the Fields.
  const char* begin[kMax];
  const char* end[kMax];
  int count = 0;  // kMax + 1: more than kMax

  // A run of separators counts as one, so no field is empty, and a blank line gives a count of 0.
  Fields(const char* p, const char* stop) {
    while (p != stop) {
      if (*p == ' ' || *p == '\t') {
        ++p;
        continue;
      }
      const char* q = p;
      while (q != stop && *q != ' ' && *q != '\t') ++q;
      if (count == kMax) {
        // No seventeenth field is stored. Callers compare count with an exact number before they
        // index, so the value 17 makes the line fail.
        count = kMax + 1;
        return;
      }
      begin[count] = p;
      end[count] = q;
      ++count;
      p = q;
    }
  }
  // A field past the count simply does not match, so callers may ask about it without checking
  // first. Comparing lengths keeps a mere prefix from matching.
  bool is(int i, const char* word) const {
    const std::size_t n = std::strlen(word);
    return i < count && static_cast<std::size_t>(end[i] - begin[i]) == n &&
           std::memcmp(begin[i], word, n) == 0;
  }
  // The field as a message quotes it: escaped, at most 40 bytes.
  std::string text(int i) const {
    // Unlike is, this needs i to be a stored field.
    return quote(begin[i], static_cast<std::size_t>(end[i] - begin[i]), 40);
  }
};

// The index is the button's number, both for reading and for writing: "left" is 0.
const char* const kButtons[] = {"left", "middle", "right"};

const char kBallSyntax[] = "at X Y good X Y v X Y a X Y stamps T0 T";

// Reads one text line by line, with the line number deciding what a line must be. The first
// failure fills the error and returns false all the way up. A Parser serves one text only, because
// parse does not reset last_ms_. The rules, record and error it refers to must outlive it.
class Parser {
 public:
  Parser(const TableRules& rules, Record& out, RecordError& error)
      : rules_(rules), out_(out), error_(error) {}

  // Returns false so that a caller can report and stop in one statement. The line reported is
  // whatever line_ holds at that moment.
  bool fail(std::string what) {
    error_.line = line_;
    error_.what = std::move(what);
    return false;
  }
  bool not_a_number(const Fields& f, int i) {
    return fail("'" + f.text(i) + "' is not a number");
  }

  bool parse(const std::string& text) {
    // Clears what the caller had in out. After a failure out keeps the part read so far, so only a
    // true result makes it a whole record.
    out_ = Record();
    // Checked before any line is read. record_size_fault sets the line to 0, as the fault belongs
    // to no single line.
    if (text.size() > kRecordSizeLimit) {
      record_size_fault(text.size(), error_);
      return false;
    }
    const char* p = text.data();
    const char* stop = p + text.size();
    line_ = 1;
    // A byte-order mark, which some editors put first, is no part of it.
    if (text.compare(0, 3, "\xef\xbb\xbf") == 0) p += 3;
    // A text of nothing but a byte-order mark is empty as well.
    if (p == stop) return fail("empty: not a record");
    stop_ = stop;
    for (; p != stop; ++line_) {
      rest_ = p;
      const char* eol =
          static_cast<const char*>(std::memchr(p, '\n', stop - p));
      const char* line_end = eol != nullptr ? eol : stop;
      // Tested before the missing line end, so a long tail without a newline is reported as too
      // long. A line of exactly the limit passes.
      if (static_cast<std::size_t>(line_end - p) > kRecordLineLimit)
        return fail("longer than any record line (more than " +
                    std::to_string(kRecordLineLimit) + " bytes)");
      // A last line without a newline is refused even when it would parse: "250 key 9" might be
      // the start of "250 key 97".
      if (eol == nullptr) {
        // The first line of something else is not a record either.
        if (line_ == 1 && !Fields(p, stop).is(0, "tumbrix-record"))
          return fail("not a record");
        return fail("cut short: the line has no end");
      }
      const char* last = eol;
      // Drops one carriage return, so lines ending in CR LF read the same. The test against p
      // keeps an empty line from looking at the byte before it.
      if (last != p && last[-1] == '\r') --last;
      if (!take(Fields(p, last))) return false;
      p = eol + 1;
    }
    if (!out_.has_end) return fail("cut short: no end line");
    return true;
  }

 private:
  bool take(const Fields& f) {
    if (out_.has_end) return fail("text after the end line");
    if (line_ == 1) return header(f);
    if (line_ == 2 || line_ == 3) return ball(f, line_ == 2);
    if (f.is(0, "end")) return end(f);
    return input(f);
  }

  bool header(const Fields& f) {
    std::uint64_t version = 0;
    // The count is tested first, so that begin[1] exists when it is read. Version 0 and numbers
    // above 1000000 are treated as no record at all.
    if (f.count != 2 || !f.is(0, "tumbrix-record") ||
        !parse_unsigned(f.begin[1], f.end[1], 1000000, version) || version < 1)
      return fail("not a record");
    // Earlier versions pass and are read by the same rules as the current one.
    if (version > static_cast<std::uint64_t>(kRecordVersion))
      return fail("version " + std::to_string(version) +
                  ", later than this game's (" +
                  std::to_string(kRecordVersion) + ")");
    return true;
  }

  bool ball(const Fields& f, bool cue) {
    const char* name = cue ? "cue" : "object";
    static const char* const labels[] = {"at", "good", "v", "a"};
    // The exact count makes the direct indexing below valid. Labels stand at fields 1, 4, 7 and
    // 10, each followed by two numbers.
    bool shape = f.count == 16 && f.is(0, name) && f.is(13, "stamps");
    for (int i = 0; i < 4 && shape; ++i) shape = f.is(1 + 3 * i, labels[i]);
    if (!shape)
      return fail(std::string("expected the ") +
                  (cue ? "cue ball" : "object ball") + ": " + name + " " +
                  kBallSyntax);
    float v[8];
    for (int i = 0; i < 8; ++i) {
      // Skips the labels: i = 5 gives 2 + 3 * 2 + 1 = 9, the y after "v".
      const int at = 2 + 3 * (i / 2) + i % 2;
      if (!parse_float(f.begin[at], f.end[at], v[i]))
        return not_a_number(f, at);
    }
    std::int32_t stamps[2];
    for (int i = 0; i < 2; ++i)
      if (!parse_i32(f.begin[14 + i], f.end[14 + i], stamps[i]))
        return not_a_number(f, 14 + i);
    TableBall& b = cue ? out_.table.cue : out_.table.object;
    b.pos = point2(v[0], v[1]);
    b.last_good = point2(v[2], v[3]);
    b.v = vec2(v[4], v[5]);
    b.a = vec2(v[6], v[7]);
    b.t0 = stamps[0];
    b.t = stamps[1];
    // The table is judged only once both balls are in, since the overlap test needs the pair.
    if (cue) return true;
    int which = 0;
    const char* fault = table_fault_of(out_.table, rules_, which);
    if (fault == nullptr) return true;
    // By now line_ is 3, so it is set back to 2 when the cue ball is at fault.
    line_ = 2 + which;
    return fail(fault);
  }

  bool time(const Fields& f, int i, std::uint32_t& ms) {
    if (!parse_u32(f.begin[i], f.end[i], ms))
      return fail("'" + f.text(i) + "' is not a time in milliseconds");
    // Equal times are allowed, as several inputs may share a millisecond. The end line goes
    // through here too, so it cannot precede the last input.
    if (ms < last_ms_)
      return fail("time goes back: " + std::to_string(ms) + " after " +
                  std::to_string(last_ms_));
    last_ms_ = ms;
    return true;
  }

  bool end(const Fields& f) {
    if (f.count != 3) return fail("expected the end: end MS DIGEST");
    if (!time(f, 1, out_.end_ms)) return false;
    const std::size_t n = static_cast<std::size_t>(f.end[2] - f.begin[2]);
    std::uint64_t d = 0;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned h;
      // Testing the length inside the loop stops a field of the wrong size at its first digit,
      // before anything is shifted out of d.
      if (n != 16 || !is_hex_digit(f.begin[2][i], h))
        return fail("'" + f.text(2) + "' is not a digest of 16 hex digits");
      // The first digit ends up in the top four bits, matching the order in which end_line writes
      // them.
      d = d << 4 | h;
    }
    if (n != 16)
      return fail("'" + f.text(2) + "' is not a digest of 16 hex digits");
    out_.end_digest = d;
    // Set only after both values are good; take and parse rely on it to know that the record is
    // complete.
    out_.has_end = true;
    return true;
  }

  bool position(const Fields& f, int i, point2& at) {
    float xy[2];
    for (int k = 0; k < 2; ++k) {
      // Takes both forms that put_pixel writes, whole numbers and hexadecimal floats.
      if (!parse_float(f.begin[i + k], f.end[i + k], xy[k]))
        return not_a_number(f, i + k);
      if (std::fabs(xy[k]) > kRecordPixelLimit)
        return fail("'" + f.text(i + k) + "' is beyond any screen");
    }
    at = point2(xy[0], xy[1]);
    return true;
  }

  bool input(const Fields& f) {
    static const char kSyntax[] =
        "expected an input (MS press|release BUTTON X Y, MS motion X Y, MS "
        "key CODE) or the end (end MS DIGEST)";
    RecordInput in;
    const bool button = f.is(1, "press") || f.is(1, "release");
    // Settles the number of fields for each kind before any is indexed: "250 press left 10 20" has
    // five, a motion four, a key three.
    if (!((button && f.count == 5) || (f.is(1, "motion") && f.count == 4) ||
          (f.is(1, "key") && f.count == 3)))
      return fail(kSyntax);
    if (!time(f, 0, in.ms)) return false;
    if (button) {
      in.kind = f.is(1, "press") ? InputKind::press : InputKind::release;
      std::uint64_t number = 0;
      in.button = -1;
      // Names are tried before numbers, so "left" and "0" both give button 0. The -1 set above
      // marks that no name matched.
      for (int b = 0; b < 3; ++b)
        if (f.is(2, kButtons[b])) in.button = b;
      if (in.button < 0) {
        if (!parse_unsigned(f.begin[2], f.end[2], 31, number))
          return fail("'" + f.text(2) + "' is not a button");
        in.button = static_cast<int>(number);
      }
      if (!position(f, 3, in.at)) return false;
    } else if (f.is(1, "motion")) {
      in.kind = InputKind::motion;
      if (!position(f, 2, in.at)) return false;
    } else {
      in.kind = InputKind::key;
      std::uint64_t code = 0;
      if (!parse_unsigned(f.begin[2], f.end[2], 255, code))
        return fail("'" + f.text(2) + "' is not a key's character code");
      // Written as a code, q is 113, so a line such as "250 key 113" is refused.
      if (code == 'q') return fail("the key q, which ends a game, as an input");
      in.key = static_cast<unsigned char>(code);
    }
    if (out_.inputs.capacity() == 0) {
      // Room for the inputs once, at the first: one a line left, but no
      // more than one for every 16 bytes (a short motion line, 123 motion 4
      // 56), so that a text of empty lines takes less than twice its size.
      const std::size_t lines =
          static_cast<std::size_t>(std::count(rest_, stop_, '\n'));
      // With 1600 bytes left, at most 101 places are reserved. Shorter lines can need more, and
      // push_back then grows the vector as usual.
      out_.inputs.reserve(
          std::min(lines, static_cast<std::size_t>(stop_ - rest_) / 16 + 1));
    }
    out_.inputs.push_back(in);
    return true;
  }

  const TableRules& rules_;
  Record& out_;
  RecordError& error_;
  int line_ = 0;
  // The line being read and the text's end.
  const char* rest_ = nullptr;
  const char* stop_ = nullptr;
  // The latest time read, starting at 0, so the first input may have any time.
  std::uint32_t last_ms_ = 0;
};

}  // namespace

// ---- Public ----------------------------------------------------------------

const char* table_fault(const Table& table, const TableRules& rules) {
  // Required by table_fault_of but dropped here, because the message already names the ball.
  int which = 0;
  return table_fault_of(table, rules, which);
}

// The order of the values is part of the result: changing it, or adding a field, gives other
// digests than those in existing records. Floats go in by their bits, so 0 and -0 hash
// differently.
std::uint64_t digest(const Table& table) {
  Fnv h;
  for (const TableBall* b : {&table.cue, &table.object}) {
    h.add(b->pos.x());
    h.add(b->pos.y());
    h.add(b->last_good.x());
    h.add(b->last_good.y());
    h.add(b->v.x());
    h.add(b->v.y());
    h.add(b->a.x());
    h.add(b->a.y());
    // The cast picks the integer overload; a plain int32 would be ambiguous between add(float) and
    // add(std::uint32_t).
    h.add(static_cast<std::uint32_t>(b->t0));
    h.add(static_cast<std::uint32_t>(b->t));
  }
  return h.value();
}

RecordLine header_line() {
  RecordLine line;
  char* p = put_text(line.text, "tumbrix-record ");
  p = put_unsigned(p, kRecordVersion);
  *p++ = '\n';
  *p = '\0';
  // The size includes the newline but not the NUL.
  line.size = static_cast<std::size_t>(p - line.text);
  return line;
}

RecordLine ball_line(const TableBall& b, bool cue) {
  RecordLine line;
  char* p = put_text(line.text, cue ? "cue at " : "object at ");
  // The same order as the array that the parser's ball fills, so the two must change together.
  const float v[8] = {b.pos.x(), b.pos.y(), b.last_good.x(), b.last_good.y(),
                      b.v.x(),   b.v.y(),   b.a.x(),         b.a.y()};
  static const char* const labels[] = {" good ", " v ", " a ", " stamps "};
  for (int i = 0; i < 8; ++i) {
    p = put_hex_float(p, v[i]);
    *p++ = ' ';
    // After each second number, the label overwrites the space just written: "cue at X Y " becomes
    // "cue at X Y good ". The last label, " stamps ", leads on to the two integers.
    if (i % 2 == 1) p = put_text(p - 1, labels[i / 2]);
  }
  p = put_signed(p, b.t0);
  *p++ = ' ';
  p = put_signed(p, b.t);
  *p++ = '\n';
  *p = '\0';
  line.size = static_cast<std::size_t>(p - line.text);
  return line;
}

RecordLine input_line(const RecordInput& in) {
  RecordLine line;
  char* p = put_unsigned(line.text, in.ms);
  switch (in.kind) {
    case InputKind::press:
    case InputKind::release:
      p = put_text(p, in.kind == InputKind::press ? " press " : " release ");
      // Buttons 0 to 2 are written by name and others by number, which the parser's input accepts
      // up to 31.
      if (in.button >= 0 && in.button < 3)
        p = put_text(p, kButtons[in.button]);
      else
        p = put_signed(p, in.button);
      break;
    case InputKind::motion:
      p = put_text(p, " motion");
      break;
    case InputKind::key:
      p = put_text(p, " key ");
      p = put_unsigned(p, in.key);
      break;
  }
  // Only a key has no position.
  if (in.kind != InputKind::key) {
    *p++ = ' ';
    p = put_pixel(p, in.at.x());
    *p++ = ' ';
    p = put_pixel(p, in.at.y());
  }
  *p++ = '\n';
  *p = '\0';
  line.size = static_cast<std::size_t>(p - line.text);
  return line;
}

RecordLine end_line(std::uint32_t ms, std::uint64_t d) {
  RecordLine line;
  char* p = put_text(line.text, "end ");
  p = put_unsigned(p, ms);
  *p++ = ' ';
  // Leading zeros are kept, because the parser insists on 16 digits. i = 15 takes the top four
  // bits first.
  for (int i = 15; i >= 0; --i) *p++ = "0123456789abcdef"[d >> 4 * i & 0xf];
  *p++ = '\n';
  *p = '\0';
  line.size = static_cast<std::size_t>(p - line.text);
  return line;
}

std::string format_record(const Record& record) {
  std::string text;
  const auto add = [&text](const RecordLine& line) {
    text.append(line.text, line.size);
  };
  // The lines follow the order that the parser's take demands: header, cue ball, object ball,
  // inputs, end.
  add(header_line());
  add(ball_line(record.table.cue, true));
  add(ball_line(record.table.object, false));
  for (const RecordInput& in : record.inputs) add(input_line(in));
  // A record without its end still formats, but parse_record refuses such text as cut short.
  if (record.has_end) add(end_line(record.end_ms, record.end_digest));
  return text;
}

bool parse_record(const std::string& text, const TableRules& rules, Record& out,
                  RecordError& error) {
  // A new Parser each time starts the clock check afresh at 0.
  return Parser(rules, out, error).parse(text);
}

void record_size_fault(std::uint64_t size, RecordError& error) {
  error.line = 0;
  error.what = "larger than any record (" + std::to_string(size) +
               " bytes, at most " + std::to_string(kRecordSizeLimit) + ")";
}

std::string record_message(const std::string& file, const RecordError& e) {
  // Only the file's name is escaped here: the parser's messages already quote the fields they
  // show.
  std::string text = "tumbrix: " + quote(file) + ": ";
  if (e.line > 0) text += "line " + std::to_string(e.line) + ": ";
  return text + e.what;
}
