// SPDX-License-Identifier: MIT
#include "record.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "game.h"
#include "quote.h"

namespace {

// ---- Numbers ---------------------------------------------------------------

std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

bool is_hex_digit(char c, unsigned& value) {
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
    return true;
  }
  if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a' + 10);
    return true;
  }
  if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A' + 10);
    return true;
  }
  return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads [p, end) as a decimal number of at most limit, no sign.
bool parse_unsigned(const char* p, const char* end, std::uint64_t limit,
                    std::uint64_t& out) {
  if (p == end) return false;
  std::uint64_t v = 0;
  for (; p != end; ++p) {
    if (!is_digit(*p)) return false;
    v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    if (v > limit) return false;
  }
  out = v;
  return true;
}

bool parse_u32(const char* p, const char* end, std::uint32_t& out) {
  std::uint64_t v;
  if (!parse_unsigned(p, end, 0xffffffffu, v)) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool parse_i32(const char* p, const char* end, std::int32_t& out) {
  const bool negative = p != end && *p == '-';
  std::uint64_t v;
  if (!parse_unsigned(p + (negative ? 1 : 0), end,
                      negative ? 0x80000000u : 0x7fffffffu, v))
    return false;
  out = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(v)
                                           : static_cast<std::int64_t>(v));
  return true;
}

// Reads a hexadecimal float, [-]0xH[.H]p[+-]D, that a float holds exactly.
bool parse_hex_float(const char* p, const char* end, float& out) {
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  if (end - p < 2 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) return false;
  p += 2;
  std::uint64_t mant = 0;
  long exp2 = 0;
  bool digits = false, point = false;
  for (; p != end && *p != 'p' && *p != 'P'; ++p) {
    unsigned d;
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (!is_hex_digit(*p, d)) return false;
    digits = true;
    if (mant >> 56 != 0) {
      // No more room: only zeros may follow, which change nothing but the
      // scale of a whole part.
      if (d != 0) return false;
      if (!point) exp2 += 4;
      continue;
    }
    mant = mant << 4 | d;
    if (point) exp2 -= 4;
  }
  if (!digits || p == end) return false;
  ++p;  // the 'p'
  bool exp_negative = false;
  if (p != end && (*p == '+' || *p == '-')) exp_negative = *p++ == '-';
  std::uint64_t e;
  if (!parse_unsigned(p, end, 100000, e)) return false;
  exp2 += exp_negative ? -static_cast<long>(e) : static_cast<long>(e);
  if (mant == 0) {
    out = negative ? -0.0f : 0.0f;
    return true;
  }
  while ((mant & 1) == 0) {
    mant >>= 1;
    ++exp2;
  }
  int width = 0;
  for (std::uint64_t m = mant; m != 0; m >>= 1) ++width;
  // Exact in a float: 24 significant bits at most, the lowest at 2^-149 or
  // above, the highest at 2^127 or below.
  if (width > 24 || exp2 < -149 || exp2 + width - 1 > 127) return false;
  const float f = std::ldexp(static_cast<float>(mant), static_cast<int>(exp2));
  out = negative ? -f : f;
  return true;
}

// Writes the decimal digits of v at p; returns the end.
char* put_unsigned(char* p, std::uint64_t v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

char* put_signed(char* p, std::int64_t v) {
  if (v < 0) {
    *p++ = '-';
    return put_unsigned(p, static_cast<std::uint64_t>(-v));
  }
  return put_unsigned(p, static_cast<std::uint64_t>(v));
}

char* put_text(char* p, const char* text) {
  while (*text != '\0') *p++ = *text++;
  return p;
}

char* put_hex_float(char* p, float f) { return p + format_hex_float(f, p); }

// A position's coordinate: a whole number where it is one (and not -0),
// else a hexadecimal float.
char* put_pixel(char* p, float f) {
  if (f == std::floor(f) && std::fabs(f) <= kRecordPixelLimit &&
      !(f == 0.0f && std::signbit(f)))
    return put_signed(p, static_cast<std::int64_t>(f));
  return put_hex_float(p, f);
}

// ---- The digest ------------------------------------------------------------

class Fnv {
 public:
  void add_byte(unsigned char b) { hash_ = (hash_ ^ b) * 0x100000001b3ull; }
  void add(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      add_byte(static_cast<unsigned char>(v >> 8 * i));
  }
  void add(float f) { add(bits_of(f)); }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// ---- The table -------------------------------------------------------------

bool finite(const TableBall& b) {
  const float f[] = {b.pos.x(), b.pos.y(), b.last_good.x(), b.last_good.y(),
                     b.v.x(),   b.v.y(),   b.a.x(),         b.a.y()};
  for (float x : f)
    if (!std::isfinite(x)) return false;
  return true;
}

bool is_zero(const vec2& v) { return v.x() == 0.0f && v.y() == 0.0f; }

// What is wrong with one ball, or null.
const char* ball_fault(const TableBall& b) {
  const float r = ball.radius();
  if (!finite(b)) return "a number that is not one";
  if (!bb.in(b.pos, r)) return "its centre is not on the table";
  if (!bb.in(b.last_good, r))
    return "its last good position is not on the table";
  if (std::fabs(b.v.x()) > kRecordSpeedLimit ||
      std::fabs(b.v.y()) > kRecordSpeedLimit)
    return "it is faster than any shot";
  if (is_zero(b.v) != is_zero(b.a))
    return is_zero(b.v) ? "it rests but decelerates"
                        : "it moves without slowing";
  if (is_zero(b.v)) return nullptr;
  // The game's deceleration: 0.0002 against the velocity it was given.
  // Motion steps leave it as it was while the velocity shrinks, and a
  // velocity too short for its squared length gets one of a length off by
  // at most a third; no component may push along the velocity's.
  const float len = b.a.length();
  const float game = static_cast<float>(-acc_f);
  if (!(len >= game / 2 && len <= game * 2) || b.a.x() * b.v.x() > 0.0f ||
      b.a.y() * b.v.y() > 0.0f)
    return "its deceleration is not the game's";
  return nullptr;
}

// What is wrong with the table, or null; which names the ball at fault (0
// the cue ball, 1 the object ball or both).
const char* table_fault_of(const Table& t, int& which) {
  static char text[96];
  const TableBall* balls[] = {&t.cue, &t.object};
  for (int i = 0; i < 2; ++i) {
    const char* fault = ball_fault(*balls[i]);
    if (fault == nullptr) continue;
    which = i;
    char* p = put_text(text, i == 0 ? "the cue ball: " : "the object ball: ");
    *put_text(p, fault) = '\0';
    return text;
  }
  which = 1;
  if (!((t.cue.last_good - t.object.last_good).length() >
        ball.radius() + ball2.radius()))
    return "the two balls overlap";
  return nullptr;
}

// ---- Lines -----------------------------------------------------------------

// The fields of a line, apart by spaces or tabs.
struct Fields {
  static constexpr int kMax = 16;
  const char* begin[kMax];
  const char* end[kMax];
  int count = 0;  // kMax + 1: more than kMax

  Fields(const char* p, const char* stop) {
    while (p != stop) {
      if (*p == ' ' || *p == '\t') {
        ++p;
        continue;
      }
      const char* q = p;
      while (q != stop && *q != ' ' && *q != '\t') ++q;
      if (count == kMax) {
        count = kMax + 1;
        return;
      }
      begin[count] = p;
      end[count] = q;
      ++count;
      p = q;
    }
  }
  bool is(int i, const char* word) const {
    const std::size_t n = std::strlen(word);
    return i < count && static_cast<std::size_t>(end[i] - begin[i]) == n &&
           std::memcmp(begin[i], word, n) == 0;
  }
  // The field as a message quotes it: escaped, at most 40 bytes.
  std::string text(int i) const {
    return quote(begin[i], static_cast<std::size_t>(end[i] - begin[i]), 40);
  }
};

const char* const kButtons[] = {"left", "middle", "right"};

const char kBallSyntax[] = "at X Y good X Y v X Y a X Y stamps T0 T";

class Parser {
 public:
  Parser(Record& out, RecordError& error) : out_(out), error_(error) {}

  bool fail(std::string what) {
    error_.line = line_;
    error_.what = std::move(what);
    return false;
  }
  bool not_a_number(const Fields& f, int i) {
    return fail("'" + f.text(i) + "' is not a number");
  }

  bool parse(const std::string& text) {
    out_ = Record();
    if (text.size() > kRecordSizeLimit) {
      record_size_fault(text.size(), error_);
      return false;
    }
    const char* p = text.data();
    const char* stop = p + text.size();
    line_ = 1;
    // A byte-order mark, which some editors put first, is no part of it.
    if (text.compare(0, 3, "\xef\xbb\xbf") == 0) p += 3;
    if (p == stop) return fail("empty: not a record");
    // One input a line at most: the inputs' room taken at once.
    out_.inputs.reserve(static_cast<std::size_t>(
        std::count(p, stop, '\n')));
    for (; p != stop; ++line_) {
      const char* eol =
          static_cast<const char*>(std::memchr(p, '\n', stop - p));
      const char* line_end = eol != nullptr ? eol : stop;
      if (static_cast<std::size_t>(line_end - p) > kRecordLineLimit)
        return fail("longer than any record line (more than " +
                    std::to_string(kRecordLineLimit) + " bytes)");
      if (eol == nullptr) {
        // The first line of something else is not a record either.
        if (line_ == 1 && !Fields(p, stop).is(0, "tumbrix-record"))
          return fail("not a record");
        return fail("cut short: the line has no end");
      }
      const char* last = eol;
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
    if (f.count != 2 || !f.is(0, "tumbrix-record") ||
        !parse_unsigned(f.begin[1], f.end[1], 1000000, version) || version < 1)
      return fail("not a record");
    if (version > static_cast<std::uint64_t>(kRecordVersion))
      return fail("version " + std::to_string(version) +
                  ", later than this game's (" +
                  std::to_string(kRecordVersion) + ")");
    return true;
  }

  bool ball(const Fields& f, bool cue) {
    const char* name = cue ? "cue" : "object";
    static const char* const labels[] = {"at", "good", "v", "a"};
    bool shape = f.count == 16 && f.is(0, name) && f.is(13, "stamps");
    for (int i = 0; i < 4 && shape; ++i) shape = f.is(1 + 3 * i, labels[i]);
    if (!shape)
      return fail(std::string("expected the ") +
                  (cue ? "cue ball" : "object ball") + ": " + name + " " +
                  kBallSyntax);
    float v[8];
    for (int i = 0; i < 8; ++i) {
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
    if (cue) return true;
    int which = 0;
    const char* fault = table_fault_of(out_.table, which);
    if (fault == nullptr) return true;
    line_ = 2 + which;
    return fail(fault);
  }

  bool time(const Fields& f, int i, std::uint32_t& ms) {
    if (!parse_u32(f.begin[i], f.end[i], ms))
      return fail("'" + f.text(i) + "' is not a time in milliseconds");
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
      if (n != 16 || !is_hex_digit(f.begin[2][i], h))
        return fail("'" + f.text(2) + "' is not a digest of 16 hex digits");
      d = d << 4 | h;
    }
    if (n != 16)
      return fail("'" + f.text(2) + "' is not a digest of 16 hex digits");
    out_.end_digest = d;
    out_.has_end = true;
    return true;
  }

  bool position(const Fields& f, int i, point2& at) {
    float xy[2];
    for (int k = 0; k < 2; ++k) {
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
    if (!((button && f.count == 5) || (f.is(1, "motion") && f.count == 4) ||
          (f.is(1, "key") && f.count == 3)))
      return fail(kSyntax);
    if (!time(f, 0, in.ms)) return false;
    if (button) {
      in.kind = f.is(1, "press") ? InputKind::press : InputKind::release;
      std::uint64_t number = 0;
      in.button = -1;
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
      if (code == 'q') return fail("the key q, which ends a game, as an input");
      in.key = static_cast<unsigned char>(code);
    }
    out_.inputs.push_back(in);
    return true;
  }

  Record& out_;
  RecordError& error_;
  int line_ = 0;
  std::uint32_t last_ms_ = 0;
};

// ---- Base64url -------------------------------------------------------------

const char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64_value(char c) {
  const char* at = std::strchr(kBase64, c);
  return c != '\0' && at != nullptr ? static_cast<int>(at - kBase64) : -1;
}

std::uint16_t check_of(const unsigned char* bytes, std::size_t n) {
  Fnv h;
  for (std::size_t i = 0; i < n; ++i) h.add_byte(bytes[i]);
  return static_cast<std::uint16_t>(h.value() ^ h.value() >> 16 ^
                                    h.value() >> 32 ^ h.value() >> 48);
}

// The shot's bytes: flags, floats, check.
constexpr unsigned kCueMoving = 1, kCueApart = 2, kObjectMoving = 4,
                   kObjectApart = 8;

bool moving(const TableBall& b) {
  return (bits_of(b.v.x()) | bits_of(b.v.y()) | bits_of(b.a.x()) |
          bits_of(b.a.y())) != 0;
}

bool apart(const TableBall& b) {
  return bits_of(b.pos.x()) != bits_of(b.last_good.x()) ||
         bits_of(b.pos.y()) != bits_of(b.last_good.y());
}

class Bytes {
 public:
  static constexpr std::size_t kCapacity = 96;
  void put(float f) {
    const std::uint32_t b = bits_of(f);
    for (int i = 0; i < 4; ++i)
      data_[size_++] = static_cast<unsigned char>(b >> 8 * i);
  }
  void put_byte(unsigned b) { data_[size_++] = static_cast<unsigned char>(b); }
  unsigned char* data() { return data_; }
  std::size_t size() const { return size_; }
  void set_size(std::size_t n) { size_ = n; }

 private:
  unsigned char data_[kCapacity] = {};
  std::size_t size_ = 0;
};

}  // namespace

// ---- Public ----------------------------------------------------------------

Table table_of(const Ball& cue, const Ball& object, int origin) {
  const auto from = [origin](int stamp) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(stamp) -
                                     static_cast<std::uint32_t>(origin));
  };
  const auto one = [&](const Ball& b) {
    TableBall t;
    t.pos = b.pos();
    t.last_good = b.last_good_pos();
    t.v = b.vec();
    t.a = b.acc();
    t.t0 = from(b.velocity_stamp());
    t.t = from(b.step_stamp());
    return t;
  };
  return Table{one(cue), one(object)};
}

void set_table(const Table& table, int origin, Ball& cue, Ball& object) {
  const auto at = [origin](std::int32_t stamp) {
    return static_cast<int>(static_cast<std::uint32_t>(origin) +
                            static_cast<std::uint32_t>(stamp));
  };
  for (int i = 0; i < 2; ++i) {
    const TableBall& t = i == 0 ? table.cue : table.object;
    Ball& b = i == 0 ? cue : object;
    b.set_motion(t.pos, t.last_good, t.v, t.a, at(t.t0), at(t.t));
  }
}

const char* table_fault(const Table& table) {
  int which = 0;
  return table_fault_of(table, which);
}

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
    h.add(static_cast<std::uint32_t>(b->t0));
    h.add(static_cast<std::uint32_t>(b->t));
  }
  return h.value();
}

std::size_t format_hex_float(float f, char* out) {
  const std::uint32_t b = bits_of(f);
  char* p = out;
  if (b >> 31 != 0) *p++ = '-';
  const std::uint32_t e = b >> 23 & 0xff, m = b & 0x7fffff;
  if (e == 0xff) {
    p = put_text(p, m == 0 ? "inf" : "nan");
  } else if (e == 0 && m == 0) {
    p = put_text(p, "0x0p+0");
  } else {
    p = put_text(p, e == 0 ? "0x0" : "0x1");
    if (m != 0) {
      *p++ = '.';
      std::uint32_t frac = m << 1;  // 24 bits, six hex digits
      for (int i = 5; i >= 0 && frac != 0; --i) {
        *p++ = "0123456789abcdef"[frac >> 4 * i & 0xf];
        frac &= (1u << 4 * i) - 1;
      }
    }
    const int exponent = e == 0 ? -126 : static_cast<int>(e) - 127;
    *p++ = 'p';
    *p++ = exponent < 0 ? '-' : '+';
    p = put_unsigned(p, static_cast<std::uint64_t>(std::abs(exponent)));
  }
  *p = '\0';
  return static_cast<std::size_t>(p - out);
}

bool parse_float(const char* begin, const char* end, float& out) {
  const char* digits = begin != end && *begin == '-' ? begin + 1 : begin;
  if (end - digits >= 2 && digits[0] == '0' &&
      (digits[1] == 'x' || digits[1] == 'X'))
    return parse_hex_float(begin, end, out);
  std::int32_t whole;
  if (!parse_i32(begin, end, whole) || whole > (1 << 24) || whole < -(1 << 24))
    return false;
  out = static_cast<float>(whole);
  if (whole == 0 && *begin == '-') out = -0.0f;
  return true;
}

RecordLine header_line() {
  RecordLine line;
  char* p = put_text(line.text, "tumbrix-record ");
  p = put_unsigned(p, kRecordVersion);
  *p++ = '\n';
  *p = '\0';
  line.size = static_cast<std::size_t>(p - line.text);
  return line;
}

RecordLine ball_line(const TableBall& b, bool cue) {
  RecordLine line;
  char* p = put_text(line.text, cue ? "cue at " : "object at ");
  const float v[8] = {b.pos.x(), b.pos.y(), b.last_good.x(), b.last_good.y(),
                      b.v.x(),   b.v.y(),   b.a.x(),         b.a.y()};
  static const char* const labels[] = {" good ", " v ", " a ", " stamps "};
  for (int i = 0; i < 8; ++i) {
    p = put_hex_float(p, v[i]);
    *p++ = ' ';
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
  add(header_line());
  add(ball_line(record.table.cue, true));
  add(ball_line(record.table.object, false));
  for (const RecordInput& in : record.inputs) add(input_line(in));
  if (record.has_end) add(end_line(record.end_ms, record.end_digest));
  return text;
}

bool parse_record(const std::string& text, Record& out, RecordError& error) {
  return Parser(out, error).parse(text);
}

void record_size_fault(std::uint64_t size, RecordError& error) {
  error.line = 0;
  error.what = "larger than any record (" + std::to_string(size) +
               " bytes, at most " + std::to_string(kRecordSizeLimit) + ")";
}

std::string record_message(const std::string& file, const RecordError& e) {
  std::string text = "tumbrix: " + quote(file) + ": ";
  if (e.line > 0) text += "line " + std::to_string(e.line) + ": ";
  return text + e.what;
}

std::string encode_shot(const Shot& shot) {
  Bytes bytes;
  const Table& t = shot.table;
  bytes.put_byte((moving(t.cue) ? kCueMoving : 0) |
                 (apart(t.cue) ? kCueApart : 0) |
                 (moving(t.object) ? kObjectMoving : 0) |
                 (apart(t.object) ? kObjectApart : 0));
  for (const TableBall* b : {&t.cue, &t.object}) {
    bytes.put(b->pos.x());
    bytes.put(b->pos.y());
    if (apart(*b)) {
      bytes.put(b->last_good.x());
      bytes.put(b->last_good.y());
    }
    if (moving(*b)) {
      bytes.put(b->v.x());
      bytes.put(b->v.y());
      bytes.put(b->a.x());
      bytes.put(b->a.y());
    }
  }
  for (const point2* q : {&shot.press, &shot.release}) {
    bytes.put(q->x());
    bytes.put(q->y());
  }
  const std::uint16_t check = check_of(bytes.data(), bytes.size());
  bytes.put_byte(check & 0xff);
  bytes.put_byte(check >> 8);

  std::string link = "1";
  const unsigned char* d = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t group = static_cast<std::uint32_t>(d[i]) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(d[i + 1]) << 8;
    if (n > 2) group |= d[i + 2];
    for (std::size_t k = 0; k <= n; ++k)
      link += kBase64[group >> (18 - 6 * k) & 0x3f];
  }
  return link;
}

bool decode_shot(const std::string& link, Shot& out, std::string& error) {
  if (link.empty()) {
    error = "an empty link";
    return false;
  }
  if (link[0] != '1') {
    error =
        link[0] >= '2' && link[0] <= '9'
            ? std::string("a shot link of a later version (") + link[0] + ")"
            : "not a shot link";
    return false;
  }
  const std::size_t chars = link.size() - 1;
  Bytes bytes;
  if (chars % 4 == 1 || chars * 3 / 4 > Bytes::kCapacity) {
    error = chars % 4 == 1 ? "cut short" : "longer than a shot link";
    return false;
  }
  std::uint32_t group = 0;
  int held = 0;
  for (std::size_t i = 1; i < link.size(); ++i) {
    const int v = base64_value(link[i]);
    if (v < 0) {
      error = std::string("a character that no shot link holds: '") +
              quote(&link[i], 1) + "'";
      return false;
    }
    group = group << 6 | static_cast<std::uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.put_byte(group >> held & 0xff);
      group &= (1u << held) - 1;
    }
  }
  if (bytes.size() < 1) {
    error = "cut short";
    return false;
  }
  const unsigned char* d = bytes.data();
  const unsigned flags = d[0];
  if (flags > 15) {
    error = "damaged";
    return false;
  }
  std::size_t floats = 8;
  if (flags & kCueApart) floats += 2;
  if (flags & kCueMoving) floats += 4;
  if (flags & kObjectApart) floats += 2;
  if (flags & kObjectMoving) floats += 4;
  const std::size_t want = 1 + 4 * floats + 2;
  if (bytes.size() != want) {
    error = bytes.size() < want ? "cut short" : "longer than a shot link";
    return false;
  }
  const std::uint16_t check = check_of(d, want - 2);
  // Bits past the last byte, which encode_shot leaves 0, are damage too.
  if (group != 0 || (check & 0xff) != d[want - 2] ||
      check >> 8 != d[want - 1]) {
    error = "damaged: its check does not match";
    return false;
  }
  std::size_t at = 1;
  const auto next = [&]() {
    std::uint32_t b = 0;
    for (int i = 0; i < 4; ++i)
      b |= static_cast<std::uint32_t>(d[at++]) << 8 * i;
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
  };
  Shot shot;
  for (int i = 0; i < 2; ++i) {
    TableBall& b = i == 0 ? shot.table.cue : shot.table.object;
    const unsigned moving_bit = i == 0 ? kCueMoving : kObjectMoving;
    const unsigned apart_bit = i == 0 ? kCueApart : kObjectApart;
    const float x = next(), y = next();
    b.pos = b.last_good = point2(x, y);
    if (flags & apart_bit) {
      const float gx = next(), gy = next();
      b.last_good = point2(gx, gy);
    }
    if (flags & moving_bit) {
      const float vx = next(), vy = next(), ax = next(), ay = next();
      b.v = vec2(vx, vy);
      b.a = vec2(ax, ay);
    }
  }
  for (point2* q : {&shot.press, &shot.release}) {
    const float x = next(), y = next();
    *q = point2(x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) {
      error = "a number that is not one";
      return false;
    }
    if (std::fabs(x) > kRecordPixelLimit || std::fabs(y) > kRecordPixelLimit) {
      error = "a drag beyond any screen";
      return false;
    }
  }
  if (const char* fault = table_fault(shot.table)) {
    error = fault;
    return false;
  }
  out = shot;
  return true;
}

Record record_of_shot(const Shot& shot) {
  Record r;
  r.table = shot.table;
  RecordInput press;
  press.kind = InputKind::press;
  press.at = shot.press;
  RecordInput release = press;
  release.kind = InputKind::release;
  release.at = shot.release;
  r.inputs = {press, release};
  return r;
}
