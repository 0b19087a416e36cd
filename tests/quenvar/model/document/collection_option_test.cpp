// The collection options: defaults, equality and the "CollectionOption" element byte for byte,
// read back in any order and with damaged values. The document that embeds them and the file
// around them are tested in document_test.cpp and experiment_file_test.cpp.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>

#include "quenvar/model/document/collection_option.h"
#include "quenvar/model/text/text_conversion.h"
#include "tests/quenvar/model/object/object_fixture.h"

namespace {

using model_test::Print;

// Reads the given XML into a copy of options, so a test can check which fields a file changes and
// which it leaves alone. A failed ReadXml fails the calling test but still returns the copy.
TCollectionOption Read(const std::string& xml, TCollectionOption options = {}) {
  pugi::xml_document document;
  model_test::Parse(document, xml.c_str());
  EXPECT_TRUE(options.ReadXml(document.document_element()));
  return options;
}

}  // namespace

// The default options write all thirteen children, in this order and with four-space indentation.
TEST(CollectionOption, DefaultsWriteTheThirteenChildrenInOrder) {
  EXPECT_EQ(Print(TCollectionOption()),
            "<CollectionOption>\n"
            "    <SensorColumnMode>0</SensorColumnMode>\n"
            "    <RecordMode>0</RecordMode>\n"
            "    <SampleAtZero>1</SampleAtZero>\n"
            "    <Repeat>0</Repeat>\n"
            "    <DeltaT>0.1</DeltaT>\n"
            "    <MaxDuration>30</MaxDuration>\n"
            "    <Smoothing>1</Smoothing>\n"
            "    <ConditionSensorColumnID>0</ConditionSensorColumnID>\n"
            "    <ConditionJudge>0</ConditionJudge>\n"
            "    <ConditionAction>0</ConditionAction>\n"
            "    <ConditionValue>0</ConditionValue>\n"
            "    <EventSensorColumnID>0</EventSensorColumnID>\n"
            "    <EventGateScale>0</EventGateScale>\n"
            "</CollectionOption>\n");
}

TEST(CollectionOption, EveryFieldSurvivesWritingAndReading) {
  TCollectionOption options;
  options.SensorColumnMode = 1;
  options.RecordMode = RM_EVENT;
  options.SampleAtZero = false;
  options.Repeat = true;
  // A third is written with six significant digits, so the read-back value is 0.333333, not the
  // exact double; the expected copy is adjusted to match.
  options.DeltaT = 1.0 / 3;
  options.MaxDuration = -1;
  options.Smoothing = false;
  options.ConditionSensorColumnID = 107;
  options.ConditionJudge = 2;
  options.ConditionAction = 1;
  options.ConditionValue = -12.5;
  options.EventSensorColumnID = 109;
  options.EventGateScale = 3;
  const std::string xml = Print(options);
  EXPECT_NE(xml.find("<DeltaT>0.333333</DeltaT>"), std::string::npos) << "six significant digits";
  EXPECT_NE(xml.find("<MaxDuration>-1</MaxDuration>"), std::string::npos);

  const TCollectionOption read = Read(xml);
  TCollectionOption expected = options;
  expected.DeltaT = 0.333333;
  EXPECT_TRUE(read.Equals(expected));
  // Writing what was read gives the same text again, so the written form is stable after one
  // round.
  EXPECT_EQ(Print(read), xml);

  TCollectionOption copy;
  // RoundTrip returns the written text and fills copy with what was read back.
  EXPECT_EQ(model_test::RoundTrip(options, copy), Print(options));
  EXPECT_TRUE(copy.Equals(expected));
}

TEST(CollectionOption, ChildrenAreReadByNameInAnyOrderAndMissingOnesKeepTheirValue) {
  TCollectionOption before;
  before.DeltaT = 0.5;
  before.MaxDuration = 12;
  // The unknown child is skipped. RecordMode 2 reads as RM_CONDITION. DeltaT and MaxDuration are
  // absent, so the 0.5 and 12 held before are kept.
  const TCollectionOption read = Read(
      "<CollectionOption><Other>7</Other><RecordMode>2</RecordMode><SampleAtZero>5</SampleAtZero>"
      "<ConditionValue></ConditionValue></CollectionOption>",
      before);
  EXPECT_EQ(read.RecordMode, RM_CONDITION);
  EXPECT_TRUE(read.SampleAtZero) << "any integer but 0 is true";
  EXPECT_EQ(read.DeltaT, 0.5);
  EXPECT_EQ(read.MaxDuration, 12);
  EXPECT_EQ(read.ConditionValue, kNoValue) << "an empty value is the no-value marker it was written for";
}

TEST(CollectionOption, UnusableValuesFromAFileKeepWhatTheOptionsHeld) {
  // The rate is 1 / DeltaT and the row limit MaxDuration / DeltaT; the engine switches on the mode.
  const char* const periods[] = {"0", "-0.1", "abc", "", "1e999", "nan"};
  // A period of zero, a negative value, non-numeric text, an empty value, an overflowing value or
  // NaN each leaves the default 0.1.
  for (const char* period : periods) {
    const TCollectionOption read =
        Read(std::string("<CollectionOption><DeltaT>") + period + "</DeltaT></CollectionOption>");
    EXPECT_EQ(read.DeltaT, 0.1) << period;
  }
  EXPECT_EQ(Read("<CollectionOption><MaxDuration>x</MaxDuration></CollectionOption>").MaxDuration, 30);
  // Record modes out of range, above or below, leave the default RM_TIME.
  EXPECT_EQ(Read("<CollectionOption><RecordMode>9</RecordMode></CollectionOption>").RecordMode, RM_TIME);
  EXPECT_EQ(Read("<CollectionOption><RecordMode>-1</RecordMode></CollectionOption>").RecordMode, RM_TIME);
}

TEST(CollectionOption, EqualsComparesEveryFieldAndTheDoublesExactly) {
  const TCollectionOption a;
  TCollectionOption b;
  EXPECT_TRUE(a.Equals(b));
  // -0.0 against the default 0 compares equal, as == on doubles does.
  b.ConditionValue = -0.0;
  EXPECT_TRUE(a.Equals(b)) << "0 and -0 compare equal";
  b.Repeat = true;
  EXPECT_FALSE(a.Equals(b));

  TCollectionOption nan;
  nan.ConditionValue = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(nan.Equals(nan)) << "a field that is not a number is never equal";
  TCollectionOption period;
  // A difference in the seventh significant digit is enough; the comparison uses no tolerance.
  period.DeltaT = 0.1000001;
  EXPECT_FALSE(a.Equals(period));
}
