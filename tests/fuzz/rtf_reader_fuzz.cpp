// Rich text is outside input: any bytes must read without a crash, a hang or unbounded memory,
// and whatever was read must write back without a raw '<' or '>'.
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/controls/rtf_reader.h"
#include "platform/controls/rtf_writer.h"
#include "platform/core/rtf_filter.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    QTextDocument document;
    platform::rtf::ReadRtf(bytes, document);
  }
  const std::string filtered = platform::rtf::FilterAngleBrackets(bytes);
  if (filtered.find_first_of(std::string("<>\0", 3)) != std::string::npos) std::abort();
  QTextDocument document;
  platform::rtf::ReadRtf(filtered, document);
  const std::string written = platform::rtf::WriteRtf(document);
  if (written.find_first_of(std::string("<>\0", 3)) != std::string::npos) std::abort();
  return 0;
}
