// Sensor table: every entry and range against the catalogue, the texts per language, short
// names, placeholders, refusal of ids outside the table, building and clearing. The values the
// conversion routines compute are left to sensor_conversion_test.cpp.
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/string_table.h"
#include "quenvar/acquisition/sensor_table.h"

namespace {

// A catalogue text: the English wording plus the string-table id used to look it up in other
// languages.
struct T {
  const wchar_t* english;
  unsigned id;  // 0: the same text in every language
};

// A catalogue row for one sensor. rangeCount is the number of entries its Ranges must hold.
struct SensorCase {
  int id;
  T name;
  int listed, smoothable, category, rangeCount;
};

// A catalogue row for one range, found by sensor id and index into that sensor's Ranges.
// convertName only labels failures, since a function pointer would print as an address.
struct RangeCase {
  int sensor, index;
  T quantity, unit, rangeText, resolutionText;
  int decimals;
  double lower, upper, minRate, maxRate, defaultRate, defaultDuration, calPoint1, calPoint2;
  SensorConvert convert;
  const char* convertName;
};

#include "tests/quenvar/acquisition/sensor_catalogue_cases.inc"

// The 27 ids that have no catalogue sensor. Together with the catalogue sensors they must cover
// 0..100 exactly once, and each contributes one range to the count of 125 + 27.
const std::vector<int> kPlaceholderIds = {0,  52, 53, 54, 55, 56, 57, 58, 59, 60, 63, 64, 65, 66,
                                          67, 69, 72, 87, 88, 89, 92, 93, 94, 95, 96, 97, 100};

// The static initializer loads the string tables only once per process and expects exactly three.
// Because this helper returns void, a failed ASSERT ends only the helper and not the calling test.
void LoadTexts(platform::Language language) {
  static const bool loaded = [] { return platform::LoadStringTables(":/quenvar/strings") == 3; }();
  ASSERT_TRUE(loaded);
  platform::SetLanguage(language);
}

// The program's table, built in English as on an English desktop.
const SensorSet& Table() {
  // The language is set first so that, if this call is the one that builds the shared table, its
  // texts are English.
  LoadTexts(platform::Language::English);
  return GetSensorSet();
}

// Builds a separate set in the requested language, then switches back to English so later tests
// read English texts.
SensorSet BuiltIn(platform::Language language) {
  LoadTexts(language);
  SensorSet set;
  BuildSensorSet(set);
  platform::SetLanguage(platform::Language::English);
  return set;
}

// Formats a range key such as "14.1" for sensor 14, index 1, the form used in the expected sets
// below.
std::string Where(int sensor, int index) {
  return std::to_string(sensor) + "." + std::to_string(index);
}

}  // namespace

TEST(SensorTable, HoldsEveryIdFrom0To100AtItsOwnPositionAndIsBuiltOnce) {
  const SensorSet& table = Table();
  ASSERT_EQ(table.size(), 101u);
  // Each entry's Id equals its position, so at(id) and the id refer to the same sensor.
  for (std::size_t id = 0; id < table.size(); ++id) EXPECT_EQ(table.at(id).Id, static_cast<int>(id));
  const SensorType* first = &table.at(42);
  // A later GetSensorSet call returns the same object with the entry at the same address, which
  // shows the table is not rebuilt.
  EXPECT_EQ(&GetSensorSet(), &table);
  EXPECT_EQ(&GetSensorSet().at(42), first);
}

TEST(SensorTable, EverySensorAndEveryRangeMatchesTheCatalogue) {
  const SensorSet& table = Table();
  for (const SensorCase& c : kSensorCases) {
    SCOPED_TRACE("sensor " + std::to_string(c.id));
    const SensorType* type = table.Find(c.id);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Name, c.name.english);
    EXPECT_EQ(type->Listed, c.listed);
    EXPECT_EQ(type->Smoothable, c.smoothable);
    EXPECT_EQ(type->Category, c.category);
    EXPECT_EQ(type->Ranges.size(), static_cast<std::size_t>(c.rangeCount));
    EXPECT_FALSE(type->Code.empty());
  }
  for (const RangeCase& c : kRangeCases) {
    SCOPED_TRACE("range " + Where(c.sensor, c.index));
    const SensorRange* range = table.at(c.sensor).FindRange(c.index);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->Quantity, c.quantity.english);
    EXPECT_EQ(range->Unit, c.unit.english);
    EXPECT_EQ(range->RangeText, c.rangeText.english);
    EXPECT_EQ(range->ResolutionText, c.resolutionText.english);
    EXPECT_EQ(range->Decimals, c.decimals);
    // The doubles are compared exactly, so the table must hold the catalogue numbers as written.
    EXPECT_EQ(range->Lower, c.lower);
    EXPECT_EQ(range->Upper, c.upper);
    EXPECT_EQ(range->MinRate, c.minRate);
    EXPECT_EQ(range->MaxRate, c.maxRate);
    EXPECT_EQ(range->DefaultRate, c.defaultRate);
    EXPECT_EQ(range->DefaultDuration, c.defaultDuration);
    EXPECT_EQ(range->CalPoint1, c.calPoint1);
    EXPECT_EQ(range->CalPoint2, c.calPoint2);
    // EXPECT_TRUE is used so that a failure names the expected routine instead of printing two
    // pointers.
    EXPECT_TRUE(range->Convert == c.convert) << "expected " << c.convertName;
  }
}

TEST(SensorTable, PlaceholdersFillEveryIdWithoutASensor) {
  const SensorSet& table = Table();
  std::set<int> covered;
  for (const SensorCase& c : kSensorCases) covered.insert(c.id);
  for (int id : kPlaceholderIds) {
    SCOPED_TRACE("placeholder " + std::to_string(id));
    // insert returns false if a placeholder id also appears among the catalogue sensors, so the
    // two lists must be disjoint.
    EXPECT_TRUE(covered.insert(id).second);
    const SensorType& type = table.at(id);
    EXPECT_EQ(type.Name, id == 0 ? L"invalid" : L"reserved");
    EXPECT_EQ(type.Listed, 0);
    EXPECT_EQ(type.Smoothable, 0);
    // Id 100 is the only placeholder with category 1.
    EXPECT_EQ(type.Category, id == 100 ? 1 : 0);
    ASSERT_EQ(type.Ranges.size(), 1u);
    const SensorRange& r = type.Ranges[0];
    EXPECT_EQ(r.Quantity, L"id=" + std::to_wstring(id) + L", invalid");
    EXPECT_EQ(r.Unit, L"uints");
    EXPECT_EQ(r.RangeText, L"scale");
    EXPECT_EQ(r.ResolutionText, L"resoluton");
    EXPECT_EQ(r.Decimals, 0);
    EXPECT_EQ(r.Lower, 0);
    EXPECT_EQ(r.Upper, 4095);
    EXPECT_EQ(r.MinRate, 0.001);
    EXPECT_EQ(r.MaxRate, 200000);
    EXPECT_EQ(r.DefaultRate, 50);
    EXPECT_EQ(r.DefaultDuration, 20);
    EXPECT_FALSE(r.HasCalPoint1());
    EXPECT_FALSE(r.HasCalPoint2());
    // The placeholder routine passes the raw count through unchanged.
    EXPECT_EQ(r.Convert(1234, r.Lower, r.Upper, 0), 1234);
  }
  // With the lists disjoint, a size of 101 means that sensors and placeholders together fill every
  // id from 0 to 100.
  EXPECT_EQ(covered.size(), 101u);
  EXPECT_EQ(table.at(63).Ranges[0].Quantity, L"id=63, invalid");
}

// Second readings of the catalogue, stated as sets rather than row by row.
TEST(SensorTable, ListedFlagsCalibrationPointsAndRoutineCountsAgreeWithTheCatalogueNotes) {
  const SensorSet& table = Table();
  std::set<int> unlisted(kPlaceholderIds.begin(), kPlaceholderIds.end());
  // Besides the placeholders, these four real sensors are also unlisted.
  unlisted.insert({43, 90, 98, 99});
  std::set<std::string> withCal2, withoutCal1;
  std::set<SensorConvert> routines;
  int linear = 0, identity = 0, ranges = 0;
  for (std::size_t id = 0; id < table.size(); ++id) {
    const SensorType& type = table.at(id);
    // Listed must be 0 for exactly the unlisted set and 1 for every other id.
    EXPECT_EQ(type.Listed, unlisted.count(type.Id) ? 0 : 1) << type.Id;
    for (std::size_t i = 0; i < type.Ranges.size(); ++i) {
      const SensorRange& r = type.Ranges[i];
      ++ranges;
      if (r.HasCalPoint2()) withCal2.insert(Where(type.Id, static_cast<int>(i)));
      if (!r.HasCalPoint1()) withoutCal1.insert(Where(type.Id, static_cast<int>(i)));
      routines.insert(r.Convert);
      linear += r.Convert == S2V_Linear;
      identity += r.Convert == S2V_Identity;
    }
  }
  // Exactly these ten ranges carry a second calibration point.
  EXPECT_EQ(withCal2,
            (std::set<std::string>{"14.0", "14.1", "15.0", "16.0", "16.1", "24.0", "25.0", "25.1", "25.2", "25.3"}));
  // Only membership is checked here, so other ranges may also lack a first point.
  for (const char* r : {"9.1", "17.0", "17.1", "21.3", "26.0", "26.1", "27.0", "42.0", "42.7", "62.0"})
    EXPECT_TRUE(withoutCal1.count(r)) << r;
  // 125 ranges come from real sensors and 27 from placeholders, one each.
  EXPECT_EQ(ranges, 125 + 27);
  EXPECT_EQ(routines.size(), 60u);
  EXPECT_EQ(linear, 51);
  // 27 is also the number of placeholder ids.
  EXPECT_EQ(identity, 27);
  EXPECT_EQ(table.at(21).Ranges.size(), 4u);
  EXPECT_EQ(table.at(42).Ranges.size(), 8u);
  EXPECT_EQ(table.at(68).Ranges.size(), 8u);
  EXPECT_EQ(table.at(91).Ranges.size(), 4u);
}

// For the linear routines the limits are the values at the ends of the 12-bit scale.
TEST(SensorTable, LinearRangesReadTheirLimitsAtBothEndsOfTheScale) {
  const SensorSet& table = Table();
  for (std::size_t id = 0; id < table.size(); ++id) {
    for (const SensorRange& r : table.at(id).Ranges) {
      // Only ranges using S2V_Linear are checked here.
      if (r.Convert != S2V_Linear) continue;
      EXPECT_DOUBLE_EQ(r.Convert(0, r.Lower, r.Upper, 0), r.Lower) << id;
      // The tolerance scales with |Upper|, so an Upper of 0 demands an exact 0.
      EXPECT_NEAR(r.Convert(4095, r.Lower, r.Upper, 0), r.Upper, 1e-9 * std::fabs(r.Upper)) << id;
    }
  }
}

TEST(SensorTable, ShortNameCutsTheNameBeforeTheSensorSuffix) {
  const SensorSet& table = Table();
  const struct {
    int id;
    const wchar_t* shortName;
  } cases[] = {{1, L"Current"},    {51, L"2D Motion"},  {86, L"Digital Temperature"},
               {42, L"Photogate"}, {5, L"Temperature"}, {90, L"口腔监控"},
               {0, L"invalid"}};
  // Names without the suffix stay whole, as with "invalid" for id 0 and the Chinese name of 90.
  for (const auto& c : cases) EXPECT_EQ(table.at(c.id).ShortName, c.shortName) << c.id;
}

TEST(SensorTable, TextsComeFromTheStringTableOfTheInterfaceLanguage) {
  for (platform::Language language : {platform::Language::Vietnamese, platform::Language::Chinese}) {
    SCOPED_TRACE(platform::LanguageCode(language));
    const SensorSet set = BuiltIn(language);
    auto expect = [&](const std::wstring& actual, const T& text, const std::string& where) {
      // A text with id 0 must read the same as its English form in every language.
      const std::wstring wanted = text.id ? platform::LoadString(text.id, language) : std::wstring(text.english);
      EXPECT_EQ(actual, wanted) << where;
    };
    for (const SensorCase& c : kSensorCases) expect(set.at(c.id).Name, c.name, std::to_string(c.id));
    for (const RangeCase& c : kRangeCases) {
      // Ranges.at throws if the catalogue index is beyond the built ranges, so a missing range
      // fails the test instead of reading past the end.
      const SensorRange& r = set.at(c.sensor).Ranges.at(c.index);
      const std::string where = Where(c.sensor, c.index);
      expect(r.Quantity, c.quantity, where);
      expect(r.Unit, c.unit, where);
      expect(r.RangeText, c.rangeText, where);
      expect(r.ResolutionText, c.resolutionText, where);
    }
  }

  // Vietnamese has its own texts for the seconds and the word the short names are cut at; its
  // names put "Cảm biến" first, so no name is cut.
  QFile file(QStringLiteral(":/quenvar/strings/vi.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The Vietnamese file is parsed directly, so the check below sees only that file's own entries
  // and not texts inherited from another language.
  const std::map<unsigned, std::wstring> own = platform::ParseStringTable(file.readAll().toStdString());
  for (unsigned id : {211u, 622u}) EXPECT_EQ(own.count(id), 1u) << id;
  const SensorSet vi = BuiltIn(platform::Language::Vietnamese);
  EXPECT_EQ(vi.at(1).Name, L"Cảm biến dòng điện");
  // Every Vietnamese short name must equal its full name, because no Vietnamese name is cut.
  for (int id = 0; id < static_cast<int>(vi.size()); ++id) EXPECT_EQ(vi.at(id).ShortName, vi.at(id).Name) << id;
  EXPECT_EQ(vi.at(42).Ranges[0].Unit, L"s");
  EXPECT_EQ(vi.at(1).Ranges[0].Quantity, L"Dòng điện");
  const SensorSet zh = BuiltIn(platform::Language::Chinese);
  // In Chinese the cut does apply, leaving the current sensor's short name as 电流.
  EXPECT_EQ(zh.at(1).ShortName, L"电流");
  EXPECT_EQ(zh.at(90).Name, L"口腔监控");
}

TEST(SensorTable, IdsOutsideTheTableAreRefusedNotRead) {
  const SensorSet& table = Table();
  // Both lookups must return null for a negative id, for ids past 100, and for an id beyond 32
  // bits.
  for (long long id : {-1LL, 101LL, 255LL, 65535LL, 1LL << 40}) {
    EXPECT_EQ(table.Find(id), nullptr) << id;
    EXPECT_EQ(FindSensorType(id), nullptr) << id;
  }
  // at() signals an id outside the table with std::out_of_range instead of returning an entry.
  EXPECT_THROW(table.at(101), std::out_of_range);
  EXPECT_THROW(table.at(255), std::out_of_range);
  // The free lookup and the table give the same object for the last valid id.
  EXPECT_EQ(FindSensorType(100), &table.at(100));
  const SensorType& current = table.at(1);
  // Sensor 1 has three ranges, so FindRange accepts only indices 0 to 2.
  EXPECT_EQ(current.FindRange(-1), nullptr);
  EXPECT_EQ(current.FindRange(3), nullptr);
  EXPECT_EQ(current.FindRange(2), &current.Ranges[2]);
}

TEST(SensorTable, BuildingAFilledTableChangesNothingAndAClearedTableRefusesEveryId) {
  SensorSet set = BuiltIn(platform::Language::English);
  ASSERT_EQ(set.size(), 101u);
  const SensorType* entry = &set.at(7);
  // Building an already filled set leaves both its size and its entry addresses unchanged.
  BuildSensorSet(set);
  EXPECT_EQ(set.size(), 101u);
  EXPECT_EQ(&set.at(7), entry);

  // After clearing, the set is empty: Find gives null and at throws for every id, including 0.
  ClearSensorSet(set);
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.Find(0), nullptr);
  EXPECT_THROW(set.at(0), std::out_of_range);
}
