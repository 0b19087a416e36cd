#pragma once
// The one index from id to document object, the id counter and the factories.
//
// The registry only indexes; owners own (the document its pages, data sets and formula sources,
// a data set its columns, a page its grids and panes). A pointer to a destroyed object never
// stays in it, and destroying an object never removes the entry of another object that took
// over its id. GUI thread only.
#include <map>

#include "quenvar/model/object/broadcast.h"

// The id the next object made with id 0 takes: 100 at start and after the document is cleared,
// saved in the experiment file. Ids 1 to 5 belong to the document and its default objects
// (object_ids.h).
extern ObjectId NextID;
constexpr ObjectId kFirstFreeId = 100;

const std::map<ObjectId, TBroadcast*>& ObjectRegistry();
// Enters an object under `key`, replacing an earlier entry (the earlier object is not deleted).
// The document enters itself and its two default columns this way; factories call it too.
void EnterRegistry(TBroadcast* object, ObjectId key);
// Takes an object's own entry out of the registry; another object's entry under the same id stays.
void LeaveRegistry(TBroadcast* object);
// Drops every entry (the objects are not deleted); the document does this when it is cleared.
void ClearObjectRegistry();

// The registered object with that id, or null.
TBroadcast* FindObject(ObjectId id);

// The steps every factory shares: marks the object registered, gives it `id` (or, for 0, the
// next free id from NextID, or from 100 again once NextID is past kMaxObjectId), its type and AutoCreated flag, and
// enters it. Grids are always AutoCreated and Visible; the time column (id 3) subscribes to the document; a formula
// source joins the document's data sources.
void RegisterNewObject(TBroadcast* object, ObjectId id, int type, bool autoCreated);

template <class T>
T* NewObject(ObjectId id, int type, bool autoCreated) {
  T* object = new T();
  RegisterNewObject(object, id, type, autoCreated);
  return object;
}

// Each kind's named factory (NewVarColumn, NewGraphPane, ...) is declared beside its class.

// Destroys an object: a formula column's source first, then a column announces BC_DELETED while
// it still exists, a formula source leaves the document's data sources, the object leaves the
// registry and, when registered, every subscriber set; then it is deleted. It does not take the
// object out of its owner's lists. A second call for an object already being destroyed does
// nothing.
void DestroyObject(TBroadcast* object);

// Adds `subscriberId` to the subscribers of the object `objectId` (nothing when there is none).
void Subscribe(ObjectId objectId, ObjectId subscriberId);
// Removes `subscriberId` from the subscribers of the object `objectId` (nothing when there is none).
void Unsubscribe(ObjectId objectId, ObjectId subscriberId);
// Removes an id from the subscriber set of every registered object.
void UnsubscribeFromAll(ObjectId id);
// TBroadcast::RemoveWindow on every registered object; a window calls it when it is destroyed.
void RemoveWindowFromAll(platform::Handle window);

// What the registry needs of classes above it, found through the registry itself.
//
// The document (id 1) keeps the list of formula sources.
class IDataSourceOwner {
 public:
  virtual void AddDataSource(TBroadcast* source) = 0;  // appends a source the registry has just made
  virtual void RemoveDataSource(TBroadcast* source) = 0;

 protected:
  ~IDataSourceOwner() = default;
};

// A column that may be the output of a formula source.
class IFormulaOutput {
 public:
  // In formula mode with a source: clears the column's link to it and its link to the column,
  // and returns the source; otherwise null.
  virtual TBroadcast* DetachFormulaSource() = 0;

 protected:
  ~IFormulaOutput() = default;
};
