// SPDX-License-Identifier: MIT
// The test tools' command line: numbers in range are read, and anything else
// ends the tool with status 2 and a line that names it.

#include "tool_args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: tool [--count N] [--seed S] [--mode M] [MS...]\n";

// An option that is not given leaves its field at 0 or empty; one given twice keeps the later
// value, while operands add up in order.
struct Read {
  long count = 0;
  std::uint64_t seed = 0;
  std::string mode;
  std::vector<double> operands;
};

// Reads args as a tool with --count 1..1000, a 64-bit --seed, --mode and
// decimal operands from 0.5 to 100 would.
Read ReadArgs(std::vector<std::string> args) {
  // The program's name takes argv[0], as on a real command line, so a test lists only what follows
  // it. It goes in before the pointers are taken: growing args afterwards could leave them
  // dangling.
  args.insert(args.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  ToolArgs parsed("tool", kUsage, static_cast<int>(argv.size()), argv.data());
  Read read;
  while (parsed.next()) {
    // The named options are tried first, so is_option() catches only the ones left over, such as
    // --counts or a lone "-". What is no option at all has to be a number.
    if (parsed.is("--count"))
      read.count = parsed.value(1L, 1000L);
    else if (parsed.is("--seed"))
      read.seed = parsed.value<std::uint64_t>(
          0, std::numeric_limits<std::uint64_t>::max());
    else if (parsed.is("--mode"))
      read.mode = parsed.text();
    else if (parsed.is_option())
      parsed.unknown();
    else
      read.operands.push_back(parsed.number(0.5, 100));
  }
  return read;
}

TEST(ToolArgs, ReadsNumbersInTheirRange) {
  // Both ends of a range are let in: 1000 for --count, 2^64 - 1 for --seed, 0.5 and 100 among the
  // operands. Options may stand between operands, and a leading plus sign is read.
  const Read r =
      ReadArgs({"--count", "1000", "--seed", "18446744073709551615", "2.5",
                "--mode", "frame", "100", "0.5", "--count", "+7"});
  EXPECT_EQ(r.count, 7) << "the last one given";
  EXPECT_EQ(r.seed, 18446744073709551615u);
  EXPECT_EQ(r.mode, "frame");
  EXPECT_EQ(r.operands, (std::vector<double>{2.5, 100, 0.5}));
}

TEST(ToolArgs, RefusesWhatIsNotANumberInRangeWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // the line before the usage
  };
  // Each message is a regular expression searched for in stderr, so a fragment is enough. 0 and
  // 1001 lie one step outside the range of --count, 18446744073709551616 one above the largest
  // 64-bit seed.
  const Case cases[] = {
      {{"--count", "abc"},
       "tool: --count wants a whole number from 1 to 1000, not 'abc'"},
      {{"--count", "12x"}, "--count wants a whole number .*, not '12x'"},
      {{"--count", "1.5"}, "not '1.5'"},
      {{"--count", ""}, "not ''"},
      {{"--count", " 5"}, "not ' 5'"},
      {{"--count", "0"}, "from 1 to 1000, not '0'"},
      {{"--count", "1001"}, "not '1001'"},
      {{"--count", "99999999999999999999"}, "not '99999999999999999999'"},
      {{"--seed", "-1"},
       "--seed wants a whole number from 0 to 18446744073709551615, not '-1'"},
      {{"--seed", "18446744073709551616"}, "not '18446744073709551616'"},
      {{"--count"}, "tool: --count needs a value"},
      {{"abc"}, "tool: 'abc' is not a number from 0.5 to 100"},
      {{"0.4"}, "'0.4' is not a number"},
      {{"nan"}, "'nan' is not a number"},
      {{"inf"}, "'inf' is not a number"},
      {{"1e999"}, "'1e999' is not a number"},
      {{"--counts", "3"}, "tool: unknown option --counts"},
      {{"-"}, "tool: unknown option -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The statement runs in a child process, so the exit ends only that child and the loop goes on
    // to the next case.
    EXPECT_EXIT(ReadArgs(c.args), testing::ExitedWithCode(2),
                std::string(c.message) + ".*\nusage: tool ");
  }
}

TEST(ToolArgs, HelpPrintsTheUsageAndEndsWithStatusZero) {
  // Status 0 shows that --help ended the run at once: reading on to "abc" would give status 2, and
  // a ReadArgs that returned would reach the exit with 1.
  EXPECT_EXIT(
      {
        ReadArgs({"--count", "5", "--help", "abc"});
        std::exit(1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
