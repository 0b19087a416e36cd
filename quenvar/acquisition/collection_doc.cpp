/*
 * Keeps the document's sensor columns in the default var set in step with the sensor catalogue and
 * the collection engine. Adding, rescaling and removing columns end in UpdateCollectionOption,
 * which derives the record mode from the sampling capability and passes it to SetCollectionOption;
 * light-gate modes go through SetGateScale, which rescales every gate column. StartCollection
 * refuses while any sensor column lacks a channel, and StopCollection acts only while collecting.
 */
#include "quenvar/acquisition/collection_doc.h"

#include <cmath>

#include "platform/core/string_table.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"
#include "quenvar/acquisition/sampling_capability.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/string_ids.h"

using platform::LoadString;

namespace {

// Set by each constructor; a destructor clears it only while it still points at that document, so
// destroying an older document leaves a newer one reachable.
CCollectionDoc* g_collectionDoc = nullptr;

bool IsSensorColumn(const TVarColumn& column) {
  return column.ColumnVarMode == CVM_SENSOR;
}

bool IsGateColumn(const TVarColumn& column) {
  return IsSensorColumn(column) && IsLightGateSensor(column.ColumnSensorHWID);
}

// Two ranges share a collection when both can sample at some rate and their rates meet.
bool RatesConflict(const SensorRange& existing, const SensorRange& added) {
  // A range that cannot share refuses outright; otherwise the rate spans must overlap. Example:
  // existing 1 to 100 and added 200 to 1000 conflict, since 100 < 200.
  return !existing.Shareable() || !added.Shareable() || existing.MaxRate < added.MinRate ||
         existing.MinRate > added.MaxRate;
}

std::wstring Quoted(const std::wstring& text) {
  return L"\"" + text + L"\"";
}

}  // namespace

CCollectionDoc* CurrentCollectionDoc() {
  return g_collectionDoc;
}

CCollectionDoc::CCollectionDoc() {
  g_collectionDoc = this;
}

CCollectionDoc::~CCollectionDoc() {
  if (g_collectionDoc == this) g_collectionDoc = nullptr;
}

std::vector<TVarColumn*> CCollectionDoc::SensorColumns() {
  std::vector<TVarColumn*> columns;
  if (TVarSet* set = DefaultVarSet())
    for (TVarColumn* column : set->VarColumns)
      if (IsSensorColumn(*column)) columns.push_back(column);
  return columns;
}

void CCollectionDoc::UnbindColumn(TVarColumn* column) {
  if (ICollectionEngine* engine = CollectionEngine()) engine->UnbindColumn(column);
}

std::wstring CCollectionDoc::ValidateSensorAdd(int sensorId) {
  const SensorType* sensor = FindSensorType(sensorId);
  if (!sensor) return L"Not found sensor at AddSensorVar";
  // Only the sensor's first range is weighed, and the type is taken to have at least one.
  const SensorRange& added = sensor->Ranges.front();
  int count = 0, gates = 0;
  const SensorType* conflicting = nullptr;
  for (const TVarColumn* column : SensorColumns()) {
    ++count;
    if (IsLightGateSensor(column->ColumnSensorHWID)) ++gates;
    // After a conflict is found the loop still counts columns and gates for the checks below.
    if (conflicting) continue;
    const SensorType* other = FindSensorType(column->ColumnSensorHWID);
    const SensorRange* range = other ? other->FindRange(column->ColumnSensorScale) : nullptr;
    if (range && RatesConflict(*range, added)) conflicting = other;
  }
  // The checks report in this order: column limit, rate conflict, then a third light gate (two
  // gates already present).
  if (count >= kMaxSensorColumns)
    return LoadString(kStringNotMoreThan) + std::to_wstring(kMaxSensorColumns) + LoadString(kStringSensors);
  if (conflicting)
    return Quoted(sensor->Name) + LoadString(kStringAnd) + Quoted(conflicting->Name) + LoadString(kStringNotTogether);
  if (IsLightGateSensor(sensorId) && gates >= 2) return LoadString(kStringThirdGate);
  return std::wstring();
}

std::wstring CCollectionDoc::AddSensorVar(int sensorId, ObjectId& newId, int channel) {
  // newId stays 0 on every refusal; it is set only once the column is in the var set.
  newId = 0;
  std::wstring error = ValidateSensorAdd(sensorId);
  if (!error.empty()) return error;
  const SensorRange& range = FindSensorType(sensorId)->Ranges.front();
  const TCollectionOption& options = Document.CollectionOption;

  // The first sensor column also brings a time column, whose maximum is the option's MaxDuration,
  // or 30 when that is not positive.
  if (!HasTimeColumn()) {
    CloneCollectedData();
    EraseDefaultColumns();
    // A damaged file may have given id 3 to something else: it is not taken over.
    TVarColumn* time = NewVarColumn(FindObject(kTimeColumnId) ? 0 : kTimeColumnId, true);
    time->ColumnVarMode = CVM_TIME;
    time->ColumnUserEditable = 0;
    time->VarObjectName = LoadString(kStringTime);
    time->ColumnUnits = LoadString(kStringSecondsUnit);
    time->ColumnMin = 0;
    time->columnMax = options.MaxDuration > 0 ? options.MaxDuration : 30;
    time->VarObjectPrecisionDecimal = DecimalPlaces(options.DeltaT);
    // A time column that cannot be added is destroyed, yet the sensor column is still added.
    if (!AddColumnToVarSet(kDefaultVarSetId, time).empty()) DestroyObject(time);
  }

  TVarColumn* column = NewVarColumn(0, true);
  column->ColumnVarMode = CVM_SENSOR;
  column->ColumnUserEditable = 0;
  std::wstring name = range.Quantity;
  UniqueColumnName(kDefaultVarSetId, 0, name);
  column->VarObjectName = name;
  column->ColumnUnits = range.Unit;
  column->ColumnMin = range.Lower;
  column->columnMax = range.Upper;
  column->VarObjectPrecisionDecimal = range.Decimals;
  column->ColumnSensorHWID = sensorId;
  column->ColumnSensorScale = 0;
  column->ColumnSensorChannelNumber = channel;
  const ObjectId id = column->ID;
  error = AddColumnToVarSet(kDefaultVarSetId, column);
  if (!error.empty()) {
    DestroyObject(column);
    return error;
  }
  newId = id;
  // A negative channel means none was given, so the engine is asked to bind one; StartCollection
  // refuses while such a column stays unbound.
  if (channel < 0) {
    if (ICollectionEngine* engine = CollectionEngine()) engine->BindColumn(column);
  }
  UpdateCollectionOption();
  SetModifiedFlag(true);
  return std::wstring();
}

std::wstring CCollectionDoc::RemoveSensorVar(ObjectId columnId) {
  // Options are updated only when a column was erased; the answer is always empty.
  if (EraseVarColumn(columnId)) UpdateCollectionOption();
  return std::wstring();
}

std::wstring CCollectionDoc::ClearSensorVar(bool onlyUnbound) {
  // Ids are gathered first and erased one by one, so no pointer from SensorColumns is used after
  // an erase.
  std::vector<ObjectId> ids;
  for (const TVarColumn* column : SensorColumns())
    if (!onlyUnbound || column->ColumnSensorChannelNumber < 0) ids.push_back(column->ID);
  int erased = 0;
  for (ObjectId id : ids) {
    // The first failure stops the loop; columns erased before it stay erased and the options are
    // not updated.
    if (!EraseVarColumn(id)) return L"Failed to EraseVarColumn at ClearSensorVar.";
    ++erased;
  }
  if (erased > 0) UpdateCollectionOption();
  return std::wstring();
}

std::wstring CCollectionDoc::SetSensorScale(ObjectId columnId, int scale) {
  TVarColumn* column = FindVarColumn(columnId);
  if (!column || !IsSensorColumn(*column)) return L"Not found sensor at SetSensorScale";
  if (scale == column->ColumnSensorScale) return std::wstring();
  const SensorType* sensor = FindSensorType(column->ColumnSensorHWID);
  const SensorRange* range = sensor ? sensor->FindRange(scale) : nullptr;
  if (!range) return L"Not found range at SetSensorScale";

  int code = BC_SENSOR_CHANGED | BC_MODE_CHANGED | BC_RANGE_CHANGED | BC_PRECISION_CHANGED;
  // The name and units follow the new range only when its quantity or unit differs, which adds
  // BC_NAME_CHANGED.
  if (range->Quantity != column->VarObjectName || range->Unit != column->ColumnUnits) {
    std::wstring name = range->Quantity;
    UniqueColumnName(kDefaultVarSetId, columnId, name);
    column->VarObjectName = name;
    column->ColumnUnits = range->Unit;
    code |= BC_NAME_CHANGED;
  }
  column->ColumnSensorScale = scale;
  column->ColumnMin = range->Lower;
  column->columnMax = range->Upper;
  column->VarObjectPrecisionDecimal = range->Decimals;
  SetModifiedFlag(true);
  // Listeners of PublishChange, and UpdateCollectionOption, may destroy the column; the watch ends
  // the method before the pointer is used again.
  const ObjectWatch watch(column);
  PublishChange(column, code);
  if (!watch.Alive()) return std::wstring();
  // The waveform sensors' ranges change what the collection can do.
  if (IsWaveformSensor(column->ColumnSensorHWID)) UpdateCollectionOption();
  if (!watch.Alive()) return std::wstring();
  if (ICollectionEngine* engine = CollectionEngine()) engine->RebindColumn(column);
  return std::wstring();
}

std::wstring CCollectionDoc::SetGateScale(int mode) {
  std::vector<ObjectId> gates;
  for (const TVarColumn* column : SensorColumns())
    if (IsLightGateSensor(column->ColumnSensorHWID)) gates.push_back(column->ID);
  const std::size_t g = gates.size();
  // Example: three gates refuse any mode; with two only modes 6 and 7 pass, with one or none modes
  // 0 to 5.
  if (g >= 3) return LoadString(kStringThirdGate);
  if (g == 2 && mode != 6 && mode != 7) return LoadString(kStringPairMode);
  if (g <= 1 && (mode < 0 || mode > 5)) return LoadString(kStringSingleMode);

  TVarColumn* diff = FindTimeDiffColumn();
  // Modes 5 and 7 need a time-difference column, made once; every other mode erases it.
  if (mode != 5 && mode != 7) {
    if (diff) EraseVarColumn(diff->ID);
  } else if (!diff) {
    diff = NewVarColumn(0, false);
    diff->ColumnVarMode = CVM_GATE;
    diff->FixedVarType = 1;
    std::wstring name = LoadString(kStringTimeDiff);
    UniqueColumnName(kDefaultVarSetId, 0, name);
    diff->VarObjectName = name;
    diff->ColumnUnits = LoadString(kStringSecondsUnit);
    diff->ColumnUserEditable = 0;
    diff->VarObjectPrecisionDecimal = 7;
    diff->ColumnMin = 0;
    diff->columnMax = 1;
    if (AddColumnToVarSet(kDefaultVarSetId, diff).empty())
      SetModifiedFlag(true);
    else
      DestroyObject(diff);
  }
  // A failing gate stops here, before EventGateScale is recorded.
  for (ObjectId id : gates) {
    std::wstring error = SetSensorScale(id, mode);
    if (!error.empty()) return error;
  }
  // Written directly because SetCollectionOption keeps the held gate scale whatever it is given.
  Document.CollectionOption.EventGateScale = mode;
  return std::wstring();
}

void CCollectionDoc::UpdateCollectionOption() {
  // Works on a copy: if the derived options ask for a new gate scale, SetGateScale tries it first,
  // and SetCollectionOption then keeps whatever scale is held.
  TCollectionOption options = Document.CollectionOption;
  SamplingCapability cap;
  GetSamplingCapability(cap, false, DefaultVarSet());
  DeriveRecordMode(cap, options);
  if (options.EventGateScale != Document.CollectionOption.EventGateScale) SetGateScale(options.EventGateScale);
  SetCollectionOption(options);
}

bool CCollectionDoc::SetCollectionOption(const TCollectionOption& options) {
  // Refused while collecting, and for a step DeltaT that is zero, negative, infinite or NaN.
  if (CollectState != CollectState::Idle) return false;
  if (!(options.DeltaT > 0) || !std::isfinite(options.DeltaT)) return false;
  TCollectionOption& held = Document.CollectionOption;
  const bool newRate = options.DeltaT != held.DeltaT;
  const bool newEventColumn = options.EventSensorColumnID != held.EventSensorColumnID;
  const int gateScale = held.EventGateScale;
  held = options;
  held.EventGateScale = gateScale;
  ICollectionEngine* engine = CollectionEngine();
  // The engine hears of a new rate, and gate columns are rebound for a new event column, only
  // after the options are stored.
  if (newRate && engine) engine->ApplySampleRate();
  if (newEventColumn && engine) {
    for (TVarColumn* column : SensorColumns())
      if (IsGateColumn(*column)) engine->RebindColumn(column);
  }
  SetModifiedFlag(true);
  PublishChange(&Document, BC_OPTIONS, 0, 0);
  return true;
}

std::wstring CCollectionDoc::StartCollection() {
  std::wstring missing;
  // Each sensor column without a channel adds a tab-indented line naming its sensor, or the column
  // when the type is unknown; any text at all refuses the start.
  for (const TVarColumn* column : SensorColumns()) {
    if (column->ColumnSensorChannelNumber >= 0) continue;
    const SensorType* sensor = FindSensorType(column->ColumnSensorHWID);
    missing += L"\t" + LoadString(kStringNeedOf) + (sensor ? sensor->Name : column->VarObjectName) + L"\n";
  }
  ICollectionEngine* engine = CollectionEngine();
  if (engine) missing += engine->ListUnusedSensors();
  if (!missing.empty()) return missing;

  SetCollectState(CollectState::Collecting);
  ClearCollectedData();
  m_bAutoDetect = false;
  RefreshPanes(0, kRefreshFromDocument, 1);
  if (engine) engine->ArmSampling();
  return std::wstring();
}

void CCollectionDoc::StopCollection() {
  if (CollectState != CollectState::Collecting) return;
  SetCollectState(CollectState::Idle);
  if (ICollectionEngine* engine = CollectionEngine()) engine->StopSampling();
  RefreshPanes(0, kRefreshFromDocument, 2);
}
