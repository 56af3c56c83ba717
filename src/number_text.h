// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_NUMBER_TEXT_H
#define TUMBRIX_NUMBER_TEXT_H

// Numbers as a record's text holds them, exactly: floats as hexadecimal
// floats written and read by this unit's own code, the same on every
// platform and in every locale; whole numbers in decimal; and the bits of a
// float, with the FNV-1a hash over them that a digest and a link's check
// take. Calls nothing but the C library's ldexp.

#include <cstddef>
#include <cstdint>

/// Returns the bits of f.
std::uint32_t bits_of(float f);

/// Whether c is a hexadecimal digit (either case); sets value to it if so.
bool is_hex_digit(char c, unsigned& value);

/// Reads the whole of [p, end) as a decimal number of at most limit, no
/// sign; returns false for anything else, an empty text included.
bool parse_unsigned(const char* p, const char* end, std::uint64_t limit,
                    std::uint64_t& out);
/// The same, up to 2^32 - 1.
bool parse_u32(const char* p, const char* end, std::uint32_t& out);
/// Reads [p, end) as a decimal int32, '-' before a negative one.
bool parse_i32(const char* p, const char* end, std::int32_t& out);

/// Writes f as an exact hexadecimal float, as the record holds it, with a
/// terminating NUL; returns its length (at most 16). out holds 17 chars.
std::size_t format_hex_float(float f, char* out);

/// Reads the whole of [begin, end) as a float: a hexadecimal float that a
/// float holds exactly, or a decimal whole number of at most 2^24 in
/// magnitude. Returns false for anything else, infinities and non-numbers
/// included.
bool parse_float(const char* begin, const char* end, float& out);

/// Writes the decimal digits of v at p, no NUL; returns the end.
char* put_unsigned(char* p, std::uint64_t v);
/// The same, '-' before a negative v.
char* put_signed(char* p, std::int64_t v);
/// Copies text, without its NUL, to p; returns the end.
char* put_text(char* p, const char* text);
/// Writes f as format_hex_float does, no NUL; returns the end.
char* put_hex_float(char* p, float f);

/// FNV-1a, 64 bits.
class Fnv {
 public:
  /// Hashes one byte in.
  void add_byte(unsigned char b) { hash_ = (hash_ ^ b) * 0x100000001b3ull; }
  /// Hashes v in as 4 little-endian bytes.
  void add(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      add_byte(static_cast<unsigned char>(v >> 8 * i));
  }
  /// Hashes the bits of f in, as add does.
  void add(float f) { add(bits_of(f)); }
  /// Returns the hash of what came in.
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

#endif  // TUMBRIX_NUMBER_TEXT_H
