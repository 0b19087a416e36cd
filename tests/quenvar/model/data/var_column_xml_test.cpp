// The "VarColumn" and "VarSet" elements byte for byte and back, and read back from damaged
// elements (children missing, a row count of -1, text where a number belongs) without a crash.
// The data set's other operations are tested in var_set_test.cpp.
#include "quenvar/model/object/xml_text.h"
#include "tests/quenvar/model/model_fixture.h"

namespace model_test {
namespace {

// Shorthand for kNoValue.
constexpr double N = kNoValue;

class ColumnFileForm : public ModelTest {};

// The expected print of an entered column: four-space indent, children in a fixed order, and one
// "v" per row holding a number, the row's text, or nothing for a row without value; 123.4567 is
// written with six significant digits as 123.457.
const char* const kEnteredColumn =
    "<VarColumn ID=\"7\">\n"
    "    <Broadcast>\n"
    "        <ID>7</ID>\n"
    "        <IDT>3</IDT>\n"
    "        <Visible>1</Visible>\n"
    "        <AutoCreated>0</AutoCreated>\n"
    "        <BroadcastTos>12</BroadcastTos>\n"
    "    </Broadcast>\n"
    "    <VarObjectName>Speed</VarObjectName>\n"
    "    <VarObjectColor>255</VarObjectColor>\n"
    "    <VarObjectPrecisionDecimal>-1</VarObjectPrecisionDecimal>\n"
    "    <ColumnUnits></ColumnUnits>\n"
    "    <ColumnProtected>0</ColumnProtected>\n"
    "    <ColumnUserEditable>2</ColumnUserEditable>\n"
    "    <ColumnGraphPointStyle>11</ColumnGraphPointStyle>\n"
    "    <ColumnGraphPointSize>7</ColumnGraphPointSize>\n"
    "    <ColumnVarMode>0</ColumnVarMode>\n"
    "    <ColumnSensorHWID>0</ColumnSensorHWID>\n"
    "    <ColumnSensorScale>0</ColumnSensorScale>\n"
    "    <ColumnSensorScaleParam>0</ColumnSensorScaleParam>\n"
    "    <ColumnSensorChannelNumber>-1</ColumnSensorChannelNumber>\n"
    "    <ColumnMin>0</ColumnMin>\n"
    "    <columnMax>100</columnMax>\n"
    "    <FixedVarType>0</FixedVarType>\n"
    "    <NumOfColumnCells>4</NumOfColumnCells>\n"
    "    <ColumnCells>\n"
    "        <v v=\"1\" />\n"
    "        <v v=\"abc\" />\n"
    "        <v v=\"\" />\n"
    "        <v v=\"123.457\" />\n"
    "    </ColumnCells>\n"
    "</VarColumn>\n";

TEST_F(ColumnFileForm, AnEnteredColumnIsWrittenByteForByteAndReadBack) {
  TVarColumn* column = NewVarColumn(7, false);
  column->BroadcastTos = {12};
  column->VarObjectName = L"Speed";
  column->VarObjectColor = 255;
  column->ColumnGraphPointStyle = 11;
  // Built through the row methods without notify: row 1 gets a text, row 2 a value that ClearCells
  // then removes, so the print shows all three kinds of row.
  column->SetValue(false, 1, 0);
  column->SetCellText(L"abc", false, 1);
  column->SetValue(false, 2, 2);
  column->ClearCells(2, 1);
  column->SetValue(false, 123.4567, 3);
  // A live value is set to show that printing drops it.
  column->LiveValue = 5;
  EXPECT_EQ(Print(*column), kEnteredColumn);
  EXPECT_EQ(column->LiveValue, N);  // saving clears the live value

  // The original goes before a second column with ID 7 is made to read into.
  DestroyObject(column);
  pugi::xml_document xml;
  TVarColumn* read = NewVarColumn(7, false);
  EXPECT_TRUE(read->ReadXml(Parse(xml, kEnteredColumn)));
  EXPECT_EQ(read->ID, 7u);
  EXPECT_EQ(read->BroadcastTos, (std::set<ObjectId>{12}));
  EXPECT_EQ(read->VarObjectName, L"Speed");
  EXPECT_EQ(read->VarObjectColor, 255u);
  EXPECT_EQ(read->ColumnGraphPointStyle, 11);
  // The text row reads as N with its text, and the rounded 123.457 replaces 123.4567, so a second
  // print gives the same bytes.
  EXPECT_EQ(read->Values, (std::vector<double>{1, N, N, 123.457}));
  EXPECT_EQ(read->GetCellText(1), L"abc\n");
  EXPECT_EQ(read->GetCellText(2), L"");
  EXPECT_EQ(Print(*read), kEnteredColumn);
}

TEST_F(ColumnFileForm, RecordedAndFormulaColumnsWriteNumbersOnly) {
  TVarColumn* sensor = NewVarColumn(20, false);
  sensor->ColumnVarMode = CVM_SENSOR;
  sensor->ColumnUnits = L"°C";
  sensor->ColumnSensorHWID = 12;
  sensor->ColumnSensorChannelNumber = 2;
  // A minimum without value is written as an empty element and read back as N.
  sensor->ColumnMin = N;
  sensor->Values = {20.5, N, 1e-9};
  sensor->Texts = {L"", L"never saved"};
  sensor->FixedVarType = 1;
  const std::string written = Print(*sensor);
  // The units are written as UTF-8, ° as the two bytes C2 B0.
  EXPECT_NE(written.find("<ColumnUnits>\xC2\xB0"
                         "C</ColumnUnits>"),
            std::string::npos);
  EXPECT_NE(written.find("<ColumnSensorChannelNumber>2</ColumnSensorChannelNumber>\n"
                         "    <ColumnMin></ColumnMin>"),
            std::string::npos);
  // Recorded rows are numbers only: N as an empty attribute, 1e-9 with a three-digit exponent, and
  // the texts left out.
  EXPECT_NE(written.find("<v v=\"20.5\" />\n        <v v=\"\" />\n        <v v=\"1e-009\" />"), std::string::npos);
  EXPECT_EQ(written.find("never"), std::string::npos);

  pugi::xml_document xml;
  TVarColumn* read = NewVarColumn(21, false);
  // A live value set before reading is cleared by the read.
  read->LiveValue = 3;
  EXPECT_TRUE(read->ReadXml(Parse(xml, written)));
  EXPECT_EQ(read->ColumnSensorChannelNumber, -1);  // bound to no channel until the engine binds it
  EXPECT_EQ(read->LiveValue, N);
  EXPECT_EQ(read->ColumnUnits, L"°C");
  EXPECT_EQ(read->ColumnMin, N);
  EXPECT_EQ(read->FixedVarType, 1);
  EXPECT_EQ(read->Values, (std::vector<double>{20.5, N, 1e-9}));
  EXPECT_TRUE(read->Texts.empty());

  TVarColumn* formula = NewVarColumn(22, false);
  formula->ColumnVarMode = CVM_FORMULA;
  const std::string formulaXml = Print(*formula);
  // A formula column writes FormulaSourceID after the channel; with no rows, ColumnCells is an
  // empty element.
  EXPECT_NE(formulaXml.find("<ColumnSensorChannelNumber>-1</ColumnSensorChannelNumber>\n"
                            "    <FormulaSourceID>0</FormulaSourceID>\n"
                            "    <ColumnMin>0</ColumnMin>"),
            std::string::npos);
  EXPECT_NE(formulaXml.find("<NumOfColumnCells>0</NumOfColumnCells>\n    <ColumnCells />"), std::string::npos);
  TVarColumn* readFormula = NewVarColumn(23, false);
  EXPECT_TRUE(readFormula->ReadXml(Parse(xml, formulaXml)));
  EXPECT_EQ(readFormula->ColumnVarMode, CVM_FORMULA);
  // 100 is columnMax's default and reads back as such.
  EXPECT_EQ(readFormula->columnMax, 100);
}

// The entered column's element with one child replaced (or removed when `with` is empty).
std::string Damaged(const std::string& child, const std::string& with) {
  std::string xml = kEnteredColumn;
  const std::size_t from = xml.find("<" + child + ">");
  const std::size_t to = xml.find("</" + child + ">", from) + child.size() + 3;
  return xml.replace(from, to - from, with);
}

TEST_F(ColumnFileForm, DamagedElementsReadWhatTheyHoldWithoutACrash) {
  // `whole` is what ReadXml returns. A row count of 2 or 0 is obeyed, but -1, counts past the four
  // rows, 2^32 + 2 (which cut to 32 bits would be 2), numbers beyond 64 bits, text and an empty
  // count all leave the four rows the file holds. Text or nothing in the mode reads as mode 0; a
  // row without its attribute reads as N.
  struct Case {
    const char* what;
    std::string xml;
    bool whole;
    std::vector<double> wantValues;
    int wantMode;
  } cases[] = {
      {"a file without FixedVarType", Damaged("FixedVarType", ""), true, {1, N, N, 123.457}, 0},
      {"a row count of -1",
       Damaged("NumOfColumnCells", "<NumOfColumnCells>-1</NumOfColumnCells>"),
       true,
       {1, N, N, 123.457},
       0},
      {"a row count beyond the rows", Damaged("NumOfColumnCells", "<N>2000000000</N>"), true, {1, N, N, 123.457}, 0},
      {"a row count of two", Damaged("NumOfColumnCells", "<N>2</N>"), true, {1, N}, 0},
      {"a row count of 2^32", Damaged("NumOfColumnCells", "<N>4294967296</N>"), true, {1, N, N, 123.457}, 0},
      {"a row count of 2^32 + 2", Damaged("NumOfColumnCells", "<N>4294967298</N>"), true, {1, N, N, 123.457}, 0},
      {"a row count beyond 64 bits",
       Damaged("NumOfColumnCells", "<N>99999999999999999999999</N>"),
       true,
       {1, N, N, 123.457},
       0},
      {"text in the row count", Damaged("NumOfColumnCells", "<N>many</N>"), true, {1, N, N, 123.457}, 0},
      {"an empty row count", Damaged("NumOfColumnCells", "<N></N>"), true, {1, N, N, 123.457}, 0},
      {"a row count of none", Damaged("NumOfColumnCells", "<N>0</N>"), true, {}, 0},
      {"text in the mode",
       Damaged("ColumnVarMode", "<ColumnVarMode>sensor</ColumnVarMode>"),
       true,
       {1, N, N, 123.457},
       0},
      {"a mode without text", Damaged("ColumnVarMode", "<ColumnVarMode />"), true, {1, N, N, 123.457}, 0},
      {"no rows element", Damaged("ColumnCells", ""), false, {}, 0},
      {"a row without its attribute",
       Damaged("ColumnCells", "<ColumnCells><v/><v v=\"2\"/></ColumnCells>"),
       true,
       {N, 2},
       0},
      {"an element that ends after the name",
       "<VarColumn><Broadcast/><VarObjectName>a</VarObjectName></VarColumn>",
       false,
       {},
       0},
      {"an empty element", "<VarColumn/>", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pugi::xml_document xml;
    pugi::xml_node element = Parse(xml, c.xml);
    ASSERT_TRUE(element);
    TVarColumn* column = NewVarColumn(0, false);
    EXPECT_EQ(column->ReadXml(element), c.whole);
    EXPECT_EQ(column->Values, c.wantValues);
    EXPECT_EQ(column->ColumnVarMode, c.wantMode);
    // Whatever the damage, the column stays bound to no channel.
    EXPECT_EQ(column->ColumnSensorChannelNumber, -1);
    DestroyObject(column);
  }

  // Cut after every child in turn: what was read stays, the rest keeps its defaults.
  pugi::xml_document whole;
  pugi::xml_node full = Parse(whole, kEnteredColumn);
  // Counts kEnteredColumn's children, Broadcast first and ColumnCells last.
  int children = 0;
  ForEachChildElement(full, [&children](const pugi::xml_node&) { ++children; });
  for (int keep = 0; keep < children; ++keep) {
    SCOPED_TRACE(keep);
    pugi::xml_document document;
    pugi::xml_node cut = document.append_child("VarColumn");
    int i = 0;
    ForEachChildElement(full, [&](const pugi::xml_node& c) {
      // Only the first `keep` children go in; the ID attribute is not copied.
      if (i++ < keep) cut.append_copy(c);
    });
    TVarColumn* column = NewVarColumn(0, false);
    // Each cut ends before ColumnCells, so no read is whole and no row is read; VarObjectName is
    // the second child, read once keep is 2 or more.
    EXPECT_FALSE(column->ReadXml(cut));
    EXPECT_EQ(column->VarObjectName, keep > 1 ? L"Speed" : L"");
    EXPECT_EQ(column->columnMax, 100);
    EXPECT_TRUE(column->Values.empty());
    DestroyObject(column);
  }
  // Every column made here has been destroyed, so each colour entry must be back to no use.
  EXPECT_TRUE(std::all_of(GetColourPool().Counts.begin(), GetColourPool().Counts.end(), [](int n) { return n == 0; }));
}

TEST_F(ColumnFileForm, AColumnReadFromAFileHoldsThePoolEntryOfItsColour) {
  pugi::xml_document xml;
  TVarColumn* column = NewVarColumn(0, false);  // took entry 0
  EXPECT_EQ(GetColourPool().Counts[0], 1);
  // 16711680 is 0xFF0000, the colour of palette entry 13; reading it gives entry 0 back and takes
  // entry 13.
  column->ReadXml(Parse(xml, Damaged("VarObjectColor", "<VarObjectColor>16711680</VarObjectColor>")));
  EXPECT_EQ(GetColourPool().Counts[0], 0);
  EXPECT_EQ(GetColourPool().Counts[13], 1);
  EXPECT_EQ(GetStylePool().Counts[1], 1);  // point style 11
  // Destroying the column gives both pool entries back.
  DestroyObject(column);
  EXPECT_EQ(GetColourPool().Counts[13], 0);
  EXPECT_EQ(GetStylePool().Counts[1], 0);
}

class SetFileForm : public ModelTest {};

TEST_F(SetFileForm, ADataSetIsWrittenByteForByteAndReadBackWithItsColumnsInOrder) {
  TVarSet* set = NewVarSet(2, true);
  set->VarObjectName = L"Run 1";
  set->VarSetComments = L"Nhiệt độ nước";
  set->VarSetCreationTime = 1700000000;
  // Columns are added as 7, 9, 8 and must read back in that order, not by ID.
  for (ObjectId id : {7u, 9u, 8u}) {
    TVarColumn* column = NewVarColumn(id, false);
    column->VarObjectName = L"c" + std::to_wstring(id);
    set->VarColumns.push_back(column);
  }
  const std::string written = Print(*set);
  // Only the part before the first column is compared; the comments are written as UTF-8 and the
  // columns follow as VarColumn elements.
  EXPECT_EQ(written.substr(0, written.find("    <VarColumn")),
            "<VarSet ID=\"2\">\n"
            "    <Broadcast>\n"
            "        <ID>2</ID>\n"
            "        <IDT>2</IDT>\n"
            "        <Visible>1</Visible>\n"
            "        <AutoCreated>1</AutoCreated>\n"
            "        <BroadcastTos></BroadcastTos>\n"
            "    </Broadcast>\n"
            "    <VarSetName>Run 1</VarSetName>\n"
            "    <VarSetComments>Nhi\xE1\xBB\x87t \xC4\x91\xE1\xBB\x99 n\xC6\xB0\xE1\xBB\x9B"
            "c</VarSetComments>\n"
            "    <VarSetCreationTime>1700000000</VarSetCreationTime>\n");
  DestroyObject(set);

  pugi::xml_document xml;
  TVarSet* read = NewVarSet(2, true);
  ASSERT_TRUE(read->ReadXml(Parse(xml, written)));
  ASSERT_EQ(read->VarColumns.size(), 3u);
  EXPECT_EQ(read->VarColumns[0]->ID, 7u);
  EXPECT_EQ(read->VarColumns[1]->ID, 9u);
  EXPECT_EQ(read->VarColumns[2]->ID, 8u);
  // The columns read with the set are found by FindObject.
  EXPECT_EQ(FindObject(9), read->VarColumns[1]);
  EXPECT_EQ(read->VarColumns[1]->VarObjectName, L"c9");
  EXPECT_EQ(read->VarObjectName, L"Run 1");
  EXPECT_EQ(read->VarSetComments, L"Nhiệt độ nước");
  EXPECT_EQ(read->VarSetCreationTime, 1700000000);
  // Printing what was read gives the same bytes.
  EXPECT_EQ(Print(*read), written);
  DestroyObject(read);
}

TEST_F(SetFileForm, DamagedDataSetsReadWithoutACrash) {
  pugi::xml_document xml;
  TVarSet* set = NewVarSet(0, false);
  const std::int64_t created = set->VarSetCreationTime;
  // An unknown child is skipped, an empty name reads as empty, a creation time that is not a
  // number reads as 0, and an empty VarColumn is still kept as a column.
  EXPECT_FALSE(set->ReadXml(Parse(xml,
                                  "<VarSet><Unknown/><VarSetName/><VarSetCreationTime>soon</VarSetCreationTime>"
                                  "<VarColumn/><VarSetComments></VarSetComments></VarSet>")));
  // NewVarSet's creation time is non-zero, so the 0 below comes from the read.
  EXPECT_NE(created, 0);
  EXPECT_EQ(set->VarSetCreationTime, 0);
  EXPECT_EQ(set->VarObjectName, L"");
  ASSERT_EQ(set->VarColumns.size(), 1u);  // kept and owned, so it is destroyed with the set
  EXPECT_EQ(set->VarColumns[0]->ID, 101u);

  TVarSet* late = NewVarSet(0, false);
  // 4102444800 is above 2^31 − 1 and must come through the read and the print unchanged.
  EXPECT_TRUE(late->ReadXml(Parse(xml, "<VarSet><VarSetCreationTime>4102444800</VarSetCreationTime></VarSet>")));
  EXPECT_EQ(late->VarSetCreationTime, 4102444800);  // 2100-01-01, past 32 bits
  EXPECT_NE(Print(*late).find("<VarSetCreationTime>4102444800</VarSetCreationTime>"), std::string::npos);
}

}  // namespace
}  // namespace model_test
