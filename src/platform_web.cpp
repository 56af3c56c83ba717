// SPDX-License-Identifier: MIT
// The platform in a browser (platform.h): the page owns the canvas, its name
// and its pacing, so there is nothing to ask of a window system, and its
// records pass as text (web_page.cpp), so there is no record file.
#include "platform.h"

void set_window_class() {}

const char* request_swap_interval() { return nullptr; }
double frame_rate_limit() { return 0; }
void wait_for_input(int /*ms*/) {}
int open_record_file(const SessionOptions& /*options*/,
                     const TableRules& /*rules*/) {
  return -1;
}
void start_record_file() {}
