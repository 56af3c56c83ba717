// SPDX-License-Identifier: MIT
#include "shot_link.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "number_text.h"
#include "quote.h"

namespace {

// ---- Base64url -------------------------------------------------------------

const char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64_value(char c) {
  // strchr also finds the string's closing null, which would count as value 64, so a null
  // character is ruled out separately.
  const char* at = std::strchr(kBase64, c);
  return c != '\0' && at != nullptr ? static_cast<int>(at - kBase64) : -1;
}

// Folds the hash to 16 bits by XOR of its four 16-bit parts, so each part still affects the check.
std::uint16_t check_of(const unsigned char* bytes, std::size_t n) {
  Fnv h;
  for (std::size_t i = 0; i < n; ++i) h.add_byte(bytes[i]);
  return static_cast<std::uint16_t>(h.value() ^ h.value() >> 16 ^
                                    h.value() >> 32 ^ h.value() >> 48);
}

// The shot's bytes: flags, floats, check.
constexpr unsigned kCueMoving = 1, kCueApart = 2, kObjectMoving = 4,
                   kObjectApart = 8;

// Tests bits, not values: a negative zero counts as moving and is written out, so the decoded ball
// keeps its sign bit.
bool moving(const TableBall& b) {
  return (bits_of(b.v.x()) | bits_of(b.v.y()) | bits_of(b.a.x()) |
          bits_of(b.a.y())) != 0;
}

// Compared by bits for the same reason: when this is false, decode_shot copies pos into last_good,
// which must give back the exact bits.
bool apart(const TableBall& b) {
  return bits_of(b.pos.x()) != bits_of(b.last_good.x()) ||
         bits_of(b.pos.y()) != bits_of(b.last_good.y());
}

class Bytes {
 public:
  // The largest shot, with all four flags set, takes 1 + 4 * 20 + 2 = 83 bytes. The put methods
  // check no bounds, so whoever fills this must stay within the capacity.
  static constexpr std::size_t kCapacity = 96;
  void put(float f) {
    const std::uint32_t b = bits_of(f);
    // Low byte first by shifting, so a link reads the same whatever the machine's byte order.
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

// Writes optional floats only where a flag announces them, in the order decode_shot reads them, so
// the two must change together. Two resting balls with nothing apart give 35 bytes, hence 47
// characters after the leading "1". The stamps t0 and t are not written.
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
  // Taken before its own two bytes are appended, so it covers just the flags and floats.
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
    // A group of n bytes gives n + 1 characters and no padding: a last group of 2 bytes makes 3
    // characters, whose lowest 2 bits stay 0.
    for (std::size_t k = 0; k <= n; ++k)
      link += kBase64[group >> (18 - 6 * k) & 0x3f];
  }
  return link;
}

// Sets out only once every test has passed; on failure it returns false with the reason in error
// and leaves out as it was.
bool decode_shot(const std::string& link, const TableRules& rules, Shot& out,
                 std::string& error) {
  if (link.empty()) {
    error = "an empty link";
    return false;
  }
  // The first character is the format's version and stands outside the base64 text.
  if (link[0] != '1') {
    error =
        link[0] >= '2' && link[0] <= '9'
            ? std::string("a shot link of a later version (") + link[0] + ")"
            : "not a shot link";
    return false;
  }
  const std::size_t chars = link.size() - 1;
  Bytes bytes;
  // One character left over carries 6 bits, too few for a byte. The length is bounded here, before
  // decoding, because put_byte would write past the array: 128 characters fill its 96 bytes
  // exactly.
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
    // Bits gather at the low end and leave from the top once 8 are held. Over four characters,
    // held goes 6, 12 to 4, 10 to 2, 8 to 0, giving three bytes.
    group = group << 6 | static_cast<std::uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.put_byte(group >> held & 0xff);
      group &= (1u << held) - 1;
    }
  }
  // The link "1" alone gets this far with no bytes, and the flags are read from the first one.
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
  // Two for each ball's position and four for the drag's two points are present in every link.
  std::size_t floats = 8;
  if (flags & kCueApart) floats += 2;
  if (flags & kCueMoving) floats += 4;
  if (flags & kObjectApart) floats += 2;
  if (flags & kObjectMoving) floats += 4;
  // The flags fix the exact size: 35 bytes with none set, 83 with all. The reads below rely on
  // this match and test no bounds themselves.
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
    // Copies the bits unchanged, so each float comes back exactly as put took it.
    std::memcpy(&f, &b, sizeof f);
    return f;
  };
  Shot shot;
  for (int i = 0; i < 2; ++i) {
    TableBall& b = i == 0 ? shot.table.cue : shot.table.object;
    const unsigned moving_bit = i == 0 ? kCueMoving : kObjectMoving;
    const unsigned apart_bit = i == 0 ? kCueApart : kObjectApart;
    // Named variables fix the reading order, since initialisers run left to right; next() calls
    // placed directly in point2's arguments could run in either order and swap x and y.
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
    // Must be tested apart from the limit below, because a NaN compares false with everything and
    // would pass it.
    if (!std::isfinite(x) || !std::isfinite(y)) {
      error = "a number that is not one";
      return false;
    }
    if (std::fabs(x) > kRecordPixelLimit || std::fabs(y) > kRecordPixelLimit) {
      error = "a drag beyond any screen";
      return false;
    }
  }
  // A matching check only shows that the bytes agree with each other; the ball values still have
  // to satisfy the table's rules.
  if (const char* fault = table_fault(shot.table, rules)) {
    error = fault;
    return false;
  }
  out = shot;
  return true;
}

// The release starts as a copy of the press, so both share one button and millisecond, and their
// order in inputs alone makes the press come first.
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
