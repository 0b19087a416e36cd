#pragma once
// The ids of Dravik's texts in resources/dravik/strings/, each named once for all of Dravik's
// code. The build stops when an id here has no English text (cmake/check_string_ids.cmake), so
// keep one declaration a line, in the form below. The window's labels take their ids in its
// dialog templates.

// The modes and the value groups' captions.
constexpr unsigned kStringConstantVoltage = 200;
constexpr unsigned kStringConstantCurrent = 201;
constexpr unsigned kStringSwitchTo = 202;
constexpr unsigned kStringOutputVoltage = 203;
constexpr unsigned kStringLimitedCurrent = 204;
constexpr unsigned kStringFromVolts = 205;
constexpr unsigned kStringToVolts = 206;
constexpr unsigned kStringFromMilliamps = 207;
constexpr unsigned kStringToMilliamps = 208;

// Measured values and the connection.
constexpr unsigned kStringNoOutput = 209;
constexpr unsigned kStringConnected = 210;
constexpr unsigned kStringNone = 211;
constexpr unsigned kStringNoDevice = 212;
constexpr unsigned kStringStop = 213;
constexpr unsigned kStringGo = 214;
constexpr unsigned kStringQuit = 215;
constexpr unsigned kStringPower = 216;
constexpr unsigned kStringNotAllowed = 312;
constexpr unsigned kStringOutOfRange = 313;
constexpr unsigned kStringRampCounts = 314;
