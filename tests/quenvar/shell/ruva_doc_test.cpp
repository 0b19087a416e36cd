// The application document as a program's document: New, Open and Save with their messages,
// damaged files, saves that fail (refused guidance, a full disk, a file too large to open again, a
// folder that cannot be written), the question before the content goes, the enables of the
// document commands, and collection start and stop with what they ask of the collection engine.
// The model's side of the document is tested with the model.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/shell/recent_files.h"
#include "quenvar/shell/ruva_doc.h"
#include "tests/quenvar/model/object/object_fixture.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/test_support.h"

using model_test::Received;
using model_test::SpyWindow;
using platform::dialoghook::Answer;

namespace {

// Answers the file's whole content as raw bytes, so a test can compare a file before and after a
// failed save byte for byte.
std::string Bytes(const std::string& path) {
  std::string bytes;
  platform::ReadFile(path, bytes);
  return bytes;
}

// Counts the document's calls to OnUpdate. In the save-and-open test, one count comes from
// OnNewDocument and one more from OnOpenDocument.
class CountingView : public IRuvaDocView {
 public:
  void OnUpdate() override { ++updates; }
  int updates = 0;
};

// Each test starts with its own temporary folder and a document on which OnNewDocument has already
// run. That gives it the one var set and one pane view that the first test checks.
class RuvaDocTest : public shell_testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    folder = testing_support::MakeTempFolder("doc");
    doc.OnNewDocument();
  }
  // Builds a wide path inside the test's folder: Path("run.ruva") is the folder, "/" and
  // "run.ruva", converted from UTF-8.
  std::wstring Path(const std::string& name) { return platform::FromUtf8(folder + "/" + name); }
  // Converts a wide path back to UTF-8 for the platform file calls and Bytes, which take
  // std::string.
  std::string Narrow(const std::wstring& path) { return platform::ToUtf8(path); }
  // A document worth saving: a column with rows.
  void Fill(int rows) {
    // Index 1 is the second column of the first var set; a new document has two columns there, as
    // the damaged-file test checks. Row i gets i * 0.5, so Fill(3) writes 0, 0.5 and 1.0.
    TVarColumn* y = doc.Document.VarSets.front()->VarColumns[1];
    for (int i = 0; i < rows; ++i) y->SetValue(false, i * 0.5, i);
    // The flag is set explicitly, so DoFileSave and SaveModified see a document that needs saving
    // whatever SetValue does to it.
    doc.SetModifiedFlag(true);
  }

  CRuvaDoc doc;
  std::string folder;
};

// A new document is also registered as the current one, both through g_pCurrentDoc and
// CurrentRuvaDoc().
TEST_F(RuvaDocTest, ANewDocumentIsUntitledUnmodifiedAndDetectsSensors) {
  EXPECT_EQ(doc.GetTitle(), L"Untitled");
  EXPECT_EQ(doc.GetPathName(), L"");
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(doc.m_bAutoDetect);
  EXPECT_EQ(doc.Document.VarSets.size(), 1u);
  EXPECT_EQ(doc.Document.PaneViews.size(), 1u);
  EXPECT_EQ(g_pCurrentDoc, &doc);
  EXPECT_EQ(CurrentRuvaDoc(), &doc);
}

TEST_F(RuvaDocTest, SavedAsThenOpenedTheExperimentComesBackWithItsTitle) {
  Fill(3);
  const std::wstring path = Path("pendulum.ruva");
  // Queues the answer for the next dialog the hook meets. DoSave with an empty name asks for a
  // path through the save dialog, and the expected path shows that ".ruva" is appended to the
  // answered name.
  Answer(platform::IDOK, Path("pendulum"));  // the extension is added
  EXPECT_TRUE(doc.DoSave(L""));
  EXPECT_EQ(doc.GetPathName(), path);
  EXPECT_EQ(doc.GetTitle(), L"pendulum.ruva");
  EXPECT_FALSE(doc.IsModified());
  // A successful save puts its path at the front of the recent file list.
  EXPECT_EQ(RecentFileList::Instance().Files().front(), path);
  // Exactly one dialog, the save dialog, is expected: a successful save shows no message box.
  const std::vector<platform::ShownDialog>& shown = platform::dialoghook::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "save");

  // Take answers the requests recorded since the previous Take and drains them, so each check sees
  // only what the step before it asked of the engine.
  shell_testing::FakeEngine engine;
  CountingView view;
  doc.AddView(&view);
  doc.OnNewDocument();
  // A new document asks the engine to unbind every channel, then to rebuild, and refreshes its
  // views once.
  EXPECT_EQ(engine.Take(), (std::vector<std::string>{"unbind all", "rebuild"}));
  EXPECT_EQ(view.updates, 1);
  SpyWindow window;
  // The spy window receives the document's broadcasts; opening a file must send exactly one,
  // carrying the var sets, collect state and options flags together.
  TBroadcast::AddWindow(window.GetSafeHwnd(), &doc.Document);
  EXPECT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(engine.Take(), (std::vector<std::string>{"unbind all", "bind all"}));
  EXPECT_EQ(view.updates, 2);
  EXPECT_EQ(window.Take(), (std::vector<Received>{{BC_VARSETS | BC_COLLECT_STATE | BC_OPTIONS, 0, 1, kDocumentId}}));
  EXPECT_EQ(doc.GetTitle(), L"pendulum.ruva");
  EXPECT_FALSE(doc.IsModified());
  // Opening a file turns sensor auto-detect off, while a new document has it on.
  EXPECT_FALSE(doc.m_bAutoDetect);
  // Row 2 holds 2 * 0.5 = 1.0, the value Fill(3) wrote before the save.
  EXPECT_EQ(doc.Document.VarSets.front()->VarColumns[1]->GetValue(2), 1.0);
  // The window and view are locals of this test, so they are unregistered before they are
  // destroyed.
  TBroadcast::RemoveWindow(window.GetSafeHwnd(), &doc.Document);
  doc.RemoveView(&view);
}

TEST_F(RuvaDocTest, ADamagedFileGivesItsMessageAndLeavesANewUntitledDocument) {
  Fill(2);
  ASSERT_TRUE(doc.DoSave(Path("good.ruva")));
  // The four damaged contents are plain text, an empty file, a cut-off XML header and the first
  // 200 bytes of a valid saved file.
  for (const std::string& bytes :
       {std::string("not an experiment"), std::string(), std::string("<?xml version=\"1.0\"?><Document"),
        Bytes(Narrow(Path("good.ruva"))).substr(0, 200)}) {
    const std::wstring bad = Path("bad.ruva");
    ASSERT_TRUE(platform::WriteFileAtomic(Narrow(bad), bytes));
    // Each round first opens the good file, so every failed open starts from a titled document
    // with content and must still end in a fresh Untitled one.
    ASSERT_TRUE(doc.OnOpenDocument(Path("good.ruva")));
    EXPECT_FALSE(doc.OnOpenDocument(bad));
    // The expected message is compared exactly, including its trailing space.
    EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"This file cannot be opened due to incompatible file format. "}));
    EXPECT_EQ(doc.GetTitle(), L"Untitled");
    EXPECT_EQ(doc.GetPathName(), L"");
    EXPECT_FALSE(doc.IsModified());
    ASSERT_EQ(doc.Document.VarSets.size(), 1u);
    EXPECT_EQ(doc.Document.VarSets.front()->VarColumns.size(), 2u);
    ASSERT_EQ(doc.Document.PaneViews.size(), 1u);
    EXPECT_NE(doc.GetSelectedPaneView(), nullptr);
  }
  // A file that does not exist also fails to open and leaves the document Untitled.
  EXPECT_FALSE(doc.OnOpenDocument(Path("missing.ruva")));
  EXPECT_EQ(doc.GetTitle(), L"Untitled");
}

// Writes stop at `limit` bytes for the life of the object; the signal a write past it raises is
// ignored meanwhile, so the write fails as a full disk would make it fail.
class FileSizeLimit {
 public:
  // Only the soft limit rlim_cur is lowered; the hard limit is kept. The old limit and the
  // previous SIGXFSZ handler are stored first, for the destructor. Exceeding RLIMIT_FSIZE normally
  // raises SIGXFSZ, which ends the process; with the signal ignored, the write returns an error
  // instead.
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = old_;
    l.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  // Puts back the size limit and then the signal handler that the constructor saved.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit old_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(RuvaDocTest, AFailedSaveKeepsTheOldFileAndTheModifiedFlagWithItsOwnMessage) {
  const std::wstring path = Path("run.ruva");
  Fill(3);
  ASSERT_TRUE(doc.DoSave(path));
  const std::string old = Bytes(Narrow(path));
  // 4000 rows make the new content far larger than the old file plus 100 bytes, so both size
  // limits below are crossed.
  Fill(4000);  // larger than the limit below
  // Drains the messages shown so far, so each later comparison sees only the message of the save
  // just made.
  Messages();

  // A '<' in the guidance text makes the save refuse with its own message; the old file keeps its
  // bytes and the document stays modified.
  doc.Document.GuidanceText = "{\\rtf1 a < b}";
  EXPECT_FALSE(doc.DoFileSave());
  EXPECT_EQ(Messages(),
            (std::vector<std::wstring>{L"To be compatible storage, \"<\", \">\" characters are disabled."}));
  EXPECT_EQ(Bytes(Narrow(path)), old);
  EXPECT_TRUE(doc.IsModified());
  doc.Document.GuidanceText.clear();

  {
    // The write stops 100 bytes past the old file's size. The test expects the old file to keep
    // its bytes, so the failed save must not have overwritten it in place.
    FileSizeLimit limit(old.size() + 100);
    EXPECT_FALSE(doc.DoFileSave());
  }
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Failed to save document."}));
  EXPECT_EQ(Bytes(Narrow(path)), old);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.GetPathName(), path);

  {
    // The lowered save limit triggers the too-large refusal. The message still names 1 GB, so its
    // text does not follow the limit set here.
    const ScopedExperimentSaveLimit limit(old.size() + 100);  // the file would be larger than Open takes
    EXPECT_FALSE(doc.DoFileSave());
  }
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"The experiment is too large to save: its file would be larger "
                                                   L"than 1 GB, which Quenvar could not open again. Delete data you "
                                                   L"do not need, then save again."}));
  EXPECT_EQ(Bytes(Narrow(path)), old);
  EXPECT_TRUE(doc.IsModified());

  // run.ruva is a file, so no folder can exist under it. The failed DoSave keeps the old path
  // name, where a successful one would change it.
  const std::wstring inFile = Path("run.ruva/inside.ruva");  // a file where a folder should be
  EXPECT_FALSE(doc.DoSave(inFile));
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Failed to save document."}));
  EXPECT_EQ(doc.GetPathName(), path);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(RuvaDocTest, AFolderThatCannotBeWrittenKeepsTheOldFile) {
  const std::string locked = testing_support::MakeTempFolder("locked");
  const std::wstring path = platform::FromUtf8(locked + "/run.ruva");
  Fill(3);
  ASSERT_TRUE(doc.DoSave(path));
  const std::string old = Bytes(locked + "/run.ruva");
  Fill(5);
  Messages();
  // Mode 0555 takes write permission away from everyone on the folder. The save runs through
  // AsOrdinaryUser because permission bits do not stop a superuser.
  chmod(locked.c_str(), 0555);
  EXPECT_FALSE(AsOrdinaryUser([&] { return doc.DoFileSave(); }));
  // Write permission comes back right after the save, before the checks, so the folder can be
  // written to and removed again whatever the checks find.
  chmod(locked.c_str(), 0755);
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Failed to save document."}));
  EXPECT_EQ(Bytes(locked + "/run.ruva"), old);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(RuvaDocTest, BeforeTheContentGoesAModifiedDocumentAsksToBeSaved) {
  // `goesOn` is what SaveModified must answer: true lets the content go. `saved` says whether the
  // save dialog completed a save.
  struct Case {
    bool modified;
    std::vector<platform::DialogAnswer> answers;  // the question, then the save dialog
    bool goesOn;
    bool saved;
  } const cases[] = {
      {false, {}, true, false},
      {true, {{platform::IDNO, {}}}, true, false},
      {true, {{platform::IDCANCEL, {}}}, false, false},
      {true, {{platform::IDYES, {}}, {platform::IDOK, L"answered.ruva"}}, true, true},
      {true, {{platform::IDYES, {}}, {platform::IDCANCEL, {}}}, false, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a new document, so the question names "Untitled" and there is no path
    // yet.
    doc.OnNewDocument();
    doc.SetModifiedFlag(c.modified);
    // Answers are queued in the order the dialogs appear: the Yes/No/Cancel question, then the
    // save dialog. A file name becomes a path in the temporary folder, so "answered.ruva" becomes
    // folder/answered.ruva.
    for (const platform::DialogAnswer& a : c.answers)
      Answer(a.result, a.text.empty() ? std::wstring() : Path(platform::ToUtf8(a.text)));
    // SaveModified answers true for an unmodified document, for No, and for Yes followed by a
    // completed save. Cancel at either dialog answers false.
    EXPECT_EQ(doc.SaveModified(), c.goesOn);
    const auto& shown = platform::dialoghook::Shown();
    if (c.modified) {
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown[0].text, L"Save changes to Untitled?");
    } else {
      EXPECT_TRUE(shown.empty());
    }
    // The flag stays set only when nothing was saved. For example, the No case keeps the document
    // modified although SaveModified answers true.
    EXPECT_EQ(doc.IsModified(), c.modified && !c.saved);
    EXPECT_EQ(doc.GetPathName(), c.saved ? Path("answered.ruva") : L"");
    // Clears what the hook recorded and queued, so the next case's Shown starts empty.
    platform::dialoghook::Reset();
  }
}

TEST_F(RuvaDocTest, DocumentCommandsWaitForAnIdleDocument) {
  for (CollectState state : {CollectState::Idle, CollectState::Collecting, CollectState::Replaying}) {
    for (bool modified : {false, true}) {
      doc.CollectState = state;
      doc.SetModifiedFlag(modified);
      SCOPED_TRACE("state " + std::to_string(static_cast<int>(state)) + (modified ? " modified" : ""));
      const bool idle = state == CollectState::Idle;
      EXPECT_EQ(doc.QueryState(ID_FILE_NEW).enabled, idle);
      EXPECT_EQ(doc.QueryState(ID_FILE_OPEN).enabled, idle);
      EXPECT_EQ(doc.QueryState(ID_FILE_SAVE_AS).enabled, idle);
      // Save needs a modified document as well as an idle one, while New, Open and Save As need
      // only an idle one.
      EXPECT_EQ(doc.QueryState(ID_FILE_SAVE).enabled, idle && modified);
    }
  }
  // Leaves the document idle for the rest of the fixture's life.
  doc.CollectState = CollectState::Idle;
}

TEST_F(RuvaDocTest, ACollectionStartsOnlyWithEverySensorAtHand) {
  shell_testing::FakeEngine engine;
  TVarSet* defaults = doc.Document.VarSets.front();
  // A time column with two samples is put first, and a sensor column with two samples is put last.
  // Both are expected to be emptied when a collection starts.
  TVarColumn* time = NewVarColumn(kTimeColumnId, true);
  time->ColumnVarMode = CVM_TIME;
  time->Values = {0, 0.1};
  defaults->VarColumns.insert(defaults->VarColumns.begin(), time);
  TVarColumn* sensor = NewVarColumn(0, true);
  sensor->ColumnVarMode = CVM_SENSOR;
  sensor->ColumnSensorHWID = 2;  // bound to no channel: its sensor is not plugged in
  sensor->Values = {1, 2};
  defaults->VarColumns.push_back(sensor);
  // A line the engine itself reports. It is expected after the document's own "Need of" line in
  // the refusal text.
  engine.unused = L"\tNo Need of Light(Trannet-CH2)\n";
  SpyWindow window, graph;
  TBroadcast::AddWindow(window.GetSafeHwnd(), &doc.Document);
  TBroadcast::AddWindow(graph.GetSafeHwnd(), doc.GetSelectedPaneView()->GraphPanes.front());

  // StartCollection answers the text of a refusal; an empty answer means the collection started.
  const std::wstring refused = doc.StartCollection();
  EXPECT_EQ(refused, L"\tNeed of " + FindSensorType(2)->Name + L"\n\tNo Need of Light(Trannet-CH2)\n");
  // A refused start changes nothing: the state stays Idle, nothing is broadcast and nothing is
  // asked of the engine.
  EXPECT_EQ(doc.CollectState, CollectState::Idle);
  EXPECT_TRUE(window.Take().empty());
  EXPECT_TRUE(engine.Take().empty());

  // Giving the sensor a channel and clearing the engine's line leaves nothing to refuse.
  sensor->ColumnSensorChannelNumber = 5;
  engine.unused.clear();
  // Auto-detect is switched on here only to show that a started collection turns it off.
  doc.m_bAutoDetect = true;
  EXPECT_EQ(doc.StartCollection(), L"");
  EXPECT_EQ(doc.CollectState, CollectState::Collecting);
  EXPECT_FALSE(doc.m_bAutoDetect);
  // Starting clears the old samples: both columns go from two cells to none.
  EXPECT_EQ(sensor->GetCellCount(), 0);
  EXPECT_EQ(time->GetCellCount(), 0);
  // The start and stop broadcasts carry the same two values in swapped order.
  EXPECT_EQ(window.Take(), (std::vector<Received>{{BC_COLLECT_STATE, 0, 1, kDocumentId}}));
  // The graph pane gets a samples broadcast on start and another on stop; their first value goes
  // from 1 to 2.
  EXPECT_EQ(graph.Take(), (std::vector<Received>{{BC_SAMPLES, 1, kRefreshFromDocument, kDocumentId}}));
  EXPECT_EQ(engine.Take(), (std::vector<std::string>{"arm"}));

  doc.StopCollection();
  EXPECT_EQ(doc.CollectState, CollectState::Idle);
  EXPECT_EQ(window.Take(), (std::vector<Received>{{BC_COLLECT_STATE, 1, 0, kDocumentId}}));
  EXPECT_EQ(graph.Take(), (std::vector<Received>{{BC_SAMPLES, 2, kRefreshFromDocument, kDocumentId}}));
  EXPECT_EQ(engine.Take(), (std::vector<std::string>{"stop"}));
  doc.StopCollection();  // only a running collection stops
  EXPECT_TRUE(window.Take().empty());
  EXPECT_TRUE(engine.Take().empty());

  const ObjectId sensorId = sensor->ID;
  EXPECT_TRUE(doc.EraseVarColumn(sensorId));  // a bound sensor column gives its channel back
  // Erasing the column asks the engine to unbind it, using the column's own ID.
  EXPECT_EQ(engine.Take().front(), "unbind " + std::to_string(sensorId));
  TBroadcast::RemoveWindow(window.GetSafeHwnd(), &doc.Document);
}

}  // namespace
