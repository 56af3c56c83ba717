// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_QUOTE_H
#define TUMBRIX_QUOTE_H

// Text from outside the game (a record's field, a file's name, a link) as a
// message may show it: on one line, and never speaking to the terminal it
// is printed on.

#include <cstddef>
#include <string>

/// Returns the bytes [data, data + size) as a message shows them: printable
/// ASCII and valid UTF-8 characters as they are, a backslash as "\\", and
/// every other byte (a control byte, DEL, NUL, a C1 control's bytes, a byte
/// of no valid UTF-8 character) as "\xHH" with two lower-case hex digits.
/// When that is longer than limit bytes, it is cut to the characters and
/// escapes that fit in limit - 3 bytes, whole, then "...".
std::string quote(const char* data, std::size_t size,
                  std::size_t limit = static_cast<std::size_t>(-1));

/// The same for the bytes of text.
std::string quote(const std::string& text,
                  std::size_t limit = static_cast<std::size_t>(-1));

#endif  // TUMBRIX_QUOTE_H
