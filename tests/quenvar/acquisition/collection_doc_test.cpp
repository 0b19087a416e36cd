// The application document's sensor columns and collection control over a real experiment and
// the engine without collectors: adding sensors and its refusals, the time column and what
// becomes of entered data, ranges, light-gate modes and the "Time Diff" column, the collection
// options, and a refused start. Sensors that collectors report are in collection_engine_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/quenvar/acquisition/engine_fixture.h"
#include "tests/quenvar/model/object/object_fixture.h"

using engine_test::EngineTest;
using model_test::Received;
using model_test::Spy;

namespace {

class CollectionDocTest : public EngineTest {
 protected:
  // Adds a sensor column; `scale` selects its range afterwards.
  TVarColumn* Add(int sensorId, int scale = 0) {
    // AddSensorVar reports success as an empty text and then writes the new column's id into `id`,
    // which FindVarColumn resolves to the column itself.
    ObjectId id = 0;
    const std::wstring error = doc->AddSensorVar(sensorId, id, -1);
    EXPECT_EQ(error, L"") << "sensor " << sensorId;
    TVarColumn* column = FindVarColumn(id);
    // A failed add leaves `column` null, so the range change is skipped rather than applied to
    // nothing; a scale of 0 keeps the range the add chose.
    if (column && scale != 0) {
      EXPECT_EQ(doc->SetSensorScale(id, scale), L"");
    }
    return column;
  }
  // The spy records each broadcast the watched object sends; Take() hands them over and empties
  // the list, which is why tests call it once to drop notices from earlier steps.
  Spy* Watch(const TBroadcast* object) {
    Spy* spy = NewObject<Spy>(0, OT_PANEVIEW, false);
    Subscribe(object->ID, spy->ID);
    return spy;
  }
  // Names of the default data set's columns in order, compared before and after a refused add to
  // show the set did not change.
  std::vector<std::wstring> ColumnNames() {
    std::vector<std::wstring> names;
    for (const TVarColumn* column : Defaults().VarColumns) names.push_back(column->VarObjectName);
    return names;
  }
};

TEST_F(CollectionDocTest, ASensorTheDataSetCannotTakeIsRefusedAndNothingChanges) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> present;  // sensor id, range
    int added;
    std::wstring text;
  };
  // Twelve columns of sensor 3 fill the data set, so the 13th case's add of sensor 5 is refused by
  // count alone.
  const std::vector<std::pair<int, int>> twelve(12, {3, 0});
  const Case cases[] = {
      {"a 13th sensor", twelve, 5, L"Not more than 12 sensors."},
      {"rates that never meet",
       {{9, 1}},
       14,
       L"\"Alone Displacement\"and \"Respiration Monitor\"can not be selected together."},
      {"a sensor that shares with none",
       {{46, 0}},
       3,
       L"\"Voltage Sensor\"and \"Light Intensity Distribution\"can not be selected together."},
      {"a third light gate", {{42, 0}, {68, 0}}, 42, L"No experiments require 3 Light Gate Sensor"},
      {"an id the table does not hold", {{3, 0}}, 150, L"Not found sensor at AddSensorVar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from no sensor columns at all, bound or not, so one case's sensors cannot
    // decide the next case's refusal.
    doc->ClearSensorVar(false);
    for (const auto& [id, scale] : c.present) Add(id, scale);
    const std::vector<std::wstring> before = ColumnNames();
    // 99 is set first so that the check below proves a refusal resets the out id to 0 rather than
    // leaving it untouched.
    ObjectId id = 99;
    // The check-only call must give exactly the text the real add returns, so a caller can test
    // before adding.
    EXPECT_EQ(doc->ValidateSensorAdd(c.added), c.text);
    EXPECT_EQ(doc->AddSensorVar(c.added, id, -1), c.text);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(ColumnNames(), before);
  }
}

TEST_F(CollectionDocTest, TheFirstSensorKeepsEnteredDataInANewDataSetAndMakesTheTimeColumn) {
  TVarColumn* y = Defaults().VarColumns[1];
  // Values 0, 2 and 4 entered in the default set's second column are user data, which the first
  // sensor must move aside rather than overwrite.
  for (int i = 0; i < 3; ++i) y->SetValue(false, i * 2.0, i);
  doc->Document.VarSets.front()->VarObjectName = L"Run";

  TVarColumn* volts = Add(3);
  ASSERT_EQ(doc->Document.VarSets.size(), 2u);
  // The moved data set is named "Data Set 1" even though the default set was renamed "Run" just
  // before.
  const TVarSet& kept = *doc->Document.VarSets[1];
  EXPECT_EQ(kept.VarObjectName, L"Data Set 1");
  ASSERT_EQ(kept.VarColumns.size(), 2u);
  EXPECT_EQ(kept.VarColumns[1]->Values, (std::vector<double>{0, 2, 4}));

  ASSERT_EQ(Defaults().VarColumns.size(), 2u);
  const TVarColumn& time = *Defaults().VarColumns[0];
  EXPECT_EQ(time.ID, kTimeColumnId);
  EXPECT_EQ(time.ColumnVarMode, CVM_TIME);
  EXPECT_EQ(time.VarObjectName, L"Time");
  EXPECT_EQ(time.ColumnUnits, L"s");
  EXPECT_EQ(time.ColumnUserEditable, 0);
  // The time column's decimal places follow the sampling period, so a finer DeltaT shows more
  // places.
  EXPECT_EQ(time.VarObjectPrecisionDecimal, DecimalPlaces(Options().DeltaT));
  EXPECT_EQ(Defaults().VarColumns[1], volts);
  EXPECT_EQ(volts->ColumnVarMode, CVM_SENSOR);
  EXPECT_EQ(volts->VarObjectName, L"Voltage");
  EXPECT_EQ(volts->ColumnUnits, L"V");
  EXPECT_EQ(volts->ColumnMin, -20);
  EXPECT_EQ(volts->columnMax, 20);
  EXPECT_EQ(volts->VarObjectPrecisionDecimal, 2);
  EXPECT_EQ(volts->ColumnSensorHWID, 3);
  // The fixture has no collectors here, so the new column keeps channel -1, the unbound value.
  EXPECT_EQ(volts->ColumnSensorChannelNumber, -1) << "no voltage sensor is connected";
  EXPECT_TRUE(volts->AutoCreated);
  EXPECT_TRUE(doc->IsModified());

  // A second sensor of the same kind takes the next free name; no further data set is made.
  EXPECT_EQ(Add(3)->VarObjectName, L"Voltage1");
  EXPECT_EQ(doc->Document.VarSets.size(), 2u);
}

TEST_F(CollectionDocTest, WithoutEnteredDataNoDataSetIsAdded) {
  // With no entered values the sensor takes over the default set itself: X and Y give way to Time
  // and Temp, and no second set appears.
  Add(5);
  EXPECT_EQ(doc->Document.VarSets.size(), 1u);
  EXPECT_EQ(ColumnNames(), (std::vector<std::wstring>{L"Time", L"Temp"}));
}

TEST_F(CollectionDocTest, TheLastSensorTakesTheTimeColumnAlongAndTheOptionsFollowTheSensors) {
  // A gate sensor switches recording to events with its own column as the event source; removing
  // it drops Time, restores X and Y, and returns to time recording.
  TVarColumn* gate = Add(42);
  EXPECT_EQ(Options().RecordMode, RM_EVENT);
  EXPECT_EQ(Options().EventSensorColumnID, static_cast<int>(gate->ID));
  EXPECT_EQ(doc->RemoveSensorVar(gate->ID), L"");
  EXPECT_EQ(ColumnNames(), (std::vector<std::wstring>{L"X", L"Y"}));
  EXPECT_EQ(FindVarColumn(kTimeColumnId), nullptr);
  EXPECT_EQ(Options().RecordMode, RM_TIME);
}

TEST_F(CollectionDocTest, ClearingUnboundColumnsLeavesTheBoundOnes) {
  const ObjectId a = Add(3)->ID;
  TVarColumn* b = Add(5);
  b->ColumnSensorChannelNumber = 4;  // as if bound
  // With true only columns whose channel is -1 are removed; with false every sensor column goes,
  // as the second clear shows once b is unbound again.
  EXPECT_EQ(doc->ClearSensorVar(true), L"");
  EXPECT_EQ(FindVarColumn(a), nullptr);
  EXPECT_EQ(SensorColumns(), std::vector<TVarColumn*>{b});
  b->ColumnSensorChannelNumber = -1;
  EXPECT_EQ(doc->ClearSensorVar(false), L"");
  EXPECT_TRUE(SensorColumns().empty());
}

TEST_F(CollectionDocTest, ARangeChangeRenamesOnlyWhenTheQuantityChangesAndTellsTheColumnsListeners) {
  TVarColumn* volts = Add(3);
  // The spy watches the column, not the document, so what it records shows the range change is
  // told to the column's own listeners.
  Spy* spy = Watch(volts);
  EXPECT_EQ(doc->SetSensorScale(volts->ID, 1), L"");
  EXPECT_EQ(volts->ColumnSensorScale, 1);
  EXPECT_EQ(volts->ColumnMin, -10);
  EXPECT_EQ(volts->columnMax, 10);
  // Range 1 narrows -20..20 to -10..10 and adds a decimal place, 2 to 3, while the name stays the
  // same.
  EXPECT_EQ(volts->VarObjectPrecisionDecimal, 3);
  EXPECT_EQ(volts->VarObjectName, L"Voltage");
  EXPECT_EQ(spy->Take(), (std::vector<Received>{Received{0x1E, 0, 0, volts->ID}}));
  // Setting the range already in force sends no notice at all.
  EXPECT_EQ(doc->SetSensorScale(volts->ID, 1), L"") << "the same range";
  EXPECT_TRUE(spy->Take().empty());

  // The sound sensor's second range measures the level in dB: other units, the same name.
  TVarColumn* sound = Add(17);
  const std::wstring units = sound->ColumnUnits;
  Spy* soundSpy = Watch(sound);
  EXPECT_EQ(doc->SetSensorScale(sound->ID, 1), L"");
  EXPECT_EQ(sound->VarObjectName, L"Sound");
  EXPECT_NE(sound->ColumnUnits, units);
  // A range that changes the units is announced with a different code from the voltage change
  // above, although the name is kept.
  EXPECT_EQ(soundSpy->Take().front().code, 0x1F);

  // An unknown range is refused and the column keeps range 1; the time column is not a sensor and
  // gets its own refusal text.
  EXPECT_EQ(doc->SetSensorScale(volts->ID, 9), L"Not found range at SetSensorScale");
  EXPECT_EQ(volts->ColumnSensorScale, 1);
  EXPECT_EQ(doc->SetSensorScale(kTimeColumnId, 1), L"Not found sensor at SetSensorScale");
}

TEST_F(CollectionDocTest, GateModesFitTheNumberOfGatesAndKeepTheTimeDiffColumn) {
  TVarColumn* first = Add(42);
  // Gate modes are checked against the gate count: with one gate mode 6 is refused, and with two
  // gates mode 3 is.
  EXPECT_EQ(doc->SetGateScale(6), L"You can only choose the mode with a single sensor.");
  EXPECT_EQ(doc->FindTimeDiffColumn(), nullptr);

  // Mode 5 adds the Time Diff column and mode 4 removes it again, so the column exists only while
  // such a mode is set.
  EXPECT_EQ(doc->SetGateScale(5), L"");
  TVarColumn* diff = doc->FindTimeDiffColumn();
  ASSERT_NE(diff, nullptr);
  EXPECT_EQ(diff->VarObjectName, L"Time Diff");
  EXPECT_EQ(diff->ColumnUnits, L"s");
  EXPECT_EQ(diff->ColumnVarMode, CVM_GATE);
  EXPECT_EQ(diff->FixedVarType, 1);
  EXPECT_EQ(diff->ColumnUserEditable, 0);
  EXPECT_EQ(diff->VarObjectPrecisionDecimal, 7);
  EXPECT_EQ(diff->columnMax, 1);
  EXPECT_FALSE(diff->AutoCreated);
  EXPECT_EQ(first->ColumnSensorScale, 5);
  EXPECT_EQ(Options().EventGateScale, 5);
  // Repeating mode 5 reuses the existing Time Diff column instead of adding a second one.
  EXPECT_EQ(doc->SetGateScale(5), L"");
  EXPECT_EQ(doc->FindTimeDiffColumn(), diff) << "one Time Diff column";

  EXPECT_EQ(doc->SetGateScale(4), L"");
  EXPECT_EQ(doc->FindTimeDiffColumn(), nullptr);
  EXPECT_EQ(first->ColumnSensorScale, 4);

  // A second gate makes a pair: the options move to a pair mode.
  TVarColumn* second = Add(68);
  EXPECT_EQ(Options().EventGateScale, 6);
  EXPECT_EQ(first->ColumnSensorScale, 6);
  EXPECT_EQ(second->ColumnSensorScale, 6);
  EXPECT_EQ(doc->SetGateScale(3), L"You can only choose the mode with one pair of sensors.");
  // Mode 7 is also accepted with a pair of gates and brings the Time Diff column back.
  EXPECT_EQ(doc->SetGateScale(7), L"");
  EXPECT_NE(doc->FindTimeDiffColumn(), nullptr);
}

TEST_F(CollectionDocTest, OptionsChangeOnlyWhileIdleAndKeepTheGateMode) {
  Add(3);
  Spy* spy = Watch(&doc->Document);
  TCollectionOption wanted = Options();
  wanted.DeltaT = 0.02;
  wanted.MaxDuration = 5;
  wanted.RecordMode = RM_MANUAL;
  wanted.EventGateScale = 4;

  // While collecting, the options are refused, left equal to before, and no broadcast is sent.
  doc->SetCollectState(CollectState::Collecting);
  spy->Take();
  const TCollectionOption before = Options();
  EXPECT_FALSE(doc->SetCollectionOption(wanted));
  EXPECT_TRUE(Options().Equals(before));
  EXPECT_TRUE(spy->Take().empty());

  doc->SetCollectState(CollectState::Idle);
  spy->Take();
  EXPECT_TRUE(doc->SetCollectionOption(wanted));
  EXPECT_EQ(Options().DeltaT, 0.02);
  EXPECT_EQ(Options().MaxDuration, 5);
  EXPECT_EQ(Options().RecordMode, RM_MANUAL);
  // The gate mode in `wanted` is not taken over; the earlier value stays and only the other fields
  // change.
  EXPECT_EQ(Options().EventGateScale, before.EventGateScale);
  // An accepted change sends exactly one BC_OPTIONS notice from the document.
  EXPECT_EQ(spy->Take(), (std::vector<Received>{Received{BC_OPTIONS, 0, 0, kDocumentId}}));

  TCollectionOption broken = Options();
  // A period of 0 is refused and the earlier period of 0.02 s stays.
  broken.DeltaT = 0;
  EXPECT_FALSE(doc->SetCollectionOption(broken)) << "no rate comes of a period of 0";
  EXPECT_EQ(Options().DeltaT, 0.02);
}

TEST_F(CollectionDocTest, AStartWithAColumnNoSensorFeedsIsRefusedWithItsLineAndStaysIdle) {
  Add(3);
  Add(42);
  // The refusal lists one tab-indented line per column that no live sensor feeds, in the order the
  // columns were added, and the engine is left unarmed.
  EXPECT_EQ(doc->StartCollection(), L"\tNeed of Voltage Sensor\n\tNeed of Photogate\n");
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
  EXPECT_FALSE(engine->Armed());
}

}  // namespace
