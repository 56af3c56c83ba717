// SPDX-License-Identifier: MIT
// Text from outside as a message shows it: one line, nothing a terminal
// obeys, and a long quotation cut between characters.

#include "quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Quote, ShowsEveryByteNoTerminalObeysAsAnEscape) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text 0-9 ~", "plain text 0-9 ~"},
      {"a\\b", "a\\\\b"},
      {std::string("\0\t\n\r\x1b\x7f", 6), "\\x00\\x09\\x0a\\x0d\\x1b\\x7f"},
      {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
      {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xc2\xa0", "\xc2\xa0"},    // U+00A0, the first after C1
      {"\xc2\x9b", "\\xc2\\x9b"},  // C1's CSI
      {"\xc2\x80", "\\xc2\\x80"},  // C1's first
      {"\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},  // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                      // a surrogate
      {"\xed\x9f\xbf", "\xed\x9f\xbf"},                         // U+D7FF
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},                 // U+10FFFF
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},             // past U+10FFFF
      {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},                 // U+10000
      {"\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf"},             // overlong
      {"\xe2\x82", "\\xe2\\x82"},                               // cut short
      {"\xe2\x82x", "\\xe2\\x82x"},
      {"\xf5\x80\x80\x80 \xff \x80", "\\xf5\\x80\\x80\\x80 \\xff \\x80"},
      // The first and last lead byte of each length.
      {"\xdf\xbf \xe0\xa0\x80 \xef\xbf\xbf",
       "\xdf\xbf \xe0\xa0\x80 \xef\xbf\xbf"},
      {"\xc1\xbf \xf0\x90\x80\x80", "\\xc1\\xbf \xf0\x90\x80\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.in;
  // A character cut short by the end of the bytes quoted, though the buffer
  // goes on: the bytes given are all there is.
  const char euro[] = "x\xe2\x82\xac";
  EXPECT_EQ(quote(euro, 3), "x\\xe2\\x82");
  EXPECT_EQ(quote(euro + 1, 1), "\\xe2");
}

TEST(Quote, CutsALongQuotationBetweenCharacters) {
  struct Case {
    std::string in;
    std::size_t limit;
    std::string out;
  };
  const std::string euro = "\xe2\x82\xac", smile = "\xf0\x9f\x98\x80";
  const Case cases[] = {
      {std::string(40, 'x'), 40, std::string(40, 'x')},
      {std::string(41, 'x'), 40, std::string(37, 'x') + "..."},
      {std::string(36, 'x') + smile, 40, std::string(36, 'x') + smile},
      {std::string(36, 'x') + smile + "y", 40, std::string(36, 'x') + "..."},
      {std::string(35, 'x') + euro + "yyy", 40, std::string(35, 'x') + "..."},
      {std::string(34, 'x') + euro + "yyyy", 40,
       std::string(34, 'x') + euro + "..."},
      {std::string(35, 'x') + "\x1b" + "yy", 40, std::string(35, 'x') + "..."},
      {std::string(33, 'x') + "\x1b" + "yyyy", 40,
       std::string(33, 'x') + "\\x1b..."},
  };
  for (const Case& c : cases) EXPECT_EQ(quote(c.in, c.limit), c.out) << c.in;
}

}  // namespace
