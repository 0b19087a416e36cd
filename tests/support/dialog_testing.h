#pragma once
// What tests of dialogs share: the message boxes a run showed, and the languages and layouts
// every window is rendered in.
#include <string>
#include <vector>

#include "platform/core/dialog_hook.h"
#include "platform/core/string_table.h"

namespace testing_support {

// The texts of the message boxes shown since the last call; the hook forgets what it recorded.
inline std::vector<std::wstring> TakeMessages() {
  std::vector<std::wstring> texts;
  for (const platform::ShownDialog& shown : platform::dialoghook::Shown())
    if (shown.kind == "message") texts.push_back(shown.text);
  platform::dialoghook::Reset();
  return texts;
}

struct RenderCase {
  platform::Language language;
  bool tablet;
  const char* name;  // the picture's suffix
};
inline const std::vector<RenderCase>& RenderCases() {
  static const std::vector<RenderCase> cases = {{platform::Language::English, false, "en"},
                                                {platform::Language::Vietnamese, false, "vi"},
                                                {platform::Language::Chinese, false, "zh"},
                                                {platform::Language::Vietnamese, true, "vi_tablet"}};
  return cases;
}

}  // namespace testing_support
