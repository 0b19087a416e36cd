// The value texts (what counts as a number, how a value is written), the value edit's filter and
// editing keys, and a group's limits, display and typed values. Which group means what in which
// mode, and the message a refused value gives, are the window's.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "dravik/value_group.h"
#include "platform/ui/paint_window.h"

using namespace platform;

// The rule looks only at the order of characters: "5-" and "1E+" pass, while "1e3" and "1e-3" fail
// because e must be followed by +; spaces, commas and a lone sign or point fail.
TEST(ValueText, NumberTextsAreTheEditsCharactersInOrder) {
  struct Case {
    const wchar_t* text;
    bool number;
  } const cases[] = {
      {L"12.5", true},   {L"-5", true}, {L"1e+3", true}, {L"0", true},    {L"5-", true}, {L"1E+", true},
      {L"1.2.3", false}, {L".", false}, {L"1e3", false}, {L"12a", false}, {L"", false},  {L"1e-3", false},
      {L" 1", false},    {L"-", false}, {L"e+", false},  {L"1,5", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
}

TEST(ValueText, OnlyTextsAStreamReadsWholeGiveAValue) {
  struct Case {
    const wchar_t* text;
    bool read;
    double value;
  } const cases[] = {
      {L"12.5", true, 12.5},
      {L"-5", true, -5},
      {L"1e+3", true, 1000},
      {L"007", true, 7},
      {L".5", true, 0.5},
      {L"5.", true, 5},  // pasted or stored texts that pass the character rule but are no
                         // numbers:
      {L"1e+", false, 0},
      {L"5e+", false, 0},
      {L"1-2", false, 0},
      {L"5-", false, 0},
      {L"--5", false, 0},
      {L"1e+999", false, 0},
      {L"abc", false, 0},
  };
  // ReadNumberText succeeds only when the stream reads the whole text and it fits in range, so
  // "1e+999" fails; v starts at -1 and is compared only when reading succeeds.
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(ReadNumberText(c.text, &v), c.read) << c.text;
    if (c.read) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  // TextToNumber keeps what the stream read before it stopped, 1 from "1-2".
  EXPECT_DOUBLE_EQ(TextToNumber(L"1-2"), 1);  // the stream's own reading stops early
}

TEST(ValueText, WholeValuesHaveNoDecimalsAndOthersOne) {
  struct Case {
    double value;
    const wchar_t* text;
  } const cases[] = {
      {10, L"10"},     {0, L"0"},        {-0.0, L"0"},
      {2000, L"2000"}, {12.5, L"12.5"},  {10.25, L"10.3"},  // exactly halfway: away from zero
      {0.04, L"0.0"},  {19.96, L"20.0"}, {-2.5, L"-2.5"},
  };
  // Whole values get no decimals and others one, so 19.96 gives "20.0" and 0.04 gives "0.0", while
  // -0.0 gives "0".
  for (const Case& c : cases) EXPECT_EQ(NumberToText(c.value), c.text) << c.value;
}

namespace {

// Records each value set with its group number, and each refusal.
struct Owner : ValueGroupOwner {
  std::vector<std::pair<double, int>> set;
  std::vector<int> refused;
  void SetGroupValue(double value, int group) override { set.emplace_back(value, group); }
  void OnValueRefused(int group) override { refused.push_back(group); }
};

class ValueGroupTest : public ::testing::Test {
 protected:
  // Each control is made a child of host under its id and adopted, so the group can work on it by
  // id.
  void SetUp() override {
    host.Widget()->resize(300, 200);
    group.caption = new StaticControl(&host, 1022);
    group.scrollBar = new ScrollBarControl(&host, 1004, false);
    group.edit = new CValueEdit(&host, 1005);
    group.unitLabel = new StaticControl(&host, 1023);
    group.minLabel = new StaticControl(&host, 1024);
    group.maxLabel = new StaticControl(&host, 1025);
    group.okButton = new ButtonControl(&host, 1043, ControlKind::Button);
    for (MessageWindow* c : {static_cast<MessageWindow*>(group.caption), static_cast<MessageWindow*>(group.scrollBar),
                             static_cast<MessageWindow*>(group.edit), static_cast<MessageWindow*>(group.unitLabel),
                             static_cast<MessageWindow*>(group.minLabel), static_cast<MessageWindow*>(group.maxLabel),
                             static_cast<MessageWindow*>(group.okButton)})
      host.Adopt(c);
    // A bar range of 0 to 40 times a step of 50 covers the maximum of 2000: one bar position per
    // 50.
    group.scrollBar->SetScrollRange(0, 40);
    group.step = 50;
    group.maximum = 2000;
    host.Widget()->show();
  }
  PaintWindow host{nullptr};
  TValueGroup group;
  Owner owner;
};

}  // namespace

TEST_F(ValueGroupTest, TheEditTakesDigitsAndThePointOnly) {
  group.edit->SetWindowText(L"");
  // Only digits and the point get through, so "-1a2.5e+x" becomes "12.5" even though minus, e and
  // + pass IsNumberText.
  QTest::keyClicks(group.edit->LineEdit(), QStringLiteral("-1a2.5e+x"));
  EXPECT_EQ(group.edit->GetWindowText(), L"12.5");
  QTest::keyClick(group.edit->LineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(group.edit->GetWindowText(), L"12.");
}

TEST_F(ValueGroupTest, TheEditingKeysWorkAndPastedTextKeepsOnlyTheEditsCharacters) {
  QLineEdit* line = group.edit->LineEdit();
  line->setFocus();
  group.edit->SetWindowText(L"1000");
  // Select all, then the keys for copy, cut and undo, each checked on the edit's text or the
  // clipboard.
  QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);  // select all, so typing replaces
  QTest::keyClicks(line, QStringLiteral("750"));
  EXPECT_EQ(group.edit->GetWindowText(), L"750");

  QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("750"));
  QTest::keyClick(line, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(group.edit->GetWindowText(), L"");
  QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(group.edit->GetWindowText(), L"750");

  const struct {
    const char* pasted;
    const wchar_t* kept;
  } cases[] = {{"12.5", L"12.5"}, {"-1a2 V", L"12"}, {"1e+3", L"13"}, {"abc", L""}, {"20\n", L"20"}};
  // Pasted text keeps only the edit's characters: "-1a2 V" gives "12", "1e+3" gives "13", and the
  // newline is dropped.
  for (const auto& c : cases) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(group.edit->GetWindowText(), c.kept) << c.pasted;
  }
}

TEST_F(ValueGroupTest, AValueIsHeldWithinTheLimitsAndShownInTheEditAndOnTheBar) {
  // The bar position is value / step, truncated: 650 / 50 = 13 and 99.9 / 50 = 1.998 gives 1;
  // values outside 0 to 2000 are clamped.
  struct Case {
    double value;
    double held;
    const wchar_t* text;
    int position;
  } const cases[] = {
      {650, 650, L"650", 13}, {2500, 2000, L"2000", 40}, {2000, 2000, L"2000", 40},
      {-5, 0, L"0", 0},       {0, 0, L"0", 0},           {99.9, 99.9, L"99.9", 1},
  };
  for (const Case& c : cases) {
    group.SetValue(c.value);
    EXPECT_DOUBLE_EQ(group.value, c.held) << c.value;
    EXPECT_EQ(group.edit->GetWindowText(), c.text) << c.value;
    EXPECT_EQ(group.scrollBar->GetScrollPos(), c.position) << c.value;
  }
}

TEST_F(ValueGroupTest, LeavingTheEditTakesANumberInRangeAndPutsAnythingElseBack) {
  group.SetValue(1000);
  group.okButton->ShowWindow(SW_SHOW);
  group.edit->SetWindowText(L"750");
  // An in-range value goes to the owner with group 1, and the OK button is hidden.
  ApplyTypedValue(group, 1, owner);
  EXPECT_FALSE(group.okButton->IsWindowVisible());
  ASSERT_EQ(owner.set.size(), 1u);
  EXPECT_EQ(owner.set[0], std::make_pair(750.0, 1));

  const struct {
    const wchar_t* text;
    bool refused;  // a number beyond the range: the owner tells the range
  } cases[] = {{L"abc", false}, {L"", false},      {L"5e+", false}, {L"1.2.3", false},
               {L"2500", true}, {L"2000.5", true}, {L"-5", true},   {L"1e+4", true}};
  // Text that is not a number puts the held 1000 back without a word; an out-of-range number also
  // puts it back, but the refusal is reported.
  for (const auto& c : cases) {
    owner.refused.clear();
    group.edit->SetWindowText(c.text);
    ApplyTypedValue(group, 1, owner);
    EXPECT_EQ(group.edit->GetWindowText(), L"1000") << c.text;
    EXPECT_EQ(owner.refused, c.refused ? std::vector<int>{1} : std::vector<int>{}) << c.text;
  }
  // None of these texts set a value.
  EXPECT_EQ(owner.set.size(), 1u);

  owner.refused.clear();
  // Both limits are accepted, giving two more values set and no refusal.
  for (const wchar_t* limit : {L"0", L"2000"}) {  // the limits themselves are in the range
    group.edit->SetWindowText(limit);
    ApplyTypedValue(group, 1, owner);
  }
  EXPECT_EQ(owner.set.size(), 3u);
  EXPECT_TRUE(owner.refused.empty());
}

TEST_F(ValueGroupTest, HidingAGroupHidesItsOkButtonAndShowingLeavesItAlone) {
  group.okButton->ShowWindow(SW_SHOW);
  // Hiding covers every control, OK button included; showing brings the others back but leaves the
  // OK button hidden.
  ShowGroup(false, group);
  for (UiWindow* c : {static_cast<UiWindow*>(group.caption), static_cast<UiWindow*>(group.edit),
                      static_cast<UiWindow*>(group.maxLabel), static_cast<UiWindow*>(group.okButton)})
    EXPECT_FALSE(c->IsWindowVisible());
  ShowGroup(true, group);
  EXPECT_TRUE(group.caption->IsWindowVisible());
  EXPECT_TRUE(group.scrollBar->IsWindowVisible());
  EXPECT_FALSE(group.okButton->IsWindowVisible());
}
