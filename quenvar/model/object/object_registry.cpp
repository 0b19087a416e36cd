#include "quenvar/model/object/object_registry.h"

ObjectId NextID = kFirstFreeId;

namespace {

// Never destroyed, so objects that die during static destruction can still leave it.
std::map<ObjectId, TBroadcast*>& Registry() {
  static auto* registry = new std::map<ObjectId, TBroadcast*>();
  return *registry;
}

IDataSourceOwner* DataSourceOwner() {
  return dynamic_cast<IDataSourceOwner*>(FindObject(kDocumentId));
}

}  // namespace

const std::map<ObjectId, TBroadcast*>& ObjectRegistry() {
  return Registry();
}

void EnterRegistry(TBroadcast* object, ObjectId key) {
  if (!object) return;
  LeaveRegistry(object);
  Registry()[key] = object;
  object->registryKey_ = key;
  object->entered_ = true;
}

void LeaveRegistry(TBroadcast* object) {
  if (!object || !object->entered_) return;
  auto& registry = Registry();
  const auto it = registry.find(object->registryKey_);
  if (it != registry.end() && it->second == object) registry.erase(it);
  object->entered_ = false;
}

void ClearObjectRegistry() {
  Registry().clear();
}

TBroadcast* FindObject(ObjectId id) {
  const auto& registry = Registry();
  const auto it = registry.find(id);
  return it == registry.end() ? nullptr : it->second;
}

void RegisterNewObject(TBroadcast* object, ObjectId id, int type, bool autoCreated) {
  const ObjectId asked = id;
  if (id == 0) {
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
  for (auto& entry : Registry()) entry.second->BroadcastTos.erase(id);
}

void RemoveWindowFromAll(platform::Handle window) {
  for (auto& entry : Registry()) TBroadcast::RemoveWindow(window, entry.second);
}
