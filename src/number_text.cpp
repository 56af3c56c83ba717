// SPDX-License-Identifier: MIT
#include "number_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Converts numbers to text and back without loss. The range parsers must use up all of [p, end)
// and set their result only on success: parse_float hands text with a 0x prefix to parse_hex_float
// and the rest to parse_i32, and both of these rely on parse_unsigned for decimal digits. The put_
// functions write at a pointer and return the new end, so calls chain; the caller supplies the
// room.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
    // At 2^56 or more the value already spans over 24 bits, so a further nonzero digit could not
    // be exact in a float. Below that, shifting in four bits cannot overflow.
    if (mant >> 56 != 0) {
      // No more room: only zeros may follow, which change nothing but the
      // scale of a whole part.
      if (d != 0) return false;
      if (!point) exp2 += 4;
      continue;
    }
    mant = mant << 4 | d;
    // A digit after the point divides the scale by 16. "0x1.8p+1" gives mant 0x18 and exp2 -4,
    // then -3 with the exponent; the loop below reduces that to 3 * 2^0.
    if (point) exp2 -= 4;
  }
  if (!digits || p == end) return false;
  ++p;  // the 'p'
  bool exp_negative = false;
  if (p != end && (*p == '+' || *p == '-')) exp_negative = *p++ == '-';
  std::uint64_t e;
  if (!parse_unsigned(p, end, 100000, e)) return false;
  exp2 += exp_negative ? -static_cast<long>(e) : static_cast<long>(e);
  // Zero must leave here: the loop below would never find a set bit.
  if (mant == 0) {
    out = negative ? -0.0f : 0.0f;
    return true;
  }
  // Without trailing zero bits, width counts just the significant ones.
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

}  // namespace

std::uint32_t bits_of(float f) {
  std::uint32_t b;
  // Copies the bytes because reading a float through an integer pointer is undefined.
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

bool parse_unsigned(const char* p, const char* end, std::uint64_t limit,
                    std::uint64_t& out) {
  if (p == end) return false;
  std::uint64_t v = 0;
  for (; p != end; ++p) {
    if (!is_digit(*p)) return false;
    // v is at most limit before this step, so the limits passed in this unit cannot make it wrap.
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
  // The negative side reaches one further, to -2147483648. A lone '-' leaves an empty range, which
  // parse_unsigned refuses.
  if (!parse_unsigned(p + (negative ? 1 : 0), end,
                      negative ? 0x80000000u : 0x7fffffffu, v))
    return false;
  out = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(v)
                                           : static_cast<std::int64_t>(v));
  return true;
}

char* put_unsigned(char* p, std::uint64_t v) {
  char digits[24];
  int n = 0;
  // Digits come out lowest first and are copied back in reverse; the do loop gives zero its one
  // digit.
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

// format_hex_float also stores a NUL at the returned end, which the next character written
// replaces.
char* put_hex_float(char* p, float f) { return p + format_hex_float(f, p); }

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
    // A subnormal has no implicit leading 1 and keeps the exponent -126: the smallest float is
    // written 0x0.000002p-126.
    p = put_text(p, e == 0 ? "0x0" : "0x1");
    if (m != 0) {
      *p++ = '.';
      std::uint32_t frac = m << 1;  // 24 bits, six hex digits
      // Stops once the rest is zero, so 1.5 gives frac 0x800000 and the text 0x1.8p+0.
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
  // Up to 2^24 every whole number is exact in a float; 2^24 + 1 is not.
  if (!parse_i32(begin, end, whole) || whole > (1 << 24) || whole < -(1 << 24))
    return false;
  out = static_cast<float>(whole);
  // The integer has lost the sign of "-0", so it is put back here.
  if (whole == 0 && *begin == '-') out = -0.0f;
  return true;
}
