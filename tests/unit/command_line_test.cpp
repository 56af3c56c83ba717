// SPDX-License-Identifier: MIT
// The game's command line, judged before GLUT opens a display: --help and
// --version answered, -geometry read, GLUT's own options left for it, and
// anything else refused with one line that names it.

#include "command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// What a call printed and returned.
struct Answer {
  // -1 means nothing was decided and the start goes on, 0 that the question was answered, 2 that
  // the command line was refused.
  int status;
  std::string printed;
};

// Calls f(argc, argv, stream) with the program name and args, and gives
// what it printed to the stream and its status.
template <typename F>
Answer Call(F f, std::vector<std::string> args) {
  // The name goes in before any pointer is taken, since an insertion moves the strings. args is a
  // copy, so a call that rearranges its argv leaves the caller's case table as it was.
  args.insert(args.begin(), "tumbrix");
  std::vector<char*> argv;
  // &a[0] gives a writable char*, as main's argv has, and for an empty argument it points at the
  // terminating null, so the "" case works too.
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  const int status = f(static_cast<int>(args.size()), argv.data(), stream);
  // open_memstream brings text and size up to date only on a flush or a close, so the stream is
  // closed before they are read. The buffer then belongs to the caller, who frees it once it is
  // copied.
  std::fclose(stream);
  Answer answer{status, std::string(text, size)};
  std::free(text);
  return answer;
}

// The help tests compare this with the start of the output, the refusal tests with all that
// follows the error line. A change to the usage's first line has to be made here too, its newline
// included.
const char kSynopsis[] =
    "usage: tumbrix [--record FILE | --replay FILE] [-display DISPLAY] "
    "[-geometry WxH+X+Y] [-iconic] [-direct | -indirect] [-sync] "
    "[-gldebug]\n";

// Whichever of the two questions comes first is answered: "-h --version" prints the usage,
// "--version --help" the version. Other arguments before it don't matter, not even a "foo" that
// take_window_options would refuse.
TEST(CommandLine, HelpPrintsTheUsageAndVersionTheVersionBeforeGlut) {
  struct Case {
    std::vector<std::string> args;
    const char* starts;  // the output's beginning
  };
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
    // rfind with position 0 can match only at the very beginning, so 0 means that the output
    // starts with the text and npos that it does not.
    EXPECT_EQ(a.printed.rfind(c.starts, 0), 0u) << a.printed;
  }
  EXPECT_EQ(Call(answer_help_or_version, {"--version"}).printed,
            "tumbrix " TUMBRIX_VERSION "\n")
      << "the version alone";
  const std::string usage = Call(answer_help_or_version, {"--help"}).printed;
  for (const char* told :
       {"--record FILE", "--replay FILE", "-display DISPLAY", "-geometry",
        "-iconic", "-direct", "-indirect", "-sync", "-gldebug",
        "left mouse button", "q quits", "man 6 tumbrix", "-h | --help"})
    EXPECT_NE(usage.find(told), std::string::npos) << told;
  EXPECT_EQ(Call(answer_help_or_version, {"-h"}).printed, usage)
      << "-h is --help";
}

// The match is on the whole word and its case: "--helpful", "-hh" and "-H" are no questions. They
// must pass silently here, so that the later check can name them.
TEST(CommandLine, AnythingElseGoesOnToGlut) {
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

// The command line as main received it, as an argv that a call may change.
struct Argv {
  // args owns the characters that argv points into, so it must not grow or shrink once argv is
  // filled, and an Argv should be passed by reference, not copied.
  std::vector<std::string> args;
  std::vector<char*> argv;
  int argc;
  explicit Argv(std::vector<std::string> given) : args(std::move(given)) {
    args.insert(args.begin(), "tumbrix");
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    argc = static_cast<int>(args.size());
  }
  // What is left after the program's name.
  std::vector<std::string> left() const {
    // Reading stops at the current argc, which the call lowers for what it takes out, so slots
    // past the new end are never looked at.
    return std::vector<std::string>(argv.begin() + 1, argv.begin() + argc);
  }
};

// What a geometry leaves out keeps these values: "300x200" stays at +0+0, and "+10+20" stays
// 500x500.
const WindowGeometry kDefault{500, 500, 0, 0, false, false};

// The sign comes from the flag and not from the number, so "-0" and "+0" stay apart: the first
// touches the right or bottom edge, the second the left or top.
std::string Show(const WindowGeometry& g) {
  char text[96];
  std::snprintf(text, sizeof text, "%dx%d%c%d%c%d", g.width, g.height,
                g.from_right ? '-' : '+', g.x, g.from_bottom ? '-' : '+', g.y);
  return text;
}

TEST(CommandLine, GlutsOwnOptionsStayAndGeometryIsTakenOut) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> left;
    const char* geometry;  // as Show gives it
  };
  // A second -geometry adds to the first: "9x9+1+2" and then "-0-3" gives 9x9-0-3, the size kept
  // and the place replaced.
  const Case cases[] = {
      {{}, {}, "500x500+0+0"},
      {{"-display", ":1", "-iconic"},
       {"-display", ":1", "-iconic"},
       "500x500+0+0"},
      {{"-geometry", "300x200", "-sync"}, {"-sync"}, "300x200+0+0"},
      {{"-direct", "-geometry", "+10+20", "-gldebug"},
       {"-direct", "-gldebug"},
       "500x500+10+20"},
      {{"-indirect", "-geometry", "9x9+1+2", "-geometry", "-0-3"},
       {"-indirect"},
       "9x9-0-3"},
      // A display's name is GLUT's, whatever it looks like.
      {{"-display", "-geometry"}, {"-display", "-geometry"}, "500x500+0+0"},
  };
  for (const Case& c : cases) {
    Argv a(c.args);
    WindowGeometry g = kDefault;
    EXPECT_EQ(take_window_options(a.argc, a.argv.data(), g, stderr), -1)
        << c.geometry;
    EXPECT_EQ(a.left(), c.left) << c.geometry;
    // The closing null moves down with the arguments: "-geometry 300x200 -sync" takes argc from 4
    // to 2, and argv[2] is then null.
    EXPECT_EQ(a.argv[a.argc], nullptr);
    EXPECT_EQ(Show(g), c.geometry);
  }
}

TEST(CommandLine, AnythingButGlutsOwnOptionsIsRefusedByName) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
    // A malformed or out-of-range geometry gets its one line alone, as that line says what is
    // wrong with the value. Stray, unknown, incomplete or clashing options get the synopsis as
    // well.
    bool synopsis;  // the usage's first line follows
  };
  // A refused argument is printed so that it can't drive the terminal: the escape byte becomes
  // \x1b, bytes beyond ASCII become \xc2\x9b, and a backslash is doubled to stay distinct from
  // these. A long one is cut to 200 characters: 300 letters give 197 and three dots.
  const Case cases[] = {
      {{"foo"}, "tumbrix: unexpected argument 'foo'\n", true},
      {{"-iconic", "foo", "bar"}, "tumbrix: unexpected argument 'foo'\n", true},
      {{"-foo"}, "tumbrix: unknown option '-foo'\n", true},
      {{"--helpful"}, "tumbrix: unknown option '--helpful'\n", true},
      {{"-geom", "9x9"}, "tumbrix: unknown option '-geom'\n", true},
      {{"--"}, "tumbrix: unknown option '--'\n", true},
      {{""}, "tumbrix: unexpected argument ''\n", true},
      {{"a\x1b[2Jb\\\xc2\x9b"},
       "tumbrix: unexpected argument 'a\\x1b[2Jb\\\\\\xc2\\x9b'\n",
       true},
      {{"-display"}, "tumbrix: -display needs a DISPLAY\n", true},
      {{"-display", ""}, "tumbrix: -display needs a DISPLAY\n", true},
      {{"-geometry"}, "tumbrix: -geometry needs a geometry, WxH+X+Y\n", true},
      {{"-direct", "-indirect"},
       "tumbrix: -direct and -indirect cannot go together\n",
       true},
      {{"-geometry", "garbage"},
       "tumbrix: -geometry 'garbage' is not a geometry: give WxH+X+Y, WxH "
       "or +X+Y (a place after - counts from the right or the bottom)\n",
       false},
      {{"-geometry", "0x0"},
       "tumbrix: -geometry '0x0' gives the window no size: its width and "
       "height are at least 1\n",
       false},
      {{std::string(300, 'a')},
       "tumbrix: unexpected argument '" + std::string(197, 'a') + "...'\n",
       true},
      // Judged before anything after it.
      {{"-geometry", "40000x1", "foo"},
       "tumbrix: -geometry '40000x1' asks for more than 32767 pixels\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Call passes only argc, argv and a stream, so the lambda supplies the geometry, which is
    // dropped because only the status and the message are judged here.
    const Answer a = Call(
        [](int argc, char** argv, std::FILE* err) {
          WindowGeometry g = kDefault;
          return take_window_options(argc, argv, g, err);
        },
        c.args);
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(a.printed, c.line + (c.synopsis ? kSynopsis : ""));
  }
}

TEST(CommandLine, GeometryReadsSizeAndPlaceAsXWritesThem) {
  struct Case {
    const char* text;
    const char* read;  // as Show gives it, or the refusal's reason
  };
  const char* const kNotOne =
      "is not a geometry: give WxH+X+Y, WxH or +X+Y (a place after - counts "
      "from the right or the bottom)";
  const char* const kNoSize =
      "gives the window no size: its width and height are at least 1";
  const char* const kTooLarge = "asks for more than 32767 pixels";
  // The large numbers catch overflow: 4294967936 is 2^32 + 640, which would pass as a width of 640
  // if it wrapped in 32 bits, and the twenty nines don't fit 64 bits. Leading zeros add digits but
  // no size, so "00000000640" is still 640.
  const Case cases[] = {
      {"640x480", "640x480+0+0"},
      {"640X480", "640x480+0+0"},
      {"=640x480+1+2", "640x480+1+2"},
      {"+200+200", "500x500+200+200"},
      {"+7", "500x500+7+0"},
      {"-0-0", "500x500-0-0"},
      {"300x200-10+20", "300x200-10+20"},
      {"300x200+10-20", "300x200+10-20"},
      {"300", "300x500+0+0"},
      {"x300", "500x300+0+0"},
      {"1x1", "1x1+0+0"},
      {"32767x32767+32767-32767", "32767x32767+32767-32767"},
      {"00000000640x480", "640x480+0+0"},
      {"garbage", kNotOne},
      {"", kNotOne},
      {"=", kNotOne},
      {"640x", kNotOne},
      {"640x480+", kNotOne},
      {"640x480+1+", kNotOne},
      {"640x480+1+2+3", kNotOne},
      {"+-5+0", kNotOne},
      {"640x-480", kNotOne},
      {"640x480 ", kNotOne},
      {" 640x480", kNotOne},
      {"0x0", kNoSize},
      {"0x480", kNoSize},
      {"640x0", kNoSize},
      {"0", kNoSize},
      {"0+5+5", kNoSize},
      {"32768x1", kTooLarge},
      {"1x1+32768+0", kTooLarge},
      {"1x1+0-99999999999999999999", kTooLarge},
      {"4294967936x480", kTooLarge},
  };
  for (const Case& c : cases) {
    WindowGeometry g = kDefault;
    const char* wrong = parse_geometry(c.text, g);
    // parse_geometry returns null when it has read the text, and otherwise the reason, so one
    // column can hold either result.
    EXPECT_EQ(wrong ? std::string(wrong) : Show(g), c.read) << c.text;
    if (wrong) {
      // A text can start well and fail late, as "640x480+1+" does. Nothing of it may reach g, so
      // the values are stored only once the whole text is accepted.
      EXPECT_EQ(Show(g), Show(kDefault)) << c.text << " left alone";
    }
  }
}

TEST(CommandLine, APlaceFromTheRightOrTheBottomCountsFromThoseEdges) {
  struct Case {
    WindowGeometry g;
    int left, top;  // on a screen of 1280 by 1024
  };
  // From the far edge, the place is screen minus window minus distance: 1280 - 300 - 10 = 970 and
  // 1024 - 200 - 20 = 804. A negative result becomes 0, as with 1280 - 300 - 1270 = -290.
  const Case cases[] = {
      {{500, 500, 0, 0, false, false}, 0, 0},
      {{300, 200, 10, 20, false, false}, 10, 20},
      {{500, 500, 0, 0, true, true}, 780, 524},
      {{300, 200, 10, 20, true, false}, 970, 20},
      {{300, 200, 10, 20, false, true}, 10, 804},
      // A window wider or taller than the screen keeps its left and top
      // edges on it.
      {{2000, 1100, 0, 0, true, true}, 0, 0},
      {{300, 200, 1270, 1000, true, true}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.g.left(1280), c.left) << Show(c.g);
    EXPECT_EQ(c.g.top(1024), c.top) << Show(c.g);
  }
}

TEST(CommandLine, RecordAndReplayTakeTheirFilesAndLeaveGlutItsOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* record;
    const char* replay;
    std::vector<std::string> left;
    // Null by default, so that only the row about --check has to give it.
    const char* check = nullptr;
  };
  // An option that needs a value takes the next word whatever it looks like: -display takes
  // "--record" as its display, and --record takes "-x" as its file. "foo" is left in place, for
  // take_window_options to judge.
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
      {{"--check", "c.rec", "-sync"}, nullptr, nullptr, {"-sync"}, "c.rec"},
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
    // EXPECT_STREQ holds a null equal only to another null, so an option that was not given is
    // told apart from one with an empty name.
    EXPECT_STREQ(options.record, c.record);
    EXPECT_STREQ(options.replay, c.replay);
    EXPECT_STREQ(options.check, c.check);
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
  // An empty name after "=" counts as no file, and both spellings of an option count towards
  // "given twice". Two modes clash in either order, and the message names them in a fixed order:
  // --record, --replay, --check.
  const Case cases[] = {
      {{"--record"}, "tumbrix: --record needs a FILE\n"},
      {{"--replay="}, "tumbrix: --replay needs a FILE\n"},
      {{"--record", "a", "--record=b"}, "tumbrix: --record is given twice\n"},
      {{"--record", "a", "--replay", "b"},
       "tumbrix: --record and --replay cannot go together\n"},
      {{"--replay=a", "-iconic", "--record=a"},
       "tumbrix: --record and --replay cannot go together\n"},
      {{"--check"}, "tumbrix: --check needs a FILE\n"},
      {{"--check", "a", "--replay", "a"},
       "tumbrix: --replay and --check cannot go together\n"},
      {{"--check=a", "--record", "b"},
       "tumbrix: --record and --check cannot go together\n"},
  };
  for (const Case& c : cases) {
    const Answer a = Call(
        [](int argc, char** argv, std::FILE* err) {
          SessionOptions options;
          return take_session_options(argc, argv, options, err);
        },
        c.args);
    EXPECT_EQ(a.status, 2) << c.line;
    // Unlike a bad geometry, each of these refusals is followed by the synopsis.
    EXPECT_EQ(a.printed, std::string(c.line) + kSynopsis);
  }
}

}  // namespace
