#pragma once
// The filter every rich text passes on its way into the control: the experiment file keeps the
// guidance inside XML, so '<' and '>' bytes become '[' and ']'. Binary picture data (\bin) is
// re-encoded as hex first, so the filter cannot corrupt it, and NUL bytes, which would cut the
// stored guidance short, are dropped.
#include <string>
#include <string_view>

namespace platform::rtf {

// `converted` is set when a '<' or '>' was replaced.
std::string FilterAngleBrackets(std::string_view bytes, bool* converted = nullptr);

}  // namespace platform::rtf
