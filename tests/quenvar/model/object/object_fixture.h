#pragma once
// What the object-model tests share: a spy subscriber and a spy window that record every message
// they receive, and printing and parsing single elements.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/window.h"
#include "platform/core/xml_form.h"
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

// The element an object writes, with LF line ends.
template <class T>
std::string Print(const T& object) {
  platform::XmlWriter out;
  object.WriteXml(out);
  return out.Written();
}

// Parses one element into `document` (emptied first), which keeps it alive; an empty node when
// the text is not XML.
inline pugi::xml_node Parse(pugi::xml_document& document, const std::string& xml) {
  platform::ParseXml(document, xml, {64, SIZE_MAX});
  return document.document_element();
}

// What `read` writes after reading the element `written` wrote: the same text when the element
// travels whole.
template <class T>
std::string RoundTrip(const T& written, T& read) {
  pugi::xml_document document;
  EXPECT_NO_THROW(read.ReadXml(Parse(document, Print(written))));
  return Print(read);
}

}  // namespace model_test
