// SPDX-License-Identifier: MIT
// The game's command line: --help and --version answered before GLUT opens a
// display, and whatever GLUT left refused with one line that names it.

#include "command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What a call printed and returned.
struct Answer {
  // In the calls below, -1 means nothing was answered or refused and the caller goes on, 0 that
  // help or the version was printed, and 2 that the arguments were refused.
  int status;
  std::string printed;
};

// Calls f(argc, argv, stream) with the program name and args, and gives
// what it printed to the stream and its status.
template <typename F>
Answer Call(F f, std::vector<std::string> args) {
  // The name takes argv[0], so an empty list still makes argc 1 and the arguments under test start
  // at index 1.
  args.insert(args.begin(), "tumbrix");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, this function's own writable copy. Adding to args
  // after this loop could move the strings and leave argv dangling.
  for (std::string& a : args) argv.push_back(&a[0]);
  // The closing null is not counted: argc comes from args, so argv[argc] is null, as it is for
  // main.
  argv.push_back(nullptr);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  const int status = f(static_cast<int>(args.size()), argv.data(), stream);
  // The stream must be closed before text and size are read, since open_memstream brings them up
  // to date only on a flush or close. The buffer is then the caller's to free, once the string has
  // copied it.
  std::fclose(stream);
  Answer answer{status, std::string(text, size)};
  std::free(text);
  return answer;
}

// Help must begin with this text, and a refusal must end with it right after its one line, so the
// final newline counts in the exact comparisons.
const char kSynopsis[] =
    "usage: tumbrix [--record FILE | --replay FILE] [-display DISPLAY] "
    "[-geometry WxH+X+Y] [-iconic] [-direct] [-sync] [-gldebug]\n";

TEST(CommandLine, HelpPrintsTheUsageAndVersionTheVersionBeforeGlut) {
  struct Case {
    std::vector<std::string> args;
    const char* starts;  // the output's beginning
  };
  // The first of the help and version options decides: -h before --version gives the usage,
  // --version before --help the version. Other arguments ahead of them, even the stray foo, do not
  // stop the answer.
  const Case cases[] = {
      {{"--help"}, kSynopsis},
      {{"-h"}, kSynopsis},
      {{"-display", "nowhere:0", "--help"}, kSynopsis},
      {{"-iconic", "-h", "--version"}, kSynopsis},
      {{"--help", "--version"}, kSynopsis},
      {{"--version"}, "tumbrix " TUMBRIX_VERSION "\n"},
      {{"foo", "--version", "--help"}, "tumbrix " TUMBRIX_VERSION "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Answer a = Call(answer_help_or_version, c.args);
    EXPECT_EQ(a.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(a.printed.rfind(c.starts, 0), 0u) << a.printed;
  }
  EXPECT_EQ(Call(answer_help_or_version, {"--version"}).printed,
            "tumbrix " TUMBRIX_VERSION "\n")
      << "the version alone";
  const std::string usage = Call(answer_help_or_version, {"--help"}).printed;
  for (const char* told :
       {"--record FILE", "--replay FILE", "-display DISPLAY", "-geometry",
        "-iconic", "-direct", "-sync", "-gldebug", "left mouse button",
        "q quits", "man 6 tumbrix", "-h | --help"})
    EXPECT_NE(usage.find(told), std::string::npos) << told;
  EXPECT_EQ(Call(answer_help_or_version, {"-h"}).printed, usage)
      << "-h is --help";
}

TEST(CommandLine, AnythingElseGoesOnToGlut) {
  // Near misses such as --helpful, -help and -hh must not count as help: options match whole and
  // in exact case.
  const std::vector<std::string> cases[] = {{},
                                            {"-display", ":1"},
                                            {"-iconic", "foo"},
                                            {"--helpful"},
                                            {"-help"},
                                            {"--versions"},
                                            {"-hh"},
                                            {"-H"}};
  for (const std::vector<std::string>& args : cases) {
    const Answer a = Call(answer_help_or_version, args);
    EXPECT_EQ(a.status, -1) << args.size();
    EXPECT_EQ(a.printed, "");
  }
}

TEST(CommandLine, AnArgumentGlutLeftIsRefusedByName) {
  struct Case {
    std::vector<std::string> left;
    const char* line;
  };
  // A leading dash makes it an unknown option, anything else an unexpected argument, the empty
  // string included. With several left, only the first is named.
  const Case cases[] = {
      {{"foo"}, "tumbrix: unexpected argument 'foo'\n"},
      {{"foo", "bar"}, "tumbrix: unexpected argument 'foo'\n"},
      {{"-foo"}, "tumbrix: unknown option '-foo'\n"},
      {{"--helpful"}, "tumbrix: unknown option '--helpful'\n"},
      {{""}, "tumbrix: unexpected argument ''\n"},
  };
  for (const Case& c : cases) {
    const Answer a = Call(refuse_left_over, c.left);
    EXPECT_EQ(a.status, 2) << c.line;
    EXPECT_EQ(a.printed, std::string(c.line) + kSynopsis);
  }
  const Answer none = Call(refuse_left_over, {});
  EXPECT_EQ(none.status, -1) << "nothing left";
  EXPECT_EQ(none.printed, "");
}

TEST(CommandLine, RecordAndReplayTakeTheirFilesAndLeaveGlutItsOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* record;
    const char* replay;
    std::vector<std::string> left;
  };
  // An option's value is never read as an option itself: --record after -display is the display's
  // name and stays, while -x after --record is the file. --recorder is no match for --record.
  const Case cases[] = {
      {{}, nullptr, nullptr, {}},
      {{"--record", "a.rec"}, "a.rec", nullptr, {}},
      {{"--replay=b.rec", "-iconic"}, nullptr, "b.rec", {"-iconic"}},
      {{"-display", "--record", "--replay", "c"},
       nullptr,
       "c",
       {"-display", "--record"}},
      {{"-geometry", "9x9", "--record", "-x", "foo"},
       "-x",
       nullptr,
       {"-geometry", "9x9", "foo"}},
      {{"--recorder", "x"}, nullptr, nullptr, {"--recorder", "x"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "tumbrix");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    SessionOptions options;
    EXPECT_EQ(take_session_options(argc, argv.data(), options, stderr), -1);
    EXPECT_STREQ(options.record, c.record);
    EXPECT_STREQ(options.replay, c.replay);
    // The call lowers argc and closes the gaps in argv: for --replay=b.rec -iconic, argc goes from
    // 3 to 2 and only -iconic follows the name.
    const std::vector<std::string> left(argv.begin() + 1, argv.begin() + argc);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(argv[argc], nullptr);
  }
}

TEST(CommandLine, RecordAndReplayAreRefusedWithoutAFileTwiceOrTogether) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  // Both spellings count as the same option, so --record a with --record=b is a repeat. An empty
  // name after the equals sign is no file.
  const Case cases[] = {
      {{"--record"}, "tumbrix: --record needs a FILE\n"},
      {{"--replay="}, "tumbrix: --replay needs a FILE\n"},
      {{"--record", "a", "--record=b"}, "tumbrix: --record is given twice\n"},
      {{"--record", "a", "--replay", "b"},
       "tumbrix: --record and --replay cannot go together\n"},
      {{"--replay=a", "-iconic", "--record=a"},
       "tumbrix: --record and --replay cannot go together\n"},
  };
  for (const Case& c : cases) {
    // The lambda fits the four-argument function to the three that Call passes, and its own argc
    // is the variable the function may change.
    const Answer a = Call(
        [](int argc, char** argv, std::FILE* err) {
          SessionOptions options;
          return take_session_options(argc, argv, options, err);
        },
        c.args);
    EXPECT_EQ(a.status, 2) << c.line;
    EXPECT_EQ(a.printed, std::string(c.line) + kSynopsis);
  }
}

}  // namespace
