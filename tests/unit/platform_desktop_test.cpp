// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform.h"
#include "world_test.h"

namespace {

using fake_glut::Call;
using fake_glut::kWindow;

using WindowSystem = WorldTest;

TEST_F(WindowSystem, NamesTheWindowsClassForTheDesktopEntry) {
  set_window_class();
  const auto& calls = fake_glut::calls();
  const Call* hint = nullptr;
  for (const Call& c : calls)
    if (c.name == "XSetClassHint") hint = &c;
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->args, (std::vector<double>{kWindow}));
  EXPECT_EQ(hint->text, "tumbrix/Tumbrix");
  ASSERT_LT(hint + 1, calls.data() + calls.size());
  EXPECT_EQ(hint[1].name, "XFlush") << "sent at once";
}

// The window class and a window manager: the class is set at once; when a
// window manager runs, the window is withdrawn once the window manager holds
// it and mapped again once it has let go, so that the window manager reads
// the class when it takes the window on anew.
using WindowClass = WorldTest;

TEST_F(WindowClass, IsSetThenAWindowManagerTakesTheWindowOnAnew) {
  using fake_glut::WindowManager;
  constexpr long kNone = fake_glut::kNoWmState;
  constexpr long kNoItems = fake_glut::kWmStateOfNoItems;
  constexpr long kWithdrawn = 0, kNormal = 1, kIconic = 3;
  const std::vector<std::string> kSet = {"XSetClassHint", "XFlush",
                                         "XGetWindowAttributes", "XInternAtom"};
  std::vector<std::string> runs = kSet;
  runs.insert(runs.end(),
              {"XGetSelectionOwner", "XInternAtom", "XWithdrawWindow",
               "XGetWMHints", "XMapWindow", "XFlush"});
  // Each wait reads WM_STATE, then sleeps 10 ms before it reads again; after
  // 100 reads, about a second, it gives up.
  constexpr long kGivesUp = 100;
  struct Case {
    const char* window_manager;
    WindowManager wm;
    std::vector<long> states;  // WM_STATE, read after read
    // How often WM_STATE is read before and after the withdrawal.
    int reads_before, reads_after;
  };
  const Case cases[] = {
      {"none has run", WindowManager::kNeverRan, {}, 0, 0},
      {"one ran, but is gone", WindowManager::kGone, {}, 0, 0},
      {"holds the window, lets go at once",
       WindowManager::kRuns,
       {kNormal, kNone},
       1,
       1},
      {"takes the window on at the third read, says Withdrawn later",
       WindowManager::kRuns,
       {kNone, kNone, kNormal, kNormal, kWithdrawn},
       3,
       2},
      {"holds it iconic, then deletes WM_STATE",
       WindowManager::kRuns,
       {kIconic, kIconic, kNone},
       1,
       2},
      {"never sets WM_STATE", WindowManager::kRuns, {}, kGivesUp, 1},
      {"never lets go", WindowManager::kRuns, {kNormal}, 1, kGivesUp},
      {"WM_STATE cannot be read: never held",
       WindowManager::kRuns,
       {fake_glut::kWmStateReadFails},
       kGivesUp,
       1},
      {"sets a WM_STATE of no items: never held",
       WindowManager::kRuns,
       {kNoItems},
       kGivesUp,
       1},
      {"holds the window, then leaves WM_STATE with no items",
       WindowManager::kRuns,
       {kNormal, kNormal, kNoItems},
       1,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window_manager);
    reset_world();
    fake_glut::set_window_manager(c.wm, c.states);
    set_window_class();
    std::vector<std::string> names;
    int reads = 0, reads_before = 0;
    for (const Call& call : fake_glut::calls()) {
      EXPECT_EQ(call.text.find("another display"), std::string::npos)
          << call.name << " on the current display";
      if (call.name == "XGetWindowProperty") {
        ++reads;
        // The window's own WM_STATE, its first long, left in place.
        const double state = fake_glut::kWmStateAtom;
        EXPECT_EQ(call.args,
                  (std::vector<double>{kWindow, state, 0, 1, 0, state}));
        continue;
      }
      names.push_back(call.name);
      if (call.name == "XSetClassHint") {
        EXPECT_EQ(call.text, "tumbrix/Tumbrix");
        EXPECT_EQ(call.args, (std::vector<double>{kWindow}));
      } else if (call.name == "XInternAtom" && names.size() == 4) {
        EXPECT_EQ(call.text, "WM_S0") << "the window's screen's manager";
        EXPECT_EQ(call.args, (std::vector<double>{1})) << "only if it exists";
      } else if (call.name == "XInternAtom") {
        EXPECT_EQ(call.text, "WM_STATE");
      } else if (call.name == "XWithdrawWindow") {
        EXPECT_EQ(call.args, (std::vector<double>{kWindow, 0}))
            << "from the window's own screen";
        reads_before = reads;
      } else if (call.name == "XMapWindow") {
        EXPECT_EQ(call.args, (std::vector<double>{kWindow}));
        EXPECT_EQ(names.size(), runs.size() - 1) << "after the withdrawal";
      }
    }
    std::vector<std::string> expected = kSet;
    if (c.wm == WindowManager::kGone) expected.push_back("XGetSelectionOwner");
    if (c.wm == WindowManager::kRuns) expected = runs;
    EXPECT_EQ(names, expected);
    const int reads_after = reads - reads_before;
    EXPECT_EQ(reads_before, c.reads_before) << "waiting for it to take hold";
    EXPECT_EQ(reads_after, c.reads_after) << "waiting for it to let go";
    // A sleep after every read that did not end its wait, 10 ms each.
    const long sleeps = (c.reads_before > 0 ? c.reads_before - 1 : 0) +
                        (c.reads_after > 0 ? c.reads_after - 1 : 0) +
                        (c.reads_before == kGivesUp) +
                        (c.reads_after == kGivesUp);
    EXPECT_EQ(fake_glut::sleeps(), sleeps);
    EXPECT_EQ(fake_glut::slept_ns(), sleeps * 10000000LL);
    EXPECT_EQ(fake_glut::unfreed(), 0) << "every reply freed";
  }
}

TEST_F(WindowClass, ComesBackShownWhateverStateItWasAskedToStartIn) {
  // GLUT hands the window over only once it is shown: under -iconic, once the
  // user has restored it. So it is mapped again asking to be shown, and the
  // other hints stay as they were.
  constexpr int kNormal = 1, kIconic = 3;  // ICCCM's NormalState, IconicState
  constexpr double kStateAndInput = 3;     // StateHint | InputHint
  struct Case {
    const char* hints;
    int initial_state;        // -1: no WM_HINTS
    std::vector<double> set;  // XSetWMHints: window, flags, state, input
  };
  const Case cases[] = {
      {"ask to start shown", kNormal, {}},
      {"ask to start iconic", kIconic, {kWindow, kStateAndInput, kNormal, 1}},
      {"none", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hints);
    reset_world();
    fake_glut::set_window_manager(fake_glut::WindowManager::kRuns,
                                  {1, fake_glut::kNoWmState});
    fake_glut::set_initial_state(c.initial_state);
    set_window_class();
    std::vector<double> set;
    bool mapped_after = false;
    for (const Call& call : fake_glut::calls()) {
      if (call.name == "XSetWMHints") set = call.args;
      if (call.name == "XMapWindow") mapped_after = !set.empty();
    }
    EXPECT_EQ(set, c.set);
    if (!c.set.empty()) {
      EXPECT_TRUE(mapped_after) << "set before the map";
    }
    EXPECT_EQ(fake_glut::unfreed(), 0) << "the hints freed";
  }
}

TEST_F(WindowSystem, WithoutACurrentContextNothingIsSet) {
  struct Case {
    bool display, drawable;
  };
  for (const Case& c :
       {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "display " << c.display << ", drawable " << c.drawable);
    reset_world();
    fake_glut::set_current_context(c.display, c.drawable);
    set_window_class();
    EXPECT_TRUE(fake_glut::calls().empty()) << "no GLX or Xlib call";
  }
}

}  // namespace

namespace {

// The swap interval: 1, through the first swap-control extension the
// driver lists and gives the function of; none without one.
using SwapInterval = WorldTest;

TEST_F(SwapInterval, IsOneThroughTheFirstSwapControlTheDriverOffers) {
  struct Case {
    const char* extensions;
    const char* used;  // null: none
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"", nullptr, {}},
      {"GLX_ARB_create_context GLX_EXT_swap_control_tear GLX_SGIX_fbconfig",
       nullptr,
       {}},
      {"GLX_EXT_swap_control",
       "EXT",
       {"glXGetProcAddress", "glXSwapIntervalEXT"}},
      {"GLX_ARB_multisample GLX_MESA_swap_control",
       "MESA",
       {"glXGetProcAddress", "glXSwapIntervalMESA"}},
      {"GLX_SGI_swap_control",
       "SGI",
       {"glXGetProcAddress", "glXSwapIntervalSGI"}},
      {"GLX_SGI_swap_control GLX_MESA_swap_control GLX_EXT_swap_control",
       "EXT",
       {"glXGetProcAddress", "glXSwapIntervalEXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("extensions \"") + c.extensions + "\"");
    reset_world();
    fake_glut::set_glx_extensions(c.extensions);
    const char* used = request_swap_interval();
    EXPECT_EQ(used ? std::string(used) : "none",
              c.used ? std::string(c.used) : "none");
    EXPECT_EQ(fake_glut::names(fake_glut::calls()), c.calls);
    if (!c.calls.empty()) {
      const Call& set = fake_glut::calls().back();
      EXPECT_EQ(set.args.back(), 1) << "the interval";
      if (set.name == "glXSwapIntervalEXT") {
        EXPECT_EQ(set.args.front(), kWindow) << "of the game's window";
      }
    }
  }
  reset_world();
  fake_glut::set_glx_extensions("GLX_EXT_swap_control");
  fake_glut::set_current_context(true, false);
  EXPECT_EQ(request_swap_interval(), nullptr) << "no window current";
  EXPECT_TRUE(fake_glut::calls().empty());
}

// The refresh rate the frames are paced to: the RandR mode of the CRTC that
// shows the window's centre.
using RefreshRate = WorldTest;

TEST_F(RefreshRate, IsTheModeOfTheCrtcUnderTheWindowsCentreElse60) {
  using fake_glut::Crtc;
  // 1920 by 1080 at 148.5 MHz over 2200 by 1125: 60 Hz; at 2560 by 1440,
  // 241.5 MHz over 2720 by 1481: 59.951 Hz; 144 Hz; 1080i at 74.25 MHz,
  // a field each refresh: 60 Hz; a double-scanned 640 by 480 at 50.35 MHz
  // over 800 by 525... : 59.94 Hz.
  const Crtc hd{0, 0, 1920, 1080, 0x51, 148500000, 2200, 1125, 0};
  const Crtc qhd{1920, 0, 2560, 1440, 0x52, 241500000, 2720, 1481, 0};
  const Crtc fast{0, 1080, 1920, 1080, 0x53, 325080000, 2080, 1085, 0};
  const Crtc interlaced{0, 0, 1920, 1080, 0x54, 74250000, 2200, 1125, 0x10};
  const Crtc double_scan{0, 0, 320, 240, 0x55, 50350000, 800, 525, 0x20};
  const Crtc no_clock{0, 0, 1024, 768, 0x56, 0, 0, 0, 0};
  const Crtc unlit{0, 0, 1920, 1080, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    int major, minor;
    std::vector<Crtc> crtcs;
    int window_x, window_y;
    double hz;
  };
  const Case cases[] = {
      {"no RandR", 0, 0, {}, 0, 0, 60},
      {"RandR 1.2, without the current resources", 1, 2, {hd}, 0, 0, 60},
      {"one monitor", 1, 6, {hd}, 0, 0, 60},
      {"the centre on the second", 1, 6, {hd, qhd}, 2000, 100, 59.951},
      {"the centre on the first, lower", 1, 6, {qhd, fast}, 100, 1200, 144.04},
      {"off every monitor: the lowest", 1, 6, {fast, qhd}, 5000, 5000, 59.951},
      {"interlaced", 1, 6, {interlaced}, 0, 0, 60},
      {"double-scanned", 1, 6, {double_scan}, 0, 0, 59.94},
      {"a mode without a pixel clock (Xvfb)", 1, 6, {no_clock}, 0, 0, 60},
      {"an unlit CRTC under the window", 1, 6, {unlit, qhd}, 0, 0, 59.951},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_world();
    fake_glut::set_randr(c.major, c.minor, c.crtcs);
    fake_glut::set_window_geometry(c.window_x, c.window_y, 500, 500);
    EXPECT_NEAR(frame_rate_limit(), c.hz, 0.01);
    EXPECT_EQ(fake_glut::unfreed(), 0) << "every reply freed";
  }
  reset_world();
  fake_glut::set_randr(1, 6, {hd});
  fake_glut::set_window_attributes_fail(true);
  EXPECT_EQ(frame_rate_limit(), 60) << "a window without attributes";
}

// The sleep of the idle callback: on the display's connection, for the
// time asked, unless Xlib already holds an event.
using WaitForInput = WorldTest;

TEST_F(WaitForInput, PollsTheConnectionUnlessAnEventIsQueued) {
  wait_for_input(17);
  EXPECT_EQ(fake_glut::polls(), 1);
  EXPECT_EQ(fake_glut::polled_ms(), 17);
  fake_glut::set_pending_events(2);
  wait_for_input(17);
  EXPECT_EQ(fake_glut::polls(), 1) << "an event waits: no sleep";
  fake_glut::set_pending_events(0);
  fake_glut::set_current_context(false, false);
  wait_for_input(17);
  EXPECT_EQ(fake_glut::polls(), 1) << "no display: no sleep";
}

}  // namespace
