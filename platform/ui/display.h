#pragma once
// The screen's logical resolution and the tablet layout that follows from it.
//
// QUENVAR_DPI overrides the screen's vertical logical DPI, so a test (or a user on an odd screen)
// chooses the layout: above 96 the dialogs take their tablet form with larger items.
namespace platform {

int LogicalDpiY();
bool IsHighDpiScreen();  // LogicalDpiY() > 96
// Width of the primary screen in logical pixels (1024 without a screen).
int ScreenWidth();

// The layout the dialogs use; it follows the screen unless a program sets it at start-up.
bool TabletLayout();
void SetTabletLayout(bool on);
void ResetTabletLayout();  // back to following the screen

// Height of list and combo items: 25 pixels in the tablet layout, the style's own otherwise (0).
int ListItemHeight();

}  // namespace platform
