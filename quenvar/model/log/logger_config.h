#pragma once
// The logger's configuration text: INI-like sections, one per logger, with their settings.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "quenvar/model/log/logger.h"

// A configuration file of more is refused: it is read again every few seconds while the writer
// idles, and a few hundred bytes describe each of the loggers.
constexpr std::size_t kMaxLogConfigBytes = 1 << 20;

// Parses `text` into one description per section, keyed by the section name ("main" in any
// letter case is "Main"). Each section starts from the defaults with enable on. Lines that cannot
// be placed are reported through `warn` with their line number and otherwise skipped.
std::map<std::string, LoggerInfo> ParseLogConfig(std::string_view text,
                                                 const std::function<void(const std::string&)>& warn);
