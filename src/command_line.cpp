// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <algorithm>
#include <cstring>

#include "quote.h"

namespace {

// Reads the program's command line in three passes that share argc and argv: one answers help and
// version requests, one takes out the session options, and one checks what is left and takes out
// the window geometry. The last two compact argv in place, so what they keep stays in order with a
// null after it. The session pass has to come before the window pass, which refuses any argument
// it does not know, --record included. A pass returns -1 when it neither answered nor refused
// anything, 0 after printing help or the version, and 2 after writing a message to err.
const char kSynopsis[] =
    "usage: tumbrix [--record FILE | --replay FILE] [-display DISPLAY] "
    "[-geometry WxH+X+Y] [-iconic] [-direct | -indirect] [-sync] "
    "[-gldebug]\n";

// Follows kSynopsis in the help output, its first lines indented to line up after "usage: ";
// errors print kSynopsis alone.
const char kUsage[] =
    "       tumbrix --check FILE\n"
    "       tumbrix -h | --help | --version\n"
    "Drag with the left mouse button to aim, release to shoot; q quits.\n"
    "The window may be resized: the table stays square, in its middle.\n"
    "  --record FILE     write the game to FILE as it is played\n"
    "  --replay FILE     play the game FILE holds in real time, then exit:\n"
    "                    status 0 when it ends as recorded, 1 when not\n"
    "  --check FILE      the same at full speed with no window: status 0\n"
    "                    when it ends as recorded, else 1 and the end lines\n"
    "  -display DISPLAY  open the window on that X display, not $DISPLAY\n"
    "  -geometry WxH+X+Y open the window W by H pixels, its top left at X, Y\n"
    "                    (default 500x500+0+0; either part may be left out;\n"
    "                    -X and -Y count from the right and the bottom)\n"
    "  -iconic           start iconified (under a window manager)\n"
    "  -direct           insist on direct rendering\n"
    "  -indirect         render through the X server\n"
    "  -sync             make X calls synchronously\n"
    "  -gldebug          print any OpenGL error after each frame\n"
    "  -h, --help        print this and exit\n"
    "  --version         print the version and exit\n"
    "The manual: man 6 tumbrix\n";

// Prints an argument between single quotes as a message shows text from
// outside (quote.h), at most 200 bytes of it.
void print_quoted(const char* text, std::FILE* out) {
  std::fprintf(out, "'%s'", quote(text, std::strlen(text), 200).c_str());
}

bool is(const char* arg, const char* name) {
  return std::strcmp(arg, name) == 0;
}

}  // namespace

// Looks at every argument before any is judged, so a help request wins even beside an option that
// would be refused; of help and version, the one given first is answered.
int answer_help_or_version(int argc, char** argv, std::FILE* out) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 ||
        std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kSynopsis, out);
      std::fputs(kUsage, out);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("tumbrix " TUMBRIX_VERSION "\n", out);
      return 0;
    }
  }
  return -1;
}

// Expects the slots of out to be null on entry, since a filled slot counts as an option already
// given. On a refusal argc is unchanged, though argv may already be partly compacted.
int take_session_options(int& argc, char** argv, SessionOptions& out,
                         std::FILE* err) {
  static const char* const kNames[] = {"--record", "--replay", "--check"};
  // Runs parallel to kNames: the index which picks both the name and its slot, so the two orders
  // must match.
  const char** slots[] = {&out.record, &out.replay, &out.check};
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    int which = -1;
    const char* value = nullptr;
    for (int k = 0; k < 3; ++k) {
      const std::size_t n = std::strlen(kNames[k]);
      if (std::strncmp(argv[i], kNames[k], n) != 0) continue;
      // strncmp matched only a prefix, so the next character decides: "--record" and "--record=f"
      // are taken, while "--recorder" leaves which at -1 and is kept as an ordinary argument.
      if (argv[i][n] == '\0') {
        which = k;
        value = i + 1 < argc ? argv[++i] : nullptr;
      } else if (argv[i][n] == '=') {
        which = k;
        value = argv[i] + n + 1;
      }
    }
    if (which < 0) {
      // GLUT's options that take a value keep it.
      const bool valued = std::strcmp(argv[i], "-display") == 0 ||
                          std::strcmp(argv[i], "-geometry") == 0;
      argv[kept++] = argv[i];
      // Copied along unexamined, so that in "-display --check" the second word stays the display's
      // value.
      if (valued && i + 1 < argc) argv[kept++] = argv[++i];
      continue;
    }
    const bool empty = value == nullptr || value[0] == '\0';
    if (empty || *slots[which] != nullptr) {
      std::fprintf(err, "tumbrix: %s %s\n", kNames[which],
                   empty ? "needs a FILE" : "is given twice");
      std::fputs(kSynopsis, err);
      return 2;
    }
    for (int k = 0; k < 3; ++k) {
      if (k == which || *slots[k] == nullptr) continue;
      // min and max name the pair in kNames order, whichever was typed first.
      std::fprintf(err, "tumbrix: %s and %s cannot go together\n",
                   kNames[std::min(k, which)], kNames[std::max(k, which)]);
      std::fputs(kSynopsis, err);
      return 2;
    }
    *slots[which] = value;
  }
  argv[kept] = nullptr;
  argc = kept;
  return -1;
}

// With from_right, x is the gap between the window's right edge and the screen's: 1920 - 500 - 10
// puts the left edge at 1410. A window that would start off the screen is moved to 0.
int WindowGeometry::left(int screen_width) const {
  const int at = from_right ? screen_width - width - x : x;
  return at < 0 ? 0 : at;
}

int WindowGeometry::top(int screen_height) const {
  const int at = from_bottom ? screen_height - height - y : y;
  return at < 0 ? 0 : at;
}

// Returns null on success, else the end of a message that follows the quoted text. Work is done on
// a copy, so out is untouched on failure and parts not given keep their values from out.
const char* parse_geometry(const char* text, WindowGeometry& out) {
  static const char kNotOne[] =
      "is not a geometry: give WxH+X+Y, WxH or +X+Y (a place after - "
      "counts from the right or the bottom)";
  WindowGeometry g = out;
  bool too_large = false;
  // Reads the digits at p into value, held at kMaxGeometry + 1 once past
  // it; false when there are none.
  auto number = [&](const char*& p, int& value) {
    if (*p < '0' || *p > '9') return false;
    long v = 0;
    // A held value times ten is over the limit again, so v cannot overflow however many digits
    // come, and p still ends up past the last of them.
    for (; *p >= '0' && *p <= '9'; ++p)
      if ((v = v * 10 + (*p - '0')) > kMaxGeometry) v = kMaxGeometry + 1;
    too_large = too_large || v > kMaxGeometry;
    value = static_cast<int>(v);
    return true;
  };
  const char* p = text;
  if (*p == '=') ++p;
  const char* const start = p;
  bool sized = false;
  if (*p >= '0' && *p <= '9') {
    number(p, g.width);
    sized = true;
  }
  if (*p == 'x' || *p == 'X') {
    ++p;
    if (!number(p, g.height)) return kNotOne;
    sized = true;
  }
  // The first sign is horizontal, the second vertical: "+10-20" is 10 from the left and 20 from
  // the bottom. The sign is kept apart from the number because "-0" means flush with the far edge,
  // unlike "+0".
  for (int k = 0; k < 2 && (*p == '+' || *p == '-'); ++k) {
    (k == 0 ? g.from_right : g.from_bottom) = *p++ == '-';
    if (!number(p, k == 0 ? g.x : g.y)) return kNotOne;
  }
  // Catches trailing text, a third offset, and an empty text or a lone "=".
  if (*p != '\0' || p == start) return kNotOne;
  if (too_large) return "asks for more than 32767 pixels";
  // Checked only when a size was given, so a bare place does not judge the caller's defaults.
  if (sized && (g.width == 0 || g.height == 0))
    return "gives the window no size: its width and height are at least 1";
  out = g;
  return nullptr;
}

// Repeated -geometry options add up, each parsed over the result of the last: "300x300" then
// "+5+5" sets both size and place.
int take_window_options(int& argc, char** argv, WindowGeometry& geometry,
                        std::FILE* err) {
  static const char* const kFlags[] = {"-iconic", "-direct", "-indirect",
                                       "-sync", "-gldebug"};
  bool direct = false, indirect = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool display = is(arg, "-display");
    if (display || is(arg, "-geometry")) {
      const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
      if (value == nullptr || value[0] == '\0') {
        std::fprintf(err, "tumbrix: %s needs %s\n", arg,
                     display ? "a DISPLAY" : "a geometry, WxH+X+Y");
        std::fputs(kSynopsis, err);
        return 2;
      }
      // The value is taken whatever it starts with, as "-5-5" is a valid place.
      ++i;
      if (display) {
        argv[kept++] = argv[i - 1];
        argv[kept++] = argv[i];
        continue;
      }
      if (const char* wrong = parse_geometry(value, geometry)) {
        std::fputs("tumbrix: -geometry ", err);
        print_quoted(value, err);
        std::fprintf(err, " %s\n", wrong);
        return 2;
      }
      continue;
    }
    bool flag = false;
    for (const char* name : kFlags) flag = flag || is(arg, name);
    if (!flag) {
      std::fprintf(err, "tumbrix: %s ",
                   arg[0] == '-' ? "unknown option" : "unexpected argument");
      print_quoted(arg, err);
      std::fputc('\n', err);
      std::fputs(kSynopsis, err);
      return 2;
    }
    direct = direct || is(arg, "-direct");
    indirect = indirect || is(arg, "-indirect");
    argv[kept++] = argv[i];
  }
  // Tested after the loop, so the order of the two does not matter.
  if (direct && indirect) {
    std::fputs("tumbrix: -direct and -indirect cannot go together\n", err);
    std::fputs(kSynopsis, err);
    return 2;
  }
  argv[kept] = nullptr;
  argc = kept;
  return -1;
}
