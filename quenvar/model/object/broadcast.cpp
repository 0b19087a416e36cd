/*
 * Delivers change messages and keeps the bookkeeping behind them. SubscriberSet passes each real
 * insert and removal of a subscriber id to IndexSubscriber, so the registry's listen index stays
 * in step with it. BroadcastChange stamps the message and calls OnBroadcast on each found
 * subscriber other than the sender. The default OnBroadcast passes the message on to that
 * receiver's own windows through SendToWindows. After the subscribers, BroadcastChange sends to
 * the sender's windows. Each object owns a lifetime_ token that ObjectWatch observes weakly, so
 * every loop can stop as soon as a handler has destroyed the object it walks for.
 */
#include "quenvar/model/object/broadcast.h"

#include <cstring>

#include "platform/core/timers.h"
#include "platform/core/window.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/text_conversion.h"

namespace {

// WM_BROADCAST to every listening window of `owner` that is still a window, with the owner's id.
// Stops when a handler destroys the owner or the message's sender: the rest would be told of an
// object that is gone, through a dangling sender.
void SendToWindows(const TBroadcast& owner, const TBroadcastMsg& msg) {
  const ObjectWatch ownerWatch(&owner);
  const ObjectWatch senderWatch(msg.sender);
  const ObjectId id = owner.ID;
  // ListeningWindows returns a copy, so handlers that add or remove windows do not disturb this
  // loop.
  for (const platform::Handle window : owner.ListeningWindows()) {
    if (!ownerWatch.Alive() || !senderWatch.Alive()) return;
    if (platform::IsWindow(window)) {
      platform::SendMessage(window, WM_BROADCAST, reinterpret_cast<platform::WParam>(&msg),
                            static_cast<platform::LParam>(id));
    }
  }
}

}  // namespace

SubscriberSet& SubscriberSet::operator=(const std::set<ObjectId>& ids) {
  // clear unindexes every old id and insert indexes each new one, so the index matches even when
  // the same set is assigned again.
  clear();
  for (const ObjectId id : ids) insert(id);
  return *this;
}

bool SubscriberSet::insert(ObjectId id) {
  // A duplicate id returns false without touching the index, so each owner and id pair is indexed
  // once.
  if (!ids_.insert(id).second) return false;
  registry_detail::IndexSubscriber(owner_, id, true);
  return true;
}

std::size_t SubscriberSet::erase(ObjectId id) {
  if (ids_.erase(id) == 0) return 0;
  registry_detail::IndexSubscriber(owner_, id, false);
  return 1;
}

void SubscriberSet::clear() {
  // Each id is unindexed before the set is emptied, because IndexSubscriber needs the id.
  for (const ObjectId id : ids_) registry_detail::IndexSubscriber(owner_, id, false);
  ids_.clear();
}

// A fresh token per object: watches expire with this object even if a new object later takes its
// address.
TBroadcast::TBroadcast() : lifetime_(std::make_shared<char>()) {}

namespace registry_detail {
std::uint64_t destroyedObjects = 0;
}

TBroadcast::~TBroadcast() {
  // Counted before leaving, so holders of DestroyedObjects() see a change. LeaveRegistry erases
  // the entry only while it still maps to this object.
  ++registry_detail::destroyedObjects;
  LeaveRegistry(this);
}

bool TBroadcast::ReadXml(pugi::xml_node element) {
  // A missing element reads nothing and still succeeds.
  if (!element) return true;
  // A registered object keeps the id and type it was registered with: others find it by that id
  // and trust that type, so a damaged file must not change them under them.
  const bool registered = ID != 0 && FindObject(ID) == this;
  for (pugi::xml_node child = platform::FirstChildElement(element); child;
       child = platform::NextSiblingElement(child)) {
    const char* text = platform::ElementText(child);  // null for <X /> and <X></X>
    if (!text) continue;                              // never written by the system; the field keeps its value
    const char* name = child.name();
    if (std::strcmp(name, "ID") == 0) {
      if (!registered) ID = StrToInt(text);
    } else if (std::strcmp(name, "IDT") == 0) {
      if (!registered) Type = TextToInt(text);
    } else if (std::strcmp(name, "Visible") == 0) {
      Visible = TextToInt(text) != 0;
    } else if (std::strcmp(name, "AutoCreated") == 0) {
      AutoCreated = TextToInt(text) != 0;
    } else if (std::strcmp(name, "BroadcastTos") == 0) {
      std::set<ObjectId> read;
      AppendIntListText(text, read);
      // Adds to, not replaces, the current subscribers. Each id goes through insert so the index
      // learns it.
      for (const ObjectId id : read) BroadcastTos.insert(id);
    }
  }
  return true;
}

void TBroadcast::WriteXml(platform::XmlWriter& out) const {
  out.StartElement("Broadcast");
  AppendTextElement(out, "ID", IntToStr(ID));
  AppendTextElement(out, "IDT", IntToText(Type));
  AppendTextElement(out, "Visible", IntToText(Visible ? 1 : 0));
  AppendTextElement(out, "AutoCreated", IntToText(AutoCreated ? 1 : 0));
  AppendTextElement(out, "BroadcastTos", JoinIntSet(BroadcastTos.Ids()));
  out.EndElement();
}

void TBroadcast::StartElement(platform::XmlWriter& out, const char* name) const {
  out.StartElement(name);
  out.Attribute("ID", IntToStr(ID));
  // The qualified call writes the base element even where WriteXml is overridden.
  TBroadcast::WriteXml(out);
}

void TBroadcast::Assign(const TBroadcast& source, bool withId) {
  // Registration, subscribers and windows are never copied. Without withId the target keeps its id
  // and flags.
  Type = source.Type;
  if (withId) {
    ID = source.ID;
    Visible = source.Visible;
    AutoCreated = source.AutoCreated;
  }
}

bool TBroadcast::Differs(const TBroadcast&) const {
  return false;
}

bool TBroadcast::OnBroadcast(const TBroadcastMsg& msg) {
  SendToWindows(*this, msg);
  return true;
}

void TBroadcast::AddWindow(platform::Handle window, TBroadcast* object) {
  if (!object) return;
  // For types 5 to 9 a second AddWindow replaces the first window. Other types store each handle
  // once.
  if (object->HasSingleWindow()) {
    object->window_ = window;
  } else {
    object->windows_.insert(window);
  }
}

void TBroadcast::RemoveWindow(platform::Handle window, TBroadcast* object) {
  if (!object) return;
  if (object->HasSingleWindow()) {
    // Only the current window is cleared, so removing an older window leaves its successor
    // listening.
    if (object->window_ == window) object->window_ = 0;
  } else {
    object->windows_.erase(window);
  }
}

std::set<platform::Handle> TBroadcast::ListeningWindows() const {
  if (!HasSingleWindow()) return windows_;
  if (window_ == 0) return {};
  return {window_};
}

// A watch of null always reports alive.
ObjectWatch::ObjectWatch(const TBroadcast* object) : watched_(object != nullptr) {
  if (object) lifetime_ = object->lifetime_;
}

void BroadcastChange(TBroadcast* sender, TBroadcastMsg& msg) {
  if (!sender) return;
  msg.sender = sender;
  msg.tick = platform::GetTickCount();
  const ObjectWatch senderWatch(sender);
  // Copied because receivers may subscribe or unsubscribe during delivery.
  const std::set<ObjectId> subscribers = sender->BroadcastTos;
  for (const ObjectId id : subscribers) {
    if (!senderWatch.Alive()) return;
    TBroadcast* receiver = FindObject(id);
    if (receiver && receiver != sender) receiver->OnBroadcast(msg);
  }
  if (senderWatch.Alive()) SendToWindows(*sender, msg);
}

void PublishChange(TBroadcast* sender, int code, int first, int count) {
  TBroadcastMsg msg;
  msg.code = code;
  msg.first = first;
  msg.count = count;
  BroadcastChange(sender, msg);
}

void ListeningWindow::Listen(platform::Handle window, TBroadcast* object) {
  // Stop releases any earlier object first, so Listen moves the window rather than adding it
  // twice.
  Stop();
  window_ = window;
  object_ = object;
  watch_ = ObjectWatch(object);
  TBroadcast::AddWindow(window_, object_);
}

void ListeningWindow::Stop() {
  // A destroyed object is not touched. window_ is kept until the next Listen overwrites it.
  if (object_ && watch_.Alive()) TBroadcast::RemoveWindow(window_, object_);
  object_ = nullptr;
}
