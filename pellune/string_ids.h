#pragma once
// The ids of Pellune's texts in resources/pellune/strings/, each named once for all of Pellune's
// code. The build stops when an id here has no English text (cmake/check_string_ids.cmake), so
// keep one declaration a line, in the form below. The window's labels take their ids in its
// dialog templates.

constexpr unsigned kStringAboutBox = 101;  // the context menu's About item
constexpr unsigned kStringDefaultName = 108;

// The Start button: its texts, and its refusals of settings it cannot start with.
constexpr unsigned kStringNameEmpty = 109;
constexpr unsigned kStringPortInvalid = 110;
constexpr unsigned kStringLabelEmpty = 111;
constexpr unsigned kStringLabelInvalid = 112;
constexpr unsigned kStringRootPathEmpty = 113;
constexpr unsigned kStringStartFailed = 114;
constexpr unsigned kStringStopFailed = 115;
constexpr unsigned kStringStart = 116;
constexpr unsigned kStringStop = 117;
