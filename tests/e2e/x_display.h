// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_E2E_X_DISPLAY_H
#define TUMBRIX_TESTS_E2E_X_DISPLAY_H

// The end-to-end driver's X helpers: starting and ending the game, finding
// and grabbing its window, judging pixels, and real pointer and key events
// through XTest.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

/// The display in $DISPLAY, opened by main.
extern Display* dpy;
/// The game to start.
extern const char* game_path;

// The game as it opens: its window (window_width and window_height in
// game.h) at the screen's top-left corner shows exactly the table (table_min
// and table_size), the cue ball starts at table (-50, -50) and the object
// ball at the centre, both of radius 10 (ball.h). The driver plays the real
// binary and links none of its code, so these four facts are restated here,
// once, and the first-frame scenario fails when they no longer hold; every
// other figure of the window is derived from them. Window pixels count from
// the top left.
constexpr int kWindowSize = 500;
constexpr double kTableMin = -100, kTableSize = 200;
constexpr double kCueStart = -50;
constexpr double kRadius = 10;

constexpr double kPixelsPerUnit = kWindowSize / kTableSize;
constexpr int kCentre = kWindowSize / 2;
constexpr int kCueStartX =
    static_cast<int>((kCueStart - kTableMin) * kPixelsPerUnit);
constexpr int kCueStartY = kWindowSize - kCueStartX;
constexpr int kBallRadius = static_cast<int>(kRadius * kPixelsPerUnit);
// Where the pointer waits while a key is sent: on the table, clear of both
// balls.
constexpr int kRestX = 400, kRestY = 100;

/// Returns window pixels (top-left origin) as table units.
inline double TableX(double px) { return px / kPixelsPerUnit + kTableMin; }
inline double TableY(double py) {
  return kTableMin + kTableSize - py / kPixelsPerUnit;
}

/// A window's pixels, top row first, as 0xRRGGBB.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned> px;
  unsigned at(int x, int y) const { return px[size_t(y) * width + x]; }
  bool operator==(const Image& o) const {
    return width == o.width && height == o.height && px == o.px;
  }
};

inline int Red(unsigned c) { return (c >> 16) & 0xff; }
inline int Green(unsigned c) { return (c >> 8) & 0xff; }
inline int Blue(unsigned c) { return c & 0xff; }
/// The table's green (0, 0.7, 0).
bool IsTable(unsigned c);
bool IsWhite(unsigned c);
bool IsRed(unsigned c);

/// The centre of the pixels that pass a test, in window pixels, and their
/// number.
struct Blob {
  double x = 0, y = 0;
  long n = 0;
};
Blob Centroid(const Image& img, bool (*test)(unsigned));

/// A running game: its process and its window (0 when none was found).
struct Game {
  pid_t pid = -1;
  Window win = 0;
};

/// Starts the game with env's NAME=value settings added to the driver's
/// environment and with args, its standard error into the file stderr_path
/// (empty: the driver's), and waits for its window and first frame.
Game Launch(const std::vector<std::string>& env = {},
            const std::vector<std::string>& args = {},
            const std::string& stderr_path = {});
/// Returns whether the game's process still runs.
bool Alive(const Game& g);
/// Waits for the game to end; returns its exit status, or -1.
int WaitExit(Game& g, double seconds);
/// Kills the game if it still runs.
void Kill(Game& g);
/// Ends the game with q; returns whether it exited with status 0.
bool Quit(Game& g);

/// Returns the window's WM_CLASS as "name/class", or "" when it has none.
std::string WindowClass(Window w);
/// Returns the window's title (WM_NAME), or "" when it has none.
std::string WindowTitle(Window w);
XWindowAttributes Attributes(Window w);
/// Returns the window's pixels.
Image Grab(Window w);
/// Waits until the frame has not changed for a second and a half: the balls
/// are at rest. Calls seen() on every frame on the way.
bool WaitStill(Window w, Image& out, double seconds,
               const std::function<void(const Image&)>& seen = nullptr);

void MoveTo(int x, int y);
/// Presses (down) or releases the left button.
void Button(bool down);
/// Drags with the left button in small steps, leaving the button held.
void PressAndDrag(int x0, int y0, int x1, int y1);
/// Types the key, with shift when asked.
void Key(unsigned long keysym, bool shift);
/// Gives the game's window the keyboard.
void Focus(const Game& g);

}  // namespace e2e

#endif  // TUMBRIX_TESTS_E2E_X_DISPLAY_H
