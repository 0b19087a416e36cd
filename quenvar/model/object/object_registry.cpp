#include "quenvar/model/object/object_registry.h"

#include <unordered_map>
#include <unordered_set>

ObjectId NextID = kFirstFreeId;

namespace {

// Never destroyed, so objects that die during static destruction can still leave it.
std::map<ObjectId, TBroadcast*>& Registry() {
  static auto* registry = new std::map<ObjectId, TBroadcast*>();
  return *registry;
}

// For each subscriber id, the registered objects whose subscriber sets hold it.
using ListenIndex = std::unordered_map<ObjectId, std::unordered_set<TBroadcast*>>;
ListenIndex& Listened() {
  static auto* index = new ListenIndex();
  return *index;
}

void IndexAll(TBroadcast* object, bool add) {
  for (const ObjectId subscriber : object->BroadcastTos) registry_detail::IndexSubscriber(object, subscriber, add);
}

IDataSourceOwner* DataSourceOwner() {
  return dynamic_cast<IDataSourceOwner*>(FindObject(kDocumentId));
}

}  // namespace

const std::map<ObjectId, TBroadcast*>& ObjectRegistry() {
  return Registry();
}

namespace registry_detail {

void IndexSubscriber(TBroadcast* object, ObjectId subscriber, bool add) {
  if (!object->entered_) return;
  ListenIndex& index = Listened();
  if (add) {
    index[subscriber].insert(object);
    return;
  }
  const auto it = index.find(subscriber);
  if (it == index.end()) return;
  it->second.erase(object);
  if (it->second.empty()) index.erase(it);
}

}  // namespace registry_detail

void EnterRegistry(TBroadcast* object, ObjectId key) {
  if (!object) return;
  LeaveRegistry(object);
  TBroadcast*& entry = Registry()[key];
  if (entry && entry != object) {
    // The object it replaces is no longer reached through the registry, nor are its subscribers.
    IndexAll(entry, false);
    entry->entered_ = false;
  }
  entry = object;
  object->registryKey_ = key;
  object->entered_ = true;
  IndexAll(object, true);
}

void LeaveRegistry(TBroadcast* object) {
  if (!object || !object->entered_) return;
  auto& registry = Registry();
  const auto it = registry.find(object->registryKey_);
  if (it != registry.end() && it->second == object) registry.erase(it);
  IndexAll(object, false);
  object->entered_ = false;
}

void ClearObjectRegistry() {
  for (auto& entry : Registry()) entry.second->entered_ = false;
  Registry().clear();
  Listened().clear();
}

TBroadcast* FindObject(ObjectId id) {
  const auto& registry = Registry();
  const auto it = registry.find(id);
  return it == registry.end() ? nullptr : it->second;
}

void RegisterNewObject(TBroadcast* object, ObjectId id, int type, bool autoCreated) {
  const ObjectId asked = id;
  if (id == 0) {
    // An id no file could hold would make the document unloadable once saved.
    if (NextID > kMaxObjectId) NextID = kFirstFreeId;
    // A counter restored lower than the ids in use must not hand out a taken id.
    while (FindObject(NextID)) ++NextID;
    id = NextID++;
  }
  object->Registered = true;
  object->ID = id;
  object->Type = type;
  object->AutoCreated = autoCreated;
  if (type == OT_PLACEGRID) object->AutoCreated = object->Visible = true;
  EnterRegistry(object, id);
  if (type == OT_VARCOLUMN && asked == kTimeColumnId) Subscribe(kDocumentId, kTimeColumnId);
  if (type == OT_FORMULA_SOURCE) {
    if (IDataSourceOwner* owner = DataSourceOwner()) owner->AddDataSource(object);
  }
}

void DestroyObject(TBroadcast* object) {
  if (!object || object->destroying_) return;
  object->destroying_ = true;
  const ObjectWatch watch(object);
  if (object->Type == OT_VARCOLUMN) {
    if (auto* output = dynamic_cast<IFormulaOutput*>(object)) {
      if (TBroadcast* source = output->DetachFormulaSource()) DestroyObject(source);
    }
    TBroadcastMsg msg;
    msg.code = BC_DELETED;
    BroadcastChange(object, msg);
    if (!watch.Alive()) return;  // a receiver deleted it outright
  }
  if (object->Type == OT_FORMULA_SOURCE) {
    if (IDataSourceOwner* owner = DataSourceOwner()) owner->RemoveDataSource(object);
  }
  const ObjectId id = object->ID;
  LeaveRegistry(object);
  // An object that took over the id keeps its subscriptions.
  if (object->Registered && !FindObject(id)) UnsubscribeFromAll(id);
  delete object;
}

void Subscribe(ObjectId objectId, ObjectId subscriberId) {
  if (TBroadcast* object = FindObject(objectId)) object->BroadcastTos.insert(subscriberId);
}

void Unsubscribe(ObjectId objectId, ObjectId subscriberId) {
  if (TBroadcast* object = FindObject(objectId)) object->BroadcastTos.erase(subscriberId);
}

void UnsubscribeFromAll(ObjectId id) {
  ListenIndex& index = Listened();
  const auto it = index.find(id);
  if (it == index.end()) return;
  const std::unordered_set<TBroadcast*> listened = std::move(it->second);
  index.erase(it);
  for (TBroadcast* object : listened) object->BroadcastTos.ids_.erase(id);
}

void RemoveWindowFromAll(platform::Handle window) {
  for (auto& entry : Registry()) TBroadcast::RemoveWindow(window, entry.second);
}
