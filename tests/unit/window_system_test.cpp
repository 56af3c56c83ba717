// SPDX-License-Identifier: MIT
#include "window_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "world_test.h"

namespace {

using fake_glut::Call;
using fake_glut::kWindow;

// The swap-interval requests among the recorded calls.
std::vector<Call> Requests() {
  return fake_glut::named(fake_glut::calls(), "glXSwapInterval");
}

using WindowSystem = WorldTest;

TEST_F(WindowSystem, AsksForIntervalZeroThroughEXTBeforeMESAWhereverListed) {
  struct Case {
    const char* extensions;
    const char* call;  // null: nothing is asked
    std::vector<double> args;
  };
  const Case cases[] = {
      {"GLX_EXT_swap_control", "glXSwapIntervalEXT", {kWindow, 0}},
      {"GLX_MESA_swap_control", "glXSwapIntervalMESA", {0}},
      {"GLX_ARB_create_context GLX_MESA_swap_control GLX_EXT_swap_control",
       "glXSwapIntervalEXT",
       {kWindow, 0}},
      {"GLX_EXT_swap_control_tear GLX_MESA_swap_control",
       "glXSwapIntervalMESA",
       {0}},
      {"GLX_SGI_swap_control", nullptr, {}},
      {"GLX_EXT_swap_control_tear XGLX_MESA_swap_control", nullptr, {}},
      {"", nullptr, {}},
      {nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extensions ? c.extensions : "(no list)");
    reset_world();
    // The list in a buffer of the test's own: a string literal could share
    // its bytes with the game's extension names and hide a mix-up of the two.
    std::vector<char> list;
    if (c.extensions)
      list.assign(c.extensions, c.extensions + std::strlen(c.extensions) + 1);
    fake_glut::set_glx_extensions(c.extensions ? list.data() : nullptr);
    request_unsynced_swaps();
    const std::vector<Call> asked = Requests();
    if (c.call == nullptr) {
      EXPECT_TRUE(asked.empty()) << "nothing is asked";
      continue;
    }
    ASSERT_EQ(asked.size(), 1u) << "asked once";
    EXPECT_EQ(asked[0].name, c.call);
    EXPECT_EQ(asked[0].args, c.args);
    EXPECT_EQ(asked[0].text, "") << "on the current display";
  }
}

TEST_F(WindowSystem, QueriesTheWindowsScreen) {
  request_unsynced_swaps();
  const auto& calls = fake_glut::calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "XGetWindowAttributes");
  EXPECT_EQ(calls[0].args, (std::vector<double>{kWindow}));
  EXPECT_EQ(calls[1].name, "glXQueryExtensionsString");
  EXPECT_EQ(calls[1].args, (std::vector<double>{0}));
}

TEST_F(WindowSystem, NamesTheWindowsClassForTheDesktopEntry) {
  set_window_class();
  const auto& calls = fake_glut::calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "XSetClassHint");
  EXPECT_EQ(calls[0].args, (std::vector<double>{kWindow}));
  EXPECT_EQ(calls[0].text, "tumbrix/Tumbrix");
  EXPECT_EQ(calls[1].name, "XFlush");
}

TEST_F(WindowSystem, WithoutTheWindowsAttributesNothingIsAsked) {
  fake_glut::set_window_attributes_fail(true);
  request_unsynced_swaps();
  EXPECT_EQ(fake_glut::names(fake_glut::calls()),
            std::vector<std::string>{"XGetWindowAttributes"})
      << "no extension query and no request after the failed query";
}

TEST_F(WindowSystem, WithoutACurrentContextNothingIsAskedOrSet) {
  struct Case {
    bool display, drawable;
  };
  for (const Case& c :
       {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "display " << c.display << ", drawable " << c.drawable);
    reset_world();
    fake_glut::set_current_context(c.display, c.drawable);
    request_unsynced_swaps();
    set_window_class();
    EXPECT_TRUE(fake_glut::calls().empty()) << "no GLX or Xlib call";
  }
}

}  // namespace
