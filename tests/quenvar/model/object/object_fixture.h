#pragma once
// What the object-model tests share: a spy subscriber and a spy window that record every message
// they receive, and printing and parsing single elements.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/window.h"
#include "quenvar/model/object/broadcast.h"

namespace model_test {

// One message as a receiver saw it.
struct Received {
  int code = 0;
  int first = 0;
  int count = 0;
  ObjectId sender = 0;
  friend bool operator==(const Received& a, const Received& b) {
    return a.code == b.code && a.first == b.first && a.count == b.count && a.sender == b.sender;
  }
  friend std::ostream& operator<<(std::ostream& out, const Received& r) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(r.code));
    return out << "{" << code << ", first " << r.first << ", count " << r.count << ", from " << r.sender << "}";
  }
};

// Subscribes to objects (or stands in for a page) and records what reaches its OnBroadcast.
class Spy : public TBroadcast {
 public:
  std::vector<Received> received;
  bool OnBroadcast(const TBroadcastMsg& msg) override {
    received.push_back(Received{msg.code, msg.first, msg.count, msg.sender ? msg.sender->ID : 0});
    return TBroadcast::OnBroadcast(msg);
  }
  // What arrived since the last call.
  std::vector<Received> Take() { return std::exchange(received, {}); }
};

// A listening window that records the WM_BROADCAST messages it receives.
class SpyWindow : public platform::MessageWindow {
 public:
  std::vector<Received> received;
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override {
    if (message == WM_BROADCAST) {
      const auto& msg = *reinterpret_cast<const TBroadcastMsg*>(wParam);
      received.push_back(Received{msg.code, msg.first, msg.count, msg.sender ? msg.sender->ID : 0});
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<Received> Take() { return std::exchange(received, {}); }
};

inline std::string Print(const TiXmlElement& element) {
  TiXmlPrinter printer;
  element.Accept(&printer);
  return printer.Str();
}

// What `read` writes after reading the element `written` wrote, handed over in memory as a copy
// does, without printing and parsing it between: the same text when the element travels whole.
template <class T>
std::string InMemoryRoundTrip(const T& written, T& read) {
  const auto element = written.WriteXml();
  EXPECT_NO_THROW(read.ReadXml(element.get()));
  return Print(*read.WriteXml());
}

// Parses one element into `document` (emptied first), which keeps it alive.
inline const TiXmlElement* Parse(TiXmlDocument& document, const std::string& xml) {
  document.Clear();
  document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return document.RootElement();
}

}  // namespace model_test
