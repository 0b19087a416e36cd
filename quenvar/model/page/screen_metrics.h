#pragma once
// What the model's layout takes from the screen. The scroll-bar width is fixed, not read from
// the style, so that layouts stored in experiment files come out the same on every computer.
constexpr int kVerticalScrollBarWidth = 17;
// Tables need this much more in tablet mode.
constexpr int kPadModeExtraWidth = 17;

// Tablet mode: set by the application at start-up when the screen has more than 96 dots per
// inch vertically.
extern bool g_bPadMode;
