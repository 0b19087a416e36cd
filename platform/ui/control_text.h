#pragma once
// What the sources of the standard controls share, not for their callers: texts from the windows
// code's wide strings to Qt, the text argument of a control message, and the role item data is
// kept under.
#include <QString>

#include <string>

#include "platform/core/messages.h"

namespace platform::control_text {

constexpr int kItemDataRole = Qt::UserRole;

inline QString Q(const std::wstring& s) {
  return QString::fromStdWString(s);
}

// A message's text argument; a null one is the empty text.
inline const wchar_t* TextArg(LParam l) {
  return l ? reinterpret_cast<const wchar_t*>(l) : L"";
}

}  // namespace platform::control_text
