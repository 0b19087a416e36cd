// The sampling pick lists in real combo boxes of a dialog: texts, item data and selection read
// back by control id, and a refill that replaces the old items. What the lists hold and why is
// left to sampling_capability_test.cpp; the filling itself to tests/quenvar/model/ui.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/string_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "quenvar/acquisition/ui/sampling_combos.h"
#include "tests/support/test_support.h"

namespace {

enum { kRateList = 1317, kDurationList = 1318 };

class SamplingComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(platform::UseProgramResources("quenvar"), 3);
    platform::SetLanguage(platform::Language::English);
    platform::SetDialogFolder(testing_support::TestData("quenvar/acquisition/ui/dialogs"));
    ASSERT_TRUE(dialog.Create());
  }
  void TearDown() override {
    platform::UseProgramResources("quenvar");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  platform::ComboBoxControl& Combo(int id) { return *dialog.Item<platform::ComboBoxControl>(id); }
  std::vector<std::wstring> Texts(int id) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < Combo(id).GetCount(); ++i) texts.push_back(Combo(id).GetLBText(i));
    return texts;
  }
  std::vector<std::intptr_t> Data(int id) {
    std::vector<std::intptr_t> data;
    for (int i = 0; i < Combo(id).GetCount(); ++i) data.push_back(static_cast<std::intptr_t>(Combo(id).GetItemData(i)));
    return data;
  }

  platform::Dialog dialog{300};
};

TEST_F(SamplingComboTest, RateComboHoldsTheAllowedRatesWithThePositionsAsItemData) {
  SamplingCapability cap;
  GetSamplingCapability(cap, true, {{{nullptr, 10}, true, 2, 0}, {{nullptr, 11}, true, 14, 0}});
  FillRateCombo(cap, Combo(kRateList), 1 / 0.05);
  EXPECT_EQ(Texts(kRateList),
            (std::vector<std::wstring>{L"10 Samples/Second", L"20 Samples/Second", L"30 Samples/Second",
                                       L"40 Samples/Second", L"50 Samples/Second"}));
  EXPECT_EQ(Data(kRateList), (std::vector<std::intptr_t>{12, 13, 14, 15, 16}));
  EXPECT_EQ(Combo(kRateList).GetCurSel(), 1);

  // Filled again for a rate it does not offer: the old items are gone and nothing is selected.
  FillRateCombo(cap, Combo(kRateList), 1000);
  EXPECT_EQ(Texts(kRateList).size(), 5u);
  EXPECT_EQ(Combo(kRateList).GetCurSel(), -1);
}

TEST_F(SamplingComboTest, DurationComboEndsWithNotLimited) {
  const struct {
    double duration;
    int selection;
    const wchar_t* selectedText;
  } cases[] = {
      {10, 12, L"10 Seconds "},
      {-1, 14, L"Not limited"},
  };
  for (const auto& c : cases) {
    FillDurationCombo(Combo(kDurationList), c.duration, 1000);
    const std::vector<std::wstring> texts = Texts(kDurationList);
    const std::vector<std::intptr_t> data = Data(kDurationList);
    ASSERT_EQ(texts.size(), 15u) << c.duration;
    EXPECT_EQ(texts.front(), L"100 ms");
    EXPECT_EQ(texts[13], L"20 Seconds ");
    EXPECT_EQ(data[13], 13);
    EXPECT_EQ(data.back(), -1);
    const int selection = Combo(kDurationList).GetCurSel();
    EXPECT_EQ(selection, c.selection) << c.duration;
    EXPECT_EQ(texts[static_cast<std::size_t>(selection)], c.selectedText);
  }
}

}  // namespace
