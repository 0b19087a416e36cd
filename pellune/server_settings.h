#pragma once
// Pellune's own settings: the server's description, kept as the first "server" element of
// serverfiles/serverinfo.kvo in the user's data folder, and the profile's "Config" values (Auto
// Start, and the address the server listens on). A file edited by hand is checked as it is read:
// a value that could never be used gives way to its default.
#include <string>

#include "shared/fileshare/server_list.h"

// The edits' limits, in characters.
inline constexpr std::size_t kMaxNameLength = 64;
inline constexpr std::size_t kMaxAddressLength = 64;
inline constexpr std::size_t kMaxLabelLength = 64;
inline constexpr std::size_t kMaxRootPathLength = 256;
inline constexpr std::size_t kMaxCommentLength = 128;

// serverfiles/serverinfo.kvo below the user's data folder.
std::string ServerSettingsPath();
// A first start's settings: the name string 108, the address "*", port 5000, a new GUID label and
// the root path "serverfiles".
TServer DefaultServerSettings();
// The settings file's first server, every value checked; defaults for what it lacks or what could
// not be used (a label that is no label gets a new GUID).
TServer LoadServerSettings();
// Replaces the settings file with one server, its folder made first; false when it failed.
bool SaveServerSettings(const TServer& settings);

// A label names the store's folder on every client: letters, digits, "_", "-", "{" and "}".
bool IsValidLabel(const std::wstring& label);
// The Start button's checks in their order: the string id of the first that fails, or 0.
unsigned CheckServerSettings(const TServer& settings);

// Profile "Config": "autorun" (default 1) and "BindAddress" (default "*"; "127.0.0.1" keeps the
// server to this machine).
bool ReadAutorun();
void WriteAutorun(bool autorun);
std::string ReadBindAddress();
