// Formula columns on real data columns and data sets: the two written forms, the check of typed
// formulas, recomputation and relaying of changes, the kept rows following every change,
// derivatives, the element of the experiment file, cloning to another data set, and formulas that
// go wrong. The parser's own table and the
// added functions are left to formula_parser_test.cpp and formula_functions_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/string_table.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/object/object_registry.h"
#include "tests/quenvar/model/model_fixture.h"

using namespace model_test;

namespace {

constexpr double kNoValue = 1e308;

class FormulaColumns : public ModelTest {
 protected:
  static void SetUpTestSuite() {
    platform::LoadStringTables(":/quenvar/strings");
    platform::SetLanguage(platform::Language::English);
  }

  void SetUp() override {
    ModelTest::SetUp();
    defaultSet = AddSet(2, L"Data Set");
    a = AddColumn(defaultSet, L"A", {1, 2, 3, 4}, CVM_DATA, 4);
    b = AddColumn(defaultSet, L"B", {10, 20, 30, 40}, CVM_DATA, 5);
  }

  TVarColumn* Column(TVarSet* set, ObjectId id, const std::wstring& name, const std::vector<double>& values) {
    return AddColumn(set, name, values, CVM_DATA, id);
  }
  // A new formula column in `set`.
  TVarColumn* AddFormula(TVarSet* set, const std::wstring& name, const std::wstring& formula) {
    TVarColumn* column = AddColumn(set, name, {}, CVM_FORMULA);
    NewFormulaColumnSource(0, false)->SetFormula(column->ID, formula, false);
    return column;
  }
  static TFormulaColumnSource* SourceOf(const TVarColumn* column) {
    return dynamic_cast<TFormulaColumnSource*>(column->FormulaSource);
  }
  static std::vector<double> Rows(const TVarColumn* column) {
    std::vector<double> rows;
    for (int row = 0; row < column->GetCellCount(); ++row) rows.push_back(column->GetValue(row));
    return rows;
  }
  static std::wstring Text(unsigned id, const std::wstring& name = L"") {
    std::wstring text = platform::LoadString(id);
    const auto at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, name);
    return text;
  }

  TVarSet* defaultSet = nullptr;
  TVarColumn* a = nullptr;
  TVarColumn* b = nullptr;
};

TEST_F(FormulaColumns, StoreColumnsAsVariablesAndShowThemByName) {
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"*2+\"B\"");
  TFormulaColumnSource* source = SourceOf(c);
  ASSERT_NE(nullptr, source);
  EXPECT_EQ("_4_*2+_5_ ", source->StoredFormula());
  EXPECT_EQ(L"\"A\"*2+\"B\"", source->GetDisplayFormula());
  EXPECT_EQ((std::vector<double>{12, 24, 36, 48}), Rows(c));
  EXPECT_EQ((std::vector<ObjectId>{4, 5}), source->InputColumnIds());

  // A column of another data set is named with its set; the set's own columns win a name clash.
  TVarSet* run = AddSet(0, L"S");
  TVarColumn* otherA = Column(run, 0, L"A", {100, 200});
  TVarColumn* d = AddFormula(defaultSet, L"D", L"\"S:A\"+\"A\"");
  EXPECT_EQ(L"\"S:A\"+\"A\"", SourceOf(d)->GetDisplayFormula());
  // The input list is in byte order of the names, so the row count follows _4_ or _1xx_.
  const std::vector<ObjectId> inputs = SourceOf(d)->InputColumnIds();
  ASSERT_EQ(2u, inputs.size());
  EXPECT_EQ(otherA->ID, inputs[0]) << "a three-digit id sorts before _4_";
  EXPECT_EQ((std::vector<double>{101, 202}), Rows(d));
}

TEST_F(FormulaColumns, RowsFollowTheInputs) {
  TVarColumn* c = AddFormula(defaultSet, L"C", L"SQRT(\"A\"-2)");
  a->Values = {1, kNoValue, 6, 11};
  const std::vector<double> rows = Rows(c);
  ASSERT_EQ(4u, rows.size());
  EXPECT_TRUE(std::isnan(rows[0])) << "NaN is returned unchanged";
  EXPECT_EQ(kNoValue, rows[1]) << "a missing input value gives no value";
  EXPECT_EQ(2, rows[2]);
  EXPECT_EQ(3, rows[3]);
  EXPECT_EQ(kNoValue, c->GetValue(4));

  TVarColumn* constant = AddFormula(defaultSet, L"K", L"2*PI");
  EXPECT_EQ(1, constant->GetCellCount());
  EXPECT_DOUBLE_EQ(6.28318530717958, constant->GetValue(0));
  TVarColumn* overflow = AddFormula(defaultSet, L"O", L"EXP(\"B\"*100)");
  EXPECT_EQ(kNoValue, overflow->GetValue(0)) << "an infinite result has no value";
}

TEST_F(FormulaColumns, ManyRowsAtOnceGiveWhatEachRowGivesAlone) {
  // Read whole, a long column is evaluated in one call of the parser; read row by row, one
  // evaluation a row. Missing inputs, NaN, overflow, a chain and a derivative all agree.
  a->Values.clear();
  b->Values.clear();
  for (int row = 0; row < 5000; ++row) {
    a->Values.push_back(row % 7 == 0 ? kNoValue : row * 0.5 - 100);
    b->Values.push_back(row % 11 == 0 ? kNoValue : row * 1.5);
  }
  b->Values.resize(4500);
  const std::vector<TVarColumn*> columns = {
      AddFormula(defaultSet, L"C", L"SQRT(\"A\")+EXP(\"B\")/2"),
      AddFormula(defaultSet, L"D", L"\"C\"*2+\"A\""),
      AddFormula(defaultSet, L"E", L"DF(\"D\",\"B\")"),
      AddFormula(defaultSet, L"F", L"IF(\"A\">0,1,\"B\")"),
  };
  for (const TVarColumn* column : columns) {
    SCOPED_TRACE(column->VarObjectName);
    const std::vector<double> whole = column->GetValues();
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(column->GetCellCount()));
    for (std::size_t row = 0; row < whole.size(); ++row) {
      const double alone = column->GetValue(static_cast<int>(row));
      EXPECT_TRUE(alone == whole[row] || (std::isnan(alone) && std::isnan(whole[row]))) << row;
    }
    std::vector<double> middle(300);
    column->GetValues(450, 300, middle.data());
    for (std::size_t i = 0; i < middle.size(); ++i) {
      const double alone = column->GetValue(static_cast<int>(450 + i));
      EXPECT_TRUE(alone == middle[i] || (std::isnan(alone) && std::isnan(middle[i]))) << 450 + i;
    }
  }
  EXPECT_EQ(columns[0]->GetCellCount(), 5000) << "the first input counts the rows";
  EXPECT_EQ(columns[0]->GetValue(4750), kNoValue) << "beyond the second input";
  EXPECT_EQ(columns[0]->GetValue(700), kNoValue) << "EXP overflows";
}

TEST_F(FormulaColumns, CheckRefusesWhatCannotBeComputedWithTheRightMessage) {
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"+1");
  AddFormula(defaultSet, L"D", L"\"C\"*2");
  TVarColumn* e = Column(defaultSet, 0, L"E", {});
  const struct {
    ObjectId output;
    const wchar_t* formula;
    std::wstring expected;
  } cases[] = {
      {e->ID, L"", Text(322)},
      {e->ID, L"Speed*2", Text(323, L"Speed")},
      {e->ID, L"\"Nope\"*2", Text(325)},
      {e->ID, L"SIN(\"A\"", Text(325)},
      {e->ID, L"sin(\"A\")", Text(325)},
      {e->ID, L"\"E\"+1", Text(325)},  // its own name is never resolved
      {a->ID, L"\"C\"*2", Text(324, L"C")},
      {a->ID, L"\"D\"+1", Text(324, L"D")},  // through C: a chain of three
      {e->ID, L"DF(\"A\",\"B\")+\"C\"", Text(127)},
      {e->ID, L"DF(\"A\",\"B\")", L""},
      {e->ID, L"\"A\"*2+\"D\"", L""},
      {e->ID, L"_4_+1", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(c.expected, CheckFormula(c.output, c.formula));
  }
  EXPECT_EQ(Text(322), SourceOf(c)->SetFormula(c->ID, L"", false));
  EXPECT_EQ(L"Please type an expression.", Text(322));
}

TEST_F(FormulaColumns, ChangesOfAnInputReachTheFormulaColumnAndItsReaders) {
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"+1");
  TVarColumn* d = AddFormula(defaultSet, L"D", L"\"C\"*2");
  Spy* spy = Watch({c, d});

  a->SetValue(true, 7, 1);
  const std::vector<Received> got = spy->Take();
  ASSERT_EQ(2u, got.size());
  for (const Received& r : got) {
    EXPECT_TRUE(r.sender == c->ID || r.sender == d->ID);
    EXPECT_EQ(BC_CELLS_CHANGED, r.code);
    EXPECT_EQ(1, r.first);
    EXPECT_EQ(1, r.count);
  }
  EXPECT_NE(got[0].sender, got[1].sender);
  EXPECT_EQ(16, d->GetValue(1));
}

// The chain C = A*2+B, E = C+1, F = E*2 and the derivative D = dB/dA, every row of them read,
// then something they are computed from changes. Each must then read what the same formula over
// the data columns alone, made after the change, reads: a kept row left stale differs.
struct KeptRowsScene {
  TVarColumn* a;
  TVarColumn* b;
  TVarColumn* e;
  std::function<void()> readAll;
};

struct KeptRowsCase {
  const char* name;
  void (*change)(KeptRowsScene& scene);
  const wchar_t* e;  // E and F over A and B alone, after the change
  const wchar_t* f;
};

void AppendRow(TVarColumn* column, double value) {
  column->Values.push_back(value);
}

const KeptRowsCase kKeptRowsCases[] = {
    {"AnInputRowChanged", [](KeptRowsScene& s) { s.a->SetValue(true, 9, 2); }, nullptr, nullptr},
    {"RowsAppendedByALivePull",
     [](KeptRowsScene& s) {
       // As the collection engine pulls: every column grows, then each announces its rows in
       // turn, and a window reads between the announcements.
       const int first = static_cast<int>(s.a->Values.size());
       AppendRow(s.a, 7);
       AppendRow(s.a, 11);
       AppendRow(s.b, 70);
       AppendRow(s.b, 90);
       PublishChange(s.a, BC_CELLS_REMOVED | BC_CELLS_CHANGED, first, 2);
       s.readAll();
       PublishChange(s.b, BC_CELLS_REMOVED | BC_CELLS_CHANGED, first, 2);
     },
     nullptr, nullptr},
    {"AFormulaOfTheChainEdited",
     [](KeptRowsScene& s) {
       auto* source = dynamic_cast<TFormulaColumnSource*>(s.e->FormulaSource);
       EXPECT_EQ(L"", source->SetFormula(s.e->ID, L"\"C\"-1", false));
     },
     L"\"A\"*2+\"B\"-1", L"(\"A\"*2+\"B\"-1)*2"},
    {"RowsReplacedWithoutAWord",
     [](KeptRowsScene& s) {
       s.a->Values = {5, 6, 7};
     },
     nullptr, nullptr},
    {"ARowAppendedWithoutAWord",
     [](KeptRowsScene& s) {
       s.a->Values.reserve(16);
       AppendRow(s.a, 5);
     },
     nullptr, nullptr},
    {"RowsAppendedInPlaceWithoutAWord",
     [](KeptRowsScene& s) {
       s.a->Values.reserve(16);
       s.b->Values.reserve(16);
       s.readAll();
       AppendRow(s.a, 5);
       AppendRow(s.b, 80);
     },
     nullptr, nullptr},
    {"TheReplayLimitMoved", [](KeptRowsScene& s) { s.b->ReplayLimit = 1; }, nullptr, nullptr},
};

class KeptRows : public FormulaColumns, public ::testing::WithParamInterface<KeptRowsCase> {};

TEST_P(KeptRows, FollowEveryChangeOfWhatTheyAreComputedFrom) {
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"*2+\"B\"");
  TVarColumn* e = AddFormula(defaultSet, L"E", L"\"C\"+1");
  TVarColumn* f = AddFormula(defaultSet, L"F", L"\"E\"*2");
  TVarColumn* d = AddFormula(defaultSet, L"D", L"DF(\"B\",\"A\")");
  const std::vector<TVarColumn*> chain = {f, d, e, c};  // the chain's end first: it computes the rest
  KeptRowsScene scene{a, b, e, [&] {
                        for (const TVarColumn* column : chain) (void)Rows(column);
                      }};
  scene.readAll();

  GetParam().change(scene);

  const KeptRowsCase& p = GetParam();
  const std::pair<TVarColumn*, const wchar_t*> expected[] = {
      {f, p.f ? p.f : L"(\"A\"*2+\"B\"+1)*2"},
      {d, L"DF(\"B\",\"A\")"},
      {e, p.e ? p.e : L"\"A\"*2+\"B\"+1"},
      {c, L"\"A\"*2+\"B\""},
  };
  for (const auto& [column, formula] : expected) {
    SCOPED_TRACE(column->VarObjectName);
    const std::vector<double> fresh = Rows(AddFormula(defaultSet, L"Fresh", formula));
    EXPECT_EQ(fresh, Rows(column));
    EXPECT_EQ(fresh, column->GetValues()) << "read whole";
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, KeptRows, ::testing::ValuesIn(kKeptRowsCases),
                         [](const ::testing::TestParamInfo<KeptRowsCase>& info) { return info.param.name; });

// A window that reads a column whenever it hears of a change.
class ReadingWindow : public platform::MessageWindow {
 public:
  const TVarColumn* column = nullptr;
  std::vector<double> read;
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override {
    if (message == WM_BROADCAST) read = column->GetValues();
    return MessageWindow::WindowProc(message, wParam, lParam);
  }
};

TEST_F(FormulaColumns, AWindowHearingOfAChangeReadsNoStaleRowFurtherDownTheChain) {
  // The change reaches E and F one relay after another; a window of C, told first, reads F.
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"*2+\"B\"");
  TVarColumn* e = AddFormula(defaultSet, L"E", L"\"C\"+1");
  TVarColumn* f = AddFormula(defaultSet, L"F", L"\"E\"*2");
  ReadingWindow window;
  window.column = f;
  TBroadcast::AddWindow(window.GetSafeHwnd(), c);
  EXPECT_EQ((std::vector<double>{26, 50, 74, 98}), Rows(f));
  (void)Rows(e);
  a->SetValue(true, 9, 2);
  EXPECT_EQ((std::vector<double>{26, 50, 98, 98}), window.read);
  TBroadcast::RemoveWindow(window.GetSafeHwnd(), c);
}

TEST_F(FormulaColumns, ALivePullComputesOnlyItsNewRowsAndOnlyInTheFormulasReadingTheColumns) {
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"*2+\"B\"");
  TVarColumn* d = AddFormula(defaultSet, L"D", L"DF(\"B\",\"A\")");
  TVarColumn* other = Column(defaultSet, 0, L"O", {1, 2, 3});
  TVarColumn* g = AddFormula(defaultSet, L"G", L"\"O\"*3");
  for (const TVarColumn* column : {c, d, g}) (void)Rows(column);
  const auto computed = [](const TVarColumn* column) {
    return dynamic_cast<const TFormulaColumnSource*>(column->FormulaSource)->RowsComputed();
  };
  const long long before[] = {computed(c), computed(d), computed(g)};
  EXPECT_EQ(4, before[0]);

  AppendRow(a, 5);
  AppendRow(b, 50);
  PublishChange(a, BC_CELLS_REMOVED | BC_CELLS_CHANGED, 4, 1);
  PublishChange(b, BC_CELLS_REMOVED | BC_CELLS_CHANGED, 4, 1);
  EXPECT_EQ((std::vector<double>{12, 24, 36, 48, 60}), Rows(c));
  EXPECT_NEAR(10, d->GetValue(4), 1e-9);
  EXPECT_EQ((std::vector<double>{3, 6, 9}), Rows(g));
  EXPECT_EQ(1, computed(c) - before[0]) << "the new row alone";
  EXPECT_EQ(2, computed(d) - before[1]) << "the new row and the one before it, whose slope it changes";
  EXPECT_EQ(0, computed(g) - before[2]) << "a formula of other columns keeps its rows";
  (void)other;
}

TEST_F(FormulaColumns, SettingAFormulaEmptiesTheOutputAndAnnouncesAllRows) {
  TVarColumn* c = Column(defaultSet, 0, L"C", {9, 9, 9});
  c->ColumnVarMode = CVM_FORMULA;
  Spy* spy = Watch({c});
  TFormulaColumnSource* source = NewFormulaColumnSource(0, false);
  EXPECT_EQ(L"", source->SetFormula(c->ID, L"\"B\"/10", false));
  EXPECT_TRUE(c->Values.empty());
  EXPECT_EQ((std::vector<Received>{{BC_CELLS_REMOVED | BC_CELLS_CHANGED, 0, -1, c->ID}}), spy->Take());
  EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), Rows(c));
}

TEST_F(FormulaColumns, DeletingAnInputErasesTheFormulaColumn) {
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"+\"B\"");
  const ObjectId cId = c->ID;
  doc.EraseVarColumn(b->ID);
  EXPECT_EQ(nullptr, FindObject(cId));
  EXPECT_EQ(1u, defaultSet->VarColumns.size());
}

TEST_F(FormulaColumns, AFormulaThatDropsAColumnNoLongerHearsIt) {
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"+\"B\"");
  EXPECT_EQ(L"", SourceOf(c)->SetFormula(c->ID, L"\"B\"*2", false));
  EXPECT_EQ(4, c->GetCellCount());
  b->Values = {1, 2};
  EXPECT_EQ(2, c->GetCellCount()) << "the row count follows the new first input";
  doc.EraseVarColumn(a->ID);
  ASSERT_NE(nullptr, FindObject(c->ID));
  EXPECT_EQ(4, c->GetValue(1));
}

TEST_F(FormulaColumns, AFailedFormulaKeepsThePreviousOneAndItsColumns) {
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"+\"B\"");
  TFormulaColumnSource* source = SourceOf(c);
  EXPECT_EQ(Text(325), source->SetFormula(c->ID, L"\"A\"+", false));
  EXPECT_EQ("_4_+_5_ ", source->StoredFormula());
  EXPECT_EQ(11, c->GetValue(0));
  // Still subscribed: deleting an input erases the column instead of leaving it a dangling input.
  const ObjectId cId = c->ID;
  doc.EraseVarColumn(a->ID);
  EXPECT_EQ(nullptr, FindObject(cId));
}

TEST_F(FormulaColumns, DerivativeIsTheLocalSlopeOfTheFirstColumnByTheSecond) {
  a->Values = {0, 1, 2, 3, 4};
  b->Values = {0, 1, 4, 9, 16};
  TVarColumn* v = AddFormula(defaultSet, L"V", L"DF(\"B\",\"A\")");
  EXPECT_EQ(1, SourceOf(v)->DerivativeMode());
  const std::vector<double> rows = Rows(v);
  const std::vector<double> expected = {1, 2, 4, 6, 7};
  ASSERT_EQ(expected.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(expected[i], rows[i], 1e-9) << i;

  TVarColumn* inverse = AddFormula(defaultSet, L"W", L"DF(\"A\",\"B\")");
  EXPECT_NEAR(6.0 / 13.0, inverse->GetValue(1), 1e-9);  // the line through (0,0), (1,1), (4,2)
  EXPECT_EQ(0, AddFormula(defaultSet, L"X", L"DF(\"A\"*2,\"B\")")->GetValue(1)) << "arithmetic on a role gives 0";
  // A blank after the parenthesis hides the derivative: every row has no value.
  TVarColumn* hidden = AddFormula(defaultSet, L"Y", L"DF( \"B\",\"A\")");
  EXPECT_EQ(0, SourceOf(hidden)->DerivativeMode());
  EXPECT_EQ(kNoValue, hidden->GetValue(2));
  TVarColumn* second = AddFormula(defaultSet, L"Z", L"DF2(\"B\",\"A\")");
  EXPECT_EQ(2, SourceOf(second)->DerivativeMode());
  EXPECT_EQ(kNoValue, second->GetValue(2));
}

TEST_F(FormulaColumns, AFormulaReadingAColumnAndADerivativeOfItKeepsTheColumnsOwnValues) {
  // Evaluating the derivative column in the middle of the outer formula's evaluation sets the
  // shared column's parser value to a role value or to a neighbouring row's value.
  TVarColumn* x = Column(defaultSet, 0, L"X", {1, 2, 3, 4});
  Column(defaultSet, 0, L"Y", {5, 10, 15, 20});
  AddFormula(defaultSet, L"S", L"DF(\"Y\",\"X\")");
  TVarColumn* sum = AddFormula(defaultSet, L"T", L"\"X\"+\"S\"");
  ASSERT_EQ(x->ID, SourceOf(sum)->InputColumnIds().front());
  const std::vector<double> rows = Rows(sum);
  const std::vector<double> expected = {6, 7, 8, 9};
  ASSERT_EQ(expected.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(expected[i], rows[i], 1e-9) << i;

  // The same with a plain formula read at the neighbouring rows by the derivative.
  TVarColumn* doubled = AddFormula(defaultSet, L"D", L"\"X\"*2");
  AddFormula(defaultSet, L"R", L"DF(\"D\",\"Y\")");
  TVarColumn* mixed = AddFormula(defaultSet, L"M", L"\"X\"+\"R\"*0");
  ASSERT_NE(nullptr, doubled);
  EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), Rows(mixed));
}

TEST_F(FormulaColumns, TheFileElementKeepsTheStoredFormulaWithItsBlank) {
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"*2");
  const std::string xml = model_test::Print(*SourceOf(c));
  EXPECT_NE(std::string::npos, xml.find("<FormulaEquation>_4_*2 </FormulaEquation>")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<FormulaOutColumnID>" + std::to_string(c->ID) + "</FormulaOutColumnID>"));
  EXPECT_NE(std::string::npos, xml.find("<IDT>4</IDT>"));

  // Read back as a file does: a new source for a new output column of the same id.
  const ObjectId cId = c->ID;
  const ObjectId sourceId = SourceOf(c)->ID;
  doc.EraseVarColumn(cId);
  TVarColumn* again = Column(defaultSet, cId, L"C", {});
  again->ColumnVarMode = CVM_FORMULA;
  pugi::xml_document parsed;
  model_test::Parse(parsed, xml.c_str());
  TFormulaColumnSource* source = NewFormulaColumnSource(sourceId, false);
  EXPECT_TRUE(source->ReadXml(parsed.document_element()));
  EXPECT_EQ(source, again->FormulaSource);
  EXPECT_EQ("_4_*2 ", source->StoredFormula()) << "reading drops the blank and the parser adds it again";
  EXPECT_EQ((std::vector<double>{2, 4, 6, 8}), Rows(again));
  EXPECT_EQ(L"\"A\"*2", source->GetDisplayFormula());
}

TEST_F(FormulaColumns, DamagedFileElementsGiveColumnsWithoutValues) {
  TVarColumn* c = Column(defaultSet, 50, L"C", {});
  c->ColumnVarMode = CVM_FORMULA;
  const char* elements[] = {
      "<FormulaColumnSource ID=\"60\"><FormulaEquation>_4_+</FormulaEquation>"
      "<FormulaOutColumnID>50</FormulaOutColumnID></FormulaColumnSource>",
      "<FormulaColumnSource ID=\"61\"><FormulaEquation>_4_</FormulaEquation>"
      "<FormulaOutColumnID>999</FormulaOutColumnID></FormulaColumnSource>",
      "<FormulaColumnSource ID=\"62\"><FormulaEquation>_999_*2</FormulaEquation>"
      "<FormulaOutColumnID>50</FormulaOutColumnID></FormulaColumnSource>",
      "<FormulaColumnSource ID=\"63\"></FormulaColumnSource>",
  };
  for (const char* xml : elements) {
    SCOPED_TRACE(xml);
    pugi::xml_document parsed;
    model_test::Parse(parsed, xml);
    TFormulaColumnSource* source = NewFormulaColumnSource(0, false);
    EXPECT_TRUE(source->ReadXml(parsed.document_element()));
    for (int row = 0; row < 3; ++row) EXPECT_EQ(kNoValue, source->EvaluateAt(row));
    (void)source->GetDisplayFormula();
    DestroyObject(source);
  }
}

TEST_F(FormulaColumns, ADamagedBaseElementCannotHideAColumnFromTheFormulasThatReadIt) {
  // The column's base element in a damaged file says it is a table pane, or gives it another id
  // than the one it was registered under. The column keeps its registered id and type, so the
  // formula follows it and hears of its deletion instead of reading freed memory.
  const char* elements[] = {
      "<Broadcast><IDT>9</IDT></Broadcast>",
      "<Broadcast><ID>777</ID></Broadcast>",
  };
  for (const char* xml : elements) {
    SCOPED_TRACE(xml);
    TVarColumn* damaged = Column(defaultSet, 0, L"X", {1, 2, 3});
    const ObjectId id = damaged->ID;
    const int type = damaged->Type;
    pugi::xml_document parsed;
    model_test::Parse(parsed, xml);
    damaged->TBroadcast::ReadXml(parsed.document_element());
    EXPECT_EQ(damaged->ID, id);
    EXPECT_EQ(damaged->Type, type);
    EXPECT_EQ(FindObject(id), damaged);
    TVarColumn* c = AddFormula(defaultSet, L"C", L"\"X\"+1");
    EXPECT_EQ(2.0, c->GetValue(0));

    const ObjectId cId = c->ID;
    auto& columns = defaultSet->VarColumns;
    columns.erase(std::find(columns.begin(), columns.end(), damaged));
    DestroyObject(damaged);
    EXPECT_EQ(FindObject(cId), nullptr);  // the formula column went with its input
  }
}

TEST_F(FormulaColumns, CircularFormulasFromAFileEndInNoValueNotInAStackOverflow) {
  // Three formula columns that read each other in a ring, as only a crafted file can make them.
  TVarColumn* p = Column(defaultSet, 70, L"P", {});
  TVarColumn* q = Column(defaultSet, 71, L"Q", {});
  TVarColumn* r = Column(defaultSet, 72, L"R", {});
  for (TVarColumn* column : {p, q, r}) column->ColumnVarMode = CVM_FORMULA;
  const std::pair<ObjectId, const wchar_t*> ring[] = {{70, L"_71_+1"}, {71, L"_72_+1"}, {72, L"_70_+_4_"}};
  for (const auto& link : ring) NewFormulaColumnSource(0, false)->SetFormula(link.first, link.second, true);
  EXPECT_EQ(kNoValue, p->GetValue(0));
  (void)p->GetCellCount();
  Spy* spy = Watch({p});
  a->SetValue(true, 5, 0);  // relayed around the ring once, then stopped
  EXPECT_EQ(1u, spy->Take().size());
}

TEST_F(FormulaColumns, CloningMovesOwnSetReferencesToTheCloneAndKeepsOthers) {
  TVarSet* other = AddSet(0, L"S");
  Column(other, 0, L"A", {5, 6});
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"A\"+\"S:A\"");
  TVarSet* copy = AddSet(0, L"Copy");
  TVarColumn* copyA = Column(copy, 0, L"A", {100, 200});
  TVarColumn* copyC = Column(copy, 0, L"C", {});
  copyC->ColumnVarMode = CVM_FORMULA;
  TFormulaColumnSource* clone = NewFormulaColumnSource(0, false);
  CloneFormulaToVarSet(copy, clone, SourceOf(c));
  EXPECT_EQ(copyC->FormulaSource, clone);
  EXPECT_EQ(L"\"A\"+\"S:A\"", clone->GetDisplayFormula());
  EXPECT_TRUE(FormulaUsesColumn(clone, copyA));
  EXPECT_FALSE(FormulaUsesColumn(clone, a));
  EXPECT_EQ((std::vector<double>{105, 206}), Rows(copyC));
}

TEST_F(FormulaColumns, ColumnValueAtIgnoresTheReplayLimit) {
  a->Values = {1, 2, 3, 4, 5};
  a->ReplayLimit = 2;
  EXPECT_EQ(kNoValue, a->GetValue(4));
  EXPECT_EQ(5, ColumnValueAt(a, 4));
  EXPECT_EQ(kNoValue, ColumnValueAt(a, 5));
  EXPECT_EQ(kNoValue, ColumnValueAt(a, -1));
  TVarColumn* c = AddFormula(defaultSet, L"C", L"\"B\"+1");
  EXPECT_EQ(41, ColumnValueAt(c, 3));
  EXPECT_NEAR(10, ColumnSlopeAt(a, b, 1), 1e-9);
  EXPECT_EQ(kNoValue, ColumnSlopeAt(a, b, 7));
}

}  // namespace
