#pragma once
// What the pane tests share: the program's texts and dialogs, a new default experiment in a
// model-level application document, columns added to its data sets, and dialogs rendered to PNG
// in every language and the tablet layout for a person to look at; a page window on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/dialog_hook.h"
#include "platform/core/string_table.h"
#include "platform/ui/application.h"
#include "platform/ui/beep.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "platform/ui/paint_window.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
#include "quenvar/panes/page_window.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"

namespace pane_test {

inline std::string ShotFolder() {
  const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(folder);
  return folder.toStdString();
}

class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool loaded = platform::UseProgramResources("quenvar") > 0;
    ASSERT_TRUE(loaded);
    QApplication::setStyle(QStringLiteral("Fusion"));
    platform::SetLanguage(platform::Language::English);
    platform::SetTabletLayout(false);
    platform::dialoghook::Reset();
    platform::beephook::Reset();
    ResetColumnPools();
    doc = std::make_unique<CRuvaDocModel>();
    doc->Document.NewDocument();
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    doc.reset();
    platform::ResetTabletLayout();
    platform::SetLanguage(platform::Language::English);
    platform::dialoghook::Reset();
    platform::beephook::Reset();
  }

  TVarSet* DefaultSet() { return doc->Document.FirstVarSet(); }
  TVarColumn* Column(ObjectId id) { return FindVarColumn(id); }
  // A new data set of the experiment.
  TVarSet* AddSet(const std::wstring& name) {
    TVarSet* set = NewVarSet(0, false);
    set->VarObjectName = name;
    doc->Document.VarSets.push_back(set);
    return set;
  }
  // A column appended to `set` without any message.
  TVarColumn* AddColumn(TVarSet* set, const std::wstring& name, std::vector<double> values = {}, int mode = CVM_DATA,
                        const std::wstring& units = {}) {
    TVarColumn* column = NewVarColumn(0, false);
    column->VarObjectName = name;
    column->ColumnVarMode = mode;
    column->ColumnUnits = units;
    column->Values = std::move(values);
    set->VarColumns.push_back(column);
    return column;
  }

  // Opens `make()`'s dialog modelessly in English, Vietnamese, Chinese and the tablet layout and
  // saves each as <name>_<language>[_tablet].png; `fill` runs on each before the capture. Every
  // text must fit its control.
  void RenderDialog(const std::string& name, const std::function<std::unique_ptr<platform::Dialog>()>& make,
                    const std::function<void(platform::Dialog&)>& fill = {}) {
    struct Case {
      platform::Language language;
      bool tablet;
      const char* suffix;
    } const cases[] = {
        {platform::Language::English, false, "en"},
        {platform::Language::Vietnamese, false, "vi"},
        {platform::Language::Chinese, false, "zh"},
        {platform::Language::English, true, "en_tablet"},
    };
    for (const Case& c : cases) {
      platform::SetLanguage(c.language);
      platform::SetTabletLayout(c.tablet);
      std::unique_ptr<platform::Dialog> dialog = make();
      ASSERT_TRUE(dialog->Create()) << name;
      if (fill) fill(*dialog);
      testing_support::PumpEvents();
      QImage shot;
      ASSERT_TRUE(platform::CaptureWindow(&shot, dialog->GetSafeHwnd()));
      testing_support::ExpectTextsFit(dialog->GetSafeHwnd(), name);
      EXPECT_TRUE(platform::SaveImageFile(shot, ShotFolder() + "/" + name + "_" + c.suffix + ".png"));
      dialog->DestroyWindow();
    }
    platform::SetLanguage(platform::Language::English);
    platform::SetTabletLayout(false);
  }

  std::unique_ptr<CRuvaDocModel> doc;
};

// A page window of 806 x 618 over the experiment's first page, in a window on the screen, shown
// as the main view shows the current page (or, with `shown` clear, hidden as it makes a page).
class PageTest : public PaneTest {
 protected:
  void BuildPage(bool shown) {
    host = std::make_unique<platform::PaintWindow>(nullptr);
    host->Widget()->resize(806, 618);
    page = std::make_unique<CPaneView>(host.get());
    page->MoveWindow(platform::Rect{0, 0, 806, 618});
    host->Widget()->show();
    if (shown) page->ShowWindow(platform::SW_SHOW);
    page->BuildPanes(doc->Document.PaneViews.front(), true);
    testing_support::PumpEvents();
  }
  void TearDown() override {
    page.reset();
    host.reset();
    PaneTest::TearDown();
  }

  std::unique_ptr<platform::PaintWindow> host;
  std::unique_ptr<CPaneView> page;
};

}  // namespace pane_test
