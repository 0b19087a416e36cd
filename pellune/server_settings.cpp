/*
 * Reads and writes Pellune's settings. The server description goes through the shared server-list
 * file at ServerSettingsPath, while Auto Start and the bind address go through the profile's
 * Config section. Loading starts from the defaults and takes each stored value only if it passes
 * its length and form check. A hand-edited file therefore cannot bring in a value the window would
 * refuse.
 */
#include "pellune/server_settings.h"

#include <vector>

#include "pellune/string_ids.h"
#include "platform/core/narrow_text.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "shared/fileshare/fileshare_text.h"

namespace {

const wchar_t kConfig[] = L"Config";

bool Fits(const std::wstring& text, std::size_t limit) {
  // Empty counts as not fitting, so a required field that is blank in the file falls back to its
  // default.
  return !text.empty() && text.size() <= limit;
}

}  // namespace

std::string ServerSettingsPath() {
  return platform::JoinPath(platform::UserDataFolder(), "serverfiles/serverinfo.kvo");
}

TServer DefaultServerSettings() {
  TServer settings;
  settings.name = platform::LoadString(kStringDefaultName);
  settings.ipaddr = L"*";
  settings.port = kMinServerPort;
  settings.label = Utf8ToWide(NewGuidText());
  settings.rootpath = L"serverfiles";
  return settings;
}

TServer LoadServerSettings() {
  TServer settings = DefaultServerSettings();
  std::vector<TServer> list;
  // A missing or unreadable file, or one with no server, yields the defaults, including a freshly
  // made GUID label.
  if (!LoadServerList(list, Utf8ToWide(ServerSettingsPath()), false) || list.empty()) return settings;
  const TServer& stored = list.front();
  if (Fits(stored.name, kMaxNameLength)) settings.name = stored.name;
  if (Fits(stored.ipaddr, kMaxAddressLength)) settings.ipaddr = stored.ipaddr;
  if (IsServerPort(stored.port)) settings.port = stored.port;
  if (Fits(stored.label, kMaxLabelLength) && IsValidLabel(stored.label)) settings.label = stored.label;
  if (Fits(stored.rootpath, kMaxRootPathLength)) settings.rootpath = stored.rootpath;
  // The comment alone may be empty, so it is checked by length only.
  if (stored.comment.size() <= kMaxCommentLength) settings.comment = stored.comment;
  return settings;
}

bool SaveServerSettings(const TServer& settings) {
  // The folder is made here: a settings file that is never written would give the server a new
  // label, and every client a new folder, at each start.
  platform::MakeFolders(platform::JoinPath(platform::UserDataFolder(), "serverfiles"));
  return SaveServerList({settings}, Utf8ToWide(ServerSettingsPath()));
}

bool IsValidLabel(const std::wstring& label) {
  for (const wchar_t c : label) {
    const bool ok = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
                    c == L'-' || c == L'{' || c == L'}';
    if (!ok) return false;
  }
  // The loop accepts an empty label, so emptiness is refused here.
  return !label.empty();
}

unsigned CheckServerSettings(const TServer& settings) {
  if (settings.name.empty()) return kStringNameEmpty;
  if (!IsServerPort(settings.port)) return kStringPortInvalid;
  if (settings.label.empty()) return kStringLabelEmpty;
  if (!IsValidLabel(settings.label)) return kStringLabelInvalid;
  if (settings.rootpath.empty()) return kStringRootPathEmpty;
  return 0;
}

bool ReadAutorun() {
  return platform::GetProfileInt(kConfig, L"autorun", 1) != 0;
}

void WriteAutorun(bool autorun) {
  platform::WriteProfileInt(kConfig, L"autorun", autorun ? 1 : 0);
}

std::string ReadBindAddress() {
  const std::wstring address = platform::GetProfileString(kConfig, L"BindAddress", L"*");
  // An empty BindAddress is read as "*", the same as an unset one.
  return address.empty() ? "*" : WideToUtf8(address);
}
