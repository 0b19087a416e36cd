#pragma once
// The base of every document object and its change messages.
//
// Every object of an experiment (document, data sets, columns, formula sources, pages, grids,
// panes) is a TBroadcast: an id, a type code and two flags. A change is published with
// BroadcastChange: first to the objects whose ids stand in the sender's BroadcastTos (ascending),
// then, as WM_BROADCAST sent synchronously, to the windows that listen to the sender. Delivery is
// re-entrant: receivers may publish, subscribe, add or remove windows and destroy objects, the
// sender included; delivery stops as soon as the sender is gone. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/core/messages.h"
#include "quenvar/model/object/object_ids.h"

namespace pugi {
class xml_node;
}
namespace platform {
class XmlWriter;
}

enum ObjectType : int {
  OT_DOCUMENT = 1,
  OT_VARSET = 2,
  OT_VARCOLUMN = 3,
  OT_FORMULA_SOURCE = 4,
  OT_PANEVIEW = 5,
  OT_PLACEGRID = 6,
  OT_GRAPHPANE = 7,
  OT_DIALPANE = 8,
  OT_TABLEPANE = 9,
};

// Change code bits; receivers test the bits they know and ignore the rest.
constexpr int BC_NAME_CHANGED = 0x1;
constexpr int BC_MODE_CHANGED = 0x2;
constexpr int BC_RANGE_CHANGED = 0x4;
constexpr int BC_PRECISION_CHANGED = 0x8;
constexpr int BC_SENSOR_CHANGED = 0x10;
constexpr int BC_SOURCE_REMOVED = 0x20;
constexpr int BC_CELLS_REMOVED = 0x40;
constexpr int BC_CELLS_CHANGED = 0x80;
constexpr int BC_LIVE_VALUE = 0x100;
constexpr int BC_COLUMN_ADDED = 0x200;
constexpr int BC_DELETED = 0x400;
constexpr int BC_SET_RENAMED = 0x1000;
constexpr int BC_SET_COLUMNS = 0x2000;
constexpr int BC_REPLAY = 0x8000;
constexpr int BC_PANES = 0x10000;
constexpr int BC_LAYOUT = 0x20000;
constexpr int BC_FOCUS = 0x40000;
constexpr int BC_PLACEGRID = 0x80000;
constexpr int BC_GRAPHPANE = 0x100000;
constexpr int BC_TABLEPANE = 0x200000;
constexpr int BC_DIALPANE = 0x400000;
constexpr int BC_VARSETS = 0x1000000;
constexpr int BC_COLLECT_STATE = 0x2000000;
constexpr int BC_OPTIONS = 0x4000000;
constexpr int BC_SAMPLES = 0x8000000;
constexpr int BC_PAGES = 0x10000000;
constexpr int BC_CURRENT_PAGE = 0x20000000;

// Sent, never posted: wParam is the address of the TBroadcastMsg, lParam the id of the object
// whose listening window receives it.
constexpr unsigned WM_BROADCAST = platform::WM_USER + 1234;

class TBroadcast;

namespace registry_detail {
void IndexSubscriber(TBroadcast* object, ObjectId subscriber, bool add);
}

// The ids of the objects subscribed to one object. While that object is registered, every change
// also reaches the registry's index of what each id listens to, so an object that goes drops its
// own subscriptions without walking the whole registry.
class SubscriberSet {
 public:
  using const_iterator = std::set<ObjectId>::const_iterator;

  explicit SubscriberSet(TBroadcast* owner) : owner_(owner) {}
  SubscriberSet(const SubscriberSet&) = delete;
  SubscriberSet& operator=(const SubscriberSet&) = delete;
  SubscriberSet& operator=(const std::set<ObjectId>& ids);

  bool insert(ObjectId id);
  std::size_t erase(ObjectId id);
  void clear();
  std::size_t count(ObjectId id) const { return ids_.count(id); }
  bool empty() const { return ids_.empty(); }
  std::size_t size() const { return ids_.size(); }
  const_iterator begin() const { return ids_.begin(); }
  const_iterator end() const { return ids_.end(); }
  const std::set<ObjectId>& Ids() const { return ids_; }
  operator const std::set<ObjectId>&() const { return ids_; }
  friend bool operator==(const SubscriberSet& a, const std::set<ObjectId>& b) { return a.ids_ == b; }

 private:
  friend void UnsubscribeFromAll(ObjectId id);
  TBroadcast* owner_;
  std::set<ObjectId> ids_;
};

// A change message; built by the sender on its stack, valid for the delivery only.
struct TBroadcastMsg {
  int code = 0;
  int first = 0;                 // first row or index, 0 when unused
  int count = 0;                 // rows or a second value; negative for rows means to the column's end
  std::uint32_t tick = 0;        // stamped by BroadcastChange
  TBroadcast* sender = nullptr;  // stamped by BroadcastChange
};

class TBroadcast {
 public:
  TBroadcast();
  virtual ~TBroadcast();
  // Objects are copied with Assign, which leaves registration, subscribers and windows alone.
  TBroadcast(const TBroadcast&) = delete;
  TBroadcast& operator=(const TBroadcast&) = delete;

  // Reads the "Broadcast" element; children by name in any order, unknown ones skipped. The
  // registry is not touched: the caller registered the object under the id it read.
  virtual bool ReadXml(pugi::xml_node element);
  // The "Broadcast" element with ID, IDT, Visible, AutoCreated and BroadcastTos.
  virtual void WriteXml(platform::XmlWriter& out) const;
  // Copies the type always; with `withId` also the id and both flags.
  virtual void Assign(const TBroadcast& source, bool withId);
  virtual bool Differs(const TBroadcast& other) const;
  // A message from an object this one subscribed to. The default passes it on to this object's
  // own listening windows (not to its subscribers).
  virtual bool OnBroadcast(const TBroadcastMsg& msg);

  // Pages and panes (types 5 to 9) have one listening window, which AddWindow replaces; the
  // other types keep a set.
  static void AddWindow(platform::Handle window, TBroadcast* object);
  static void RemoveWindow(platform::Handle window, TBroadcast* object);
  // The listening windows in ascending order of handle, dead handles included.
  std::set<platform::Handle> ListeningWindows() const;

  ObjectId ID = 0;
  int Type = 0;  // an ObjectType
  bool Visible = true;
  bool AutoCreated = false;
  SubscriberSet BroadcastTos{this};  // subscribers
  bool Registered = false;           // made by a factory

 protected:
  // Starts element `name` with the ID attribute and this object's "Broadcast" element as its first
  // child: the start of the element of every object a page holds. The caller ends it.
  void StartElement(platform::XmlWriter& out, const char* name) const;

 private:
  friend class ObjectWatch;
  friend void EnterRegistry(TBroadcast* object, ObjectId key);
  friend void LeaveRegistry(TBroadcast* object);
  friend void DestroyObject(TBroadcast* object);
  friend void ClearObjectRegistry();
  friend void registry_detail::IndexSubscriber(TBroadcast* object, ObjectId subscriber, bool add);

  bool HasSingleWindow() const { return Type >= OT_PANEVIEW && Type <= OT_TABLEPANE; }

  std::set<platform::Handle> windows_;  // types 1 to 4
  platform::Handle window_ = 0;         // types 5 to 9
  std::shared_ptr<char> lifetime_;      // expires with the object
  ObjectId registryKey_ = 0;            // the key it was entered under
  bool entered_ = false;                // whether it was entered since it last left
  bool destroying_ = false;
};

namespace registry_detail {
extern std::uint64_t destroyedObjects;
}

// How many objects were destroyed so far: while it stays the same, a holder of many watched
// pointers knows in one look that all of them still exist.
inline std::uint64_t DestroyedObjects() {
  return registry_detail::destroyedObjects;
}

// Tells whether an object still exists, for code that calls out while holding a pointer to it.
class ObjectWatch {
 public:
  explicit ObjectWatch(const TBroadcast* object);
  bool Alive() const { return !watched_ || !lifetime_.expired(); }

 private:
  bool watched_;
  std::weak_ptr<char> lifetime_;
};

// A window's place among the listening windows of an object (the experiment, a data set), given
// up when the window stops listening or goes; an object destroyed meanwhile is not touched.
class ListeningWindow {
 public:
  ListeningWindow() = default;
  ListeningWindow(const ListeningWindow&) = delete;
  ListeningWindow& operator=(const ListeningWindow&) = delete;
  ~ListeningWindow() { Stop(); }
  void Listen(platform::Handle window, TBroadcast* object);
  void Stop();
  bool Listening() const { return object_ != nullptr; }
  // The object listened to (null when not listening).
  TBroadcast* Object() const { return object_; }
  // Whether this very object is the one listened to: one made where a destroyed one stood is not.
  bool ListensTo(const TBroadcast* object) const { return object && object_ == object && watch_.Alive(); }

 private:
  platform::Handle window_ = 0;
  TBroadcast* object_ = nullptr;
  ObjectWatch watch_{nullptr};
};

// Calls `call` on each object of `objects` (copied first) that still exists when its turn comes,
// for loops whose calls may destroy or remove objects further on.
template <class T, class Call>
void ForEachSurvivor(const std::vector<T*>& objects, Call call) {
  const std::vector<T*> copy = objects;
  std::vector<ObjectWatch> watches(copy.begin(), copy.end());
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (watches[i].Alive()) call(copy[i]);
  }
}

// Stamps the sender and the tick count into the message and delivers it (see above).
void BroadcastChange(TBroadcast* sender, TBroadcastMsg& msg);
// BroadcastChange of a message built from its code and values.
void PublishChange(TBroadcast* sender, int code, int first = 0, int count = 0);
