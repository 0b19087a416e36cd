/*
 * Keeps one process-wide record of the user's role and name. The first Instance call builds it
 * with the login name, Load overwrites both fields from the profile section "User", and Save
 * writes both back.
 */
#include "quenvar/shell/user_settings.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace {
const wchar_t kSection[] = L"User";
}  // namespace

UserSettings& UserSettings::Instance() {
  static UserSettings settings;
  return settings;
}

UserSettings::UserSettings() : UserName(platform::FromUtf8(platform::LoginName())) {}

void UserSettings::Load() {
  UserType = platform::GetProfileInt(kSection, L"UserType", UserType);
  UserName = platform::GetProfileString(kSection, L"UserName", UserName);
}

void UserSettings::Save() const {
  platform::WriteProfileInt(kSection, L"UserType", UserType);
  platform::WriteProfileString(kSection, L"UserName", UserName);
}
