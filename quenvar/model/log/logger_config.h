#pragma once
// The logger's configuration text: INI-like sections, one per logger, with their settings.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "quenvar/model/log/logger.h"

// Parses `text` into one description per section, keyed by the section name ("main" in any
// letter case is "Main"). Each section starts from the defaults with enable on. Lines that cannot
// be placed are reported through `warn` with their line number and otherwise skipped.
std::map<std::string, LoggerInfo> ParseLogConfig(std::string_view text,
                                                 const std::function<void(const std::string&)>& warn);
