/*
 * Registers the test string table (ids 100–117) in English, Vietnamese and Chinese, and gives
 * interface tests a fixture that sets their shared global state. UiTest::SetUp points dialog
 * loading at the test data folder, adds the strings, selects English, turns the tablet layout off
 * and resets the dialog hook. TearDown restores language, layout and hook, then runs pending
 * deferred deletions. Subclasses call UiTest::SetUp first and UiTest::TearDown last.
 */
#pragma once
// The fixture of the interface tests: test dialog templates, their texts in three languages, the
// normal layout and an empty dialog hook.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "platform/core/dialog_hook.h"
#include "platform/core/string_table.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/display.h"
#include "tests/support/test_support.h"

namespace ui_testing {

// The table is registered again on every SetUp, so each test sees the same texts.
inline void AddTestStrings() {
  using platform::Language;
  struct Row {
    unsigned id;
    const wchar_t* en;
    const wchar_t* vi;
    const wchar_t* zh;
  };
  static const Row rows[] = {
      {100, L"Column Options", L"Tùy chọn cột", L"列选项"},
      {101, L"Column", L"Cột", L"列"},
      {102, L"Name:", L"Tên:", L"名称:"},
      {103, L"Units:", L"Đơn vị:", L"单位:"},
      {104, L"Decimals:", L"Số thập phân:", L"小数位:"},
      {105, L"Colour:", L"Màu:", L"颜色:"},
      {106, L"Show points on graphs", L"Hiện điểm trên đồ thị", L"在图表上显示数据点"},
      {107, L"Line", L"Đường", L"线条"},
      {108, L"Solid", L"Liền", L"实线"},
      {109, L"Dashed", L"Nét đứt", L"虚线"},
      {110, L"None", L"Không vẽ", L"无"},
      {111, L"Line width", L"Độ dày nét", L"线宽"},
      {112, L"OK", L"Đồng ý", L"确定"},
      {113, L"Cancel", L"Hủy", L"取消"},
      {114, L"Medium", L"Vừa", L"中等"},
      {115, L"Saved", L"Đã lưu", L"已保存"},
      {116, L"Red;Green;Blue", L"Đỏ;Xanh lá;Xanh dương", L"红;绿;蓝"},
      {117, L"Two\nlines", L"Hai\ndòng", L"两\n行"},
  };
  // The rows are split into one id-to-text map per language, the form AddStrings takes.
  std::map<unsigned, std::wstring> en, vi, zh;
  for (const Row& r : rows) {
    en[r.id] = r.en;
    vi[r.id] = r.vi;
    zh[r.id] = r.zh;
  }
  platform::AddStrings(Language::English, en);
  platform::AddStrings(Language::Vietnamese, vi);
  platform::AddStrings(Language::Chinese, zh);
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDialogFolder(testing_support::TestData("platform/ui/dialogs"));
    AddTestStrings();
    platform::SetLanguage(platform::Language::English);
    platform::SetTabletLayout(false);
    platform::dialoghook::Reset();
  }
  void TearDown() override {
    platform::ResetTabletLayout();
    platform::SetLanguage(platform::Language::English);
    platform::dialoghook::Reset();
    // Widgets queued for deferred deletion during the test are destroyed now, so none survives
    // into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace ui_testing
