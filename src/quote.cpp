// SPDX-License-Identifier: MIT
#include "quote.h"

namespace {

// The length of the valid UTF-8 character of two to four bytes at p (of
// left bytes), or 0: no overlong form, no surrogate, nothing past U+10FFFF,
// and no C1 control (U+0080 to U+009F), which some terminals obey.
std::size_t utf8_length(const unsigned char* p, std::size_t left) {
  const unsigned char b = p[0];
  std::size_t n;
  unsigned lowest, highest;  // the second byte's range
  if (b >= 0xc2 && b <= 0xdf) {
    n = 2;
    lowest = b == 0xc2 ? 0xa0 : 0x80;
    highest = 0xbf;
  } else if (b >= 0xe0 && b <= 0xef) {
    n = 3;
    lowest = b == 0xe0 ? 0xa0 : 0x80;
    highest = b == 0xed ? 0x9f : 0xbf;
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4;
    lowest = b == 0xf0 ? 0x90 : 0x80;
    highest = b == 0xf4 ? 0x8f : 0xbf;
  } else {
    return 0;
  }
  if (left < n || p[1] < lowest || p[1] > highest) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (p[i] < 0x80 || p[i] > 0xbf) return 0;
  return n;
}

}  // namespace

std::string quote(const char* data, std::size_t size, std::size_t limit) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  std::string out;
  // Where the text stood when it last fitted in limit - 3 bytes.
  std::size_t fits = 0;
  const std::size_t room = limit < 3 ? 0 : limit - 3;
  for (std::size_t i = 0; i < size;) {
    const std::size_t n = p[i] >= 0x80 ? utf8_length(p + i, size - i) : 0;
    if (n > 0) {
      out.append(data + i, n);
      i += n;
    } else if (p[i] == '\\') {
      out += "\\\\";
      ++i;
    } else if (p[i] >= 0x20 && p[i] < 0x7f) {
      out += static_cast<char>(p[i]);
      ++i;
    } else {
      const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[p[i] >> 4];
      out += hex[p[i] & 0xf];
      ++i;
    }
    if (out.size() <= room) fits = out.size();
    if (out.size() > limit) break;
  }
  if (out.size() > limit) {
    out.resize(fits);
    out += "...";
  }
  return out;
}

std::string quote(const std::string& text, std::size_t limit) {
  return quote(text.data(), text.size(), limit);
}
