// The online resources dialog against a real engine on loopback: its texts by role, the servers,
// courses and files it shows, the row buttons and menus, downloads and the copies a user opens,
// servers and courses added and removed, and the checks before an upload. The small dialogs
// (course name, server entry, upload) are online_small_dialogs_test.cpp's; the names the copies
// take online_names_test.cpp's; the program's way in tests/quenvar/shell/online_files_test.cpp.
#include "tests/quenvar/fileclient/ui/online_fixture.h"

#include "quenvar/fileclient/ui/file_path_dlg.h"
#include "quenvar/fileclient/ui/file_server_dlg.h"

using namespace platform;

namespace {

using namespace online_fixture;

using OnlineDialogTest = OnlineTest;

// The host's role and name are set before each Open(), so every case checks what the dialog shows
// from the start: caption, upload button, user-name link and course buttons follow the role. An
// empty or all-space name is expected to read as "empty", and the package button stays hidden for
// both roles.
TEST_F(OnlineDialogTest, TeachersAndStudentsSeeTheirOwnCaptionButtonsAndName) {
  // One expected outcome per role and name: the caption, the upload button's text, the link's text
  // and whether the add and delete course buttons show.
  struct Case {
    int role;
    std::wstring name;
    std::wstring caption, upload, link;
    bool courseButtons;
  };
  const Case cases[] = {
      {IOnlineFilesHost::Student, L"ann", L"Network Resources - Student - ann", L"Submit", L"ann(Student)", false},
      {IOnlineFilesHost::Teacher, L"Mr Binh", L"Network Resources - Teacher - Mr Binh", L"Distribute",
       L"Mr Binh(Teacher)", true},
      {IOnlineFilesHost::Student, L"", L"Network Resources - Student - empty", L"Submit", L"empty(Student)", false},
      {IOnlineFilesHost::Teacher, L"  ", L"Network Resources - Teacher - empty", L"Distribute", L"empty(Teacher)",
       true},
  };
  for (const Case& c : cases) {
    // The wide name is narrowed character by character for the trace, which is enough for the
    // ASCII names in these cases.
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    host.role = c.role;
    host.name = c.name;
    CFileClientXDlg& dlg = Open();
    const Handle h = dlg.GetSafeHwnd();
    EXPECT_EQ(dlg.GetWindowText(), c.caption);
    EXPECT_EQ(GetDlgItemText(h, CFileClientXDlg::IDC_UPLOAD), c.upload);
    EXPECT_EQ(GetDlgItemText(h, CFileClientXDlg::IDC_USER_NAME), c.link);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(h, CFileClientXDlg::IDC_ADD_COURSE)), c.courseButtons);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(h, CFileClientXDlg::IDC_DELETE_COURSE)), c.courseButtons);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, CFileClientXDlg::IDC_PACKAGE)));
  }
}

// The host's edited name and role are set before the click because the link runs the host's user
// dialog, counted in host.edits, and the dialog's texts are rebuilt from what the host holds once
// that dialog returns.
TEST_F(OnlineDialogTest, TheUserNameLinkOpensTheUserDialogAndTheTextsFollowItsOk) {
  CFileClientXDlg& dlg = Open();
  host.edited = L"Bao";
  host.role = IOnlineFilesHost::Teacher;
  QTest::mouseClick(dlg.GetDlgItem(CFileClientXDlg::IDC_USER_NAME)->Widget(), Qt::LeftButton);
  EXPECT_EQ(host.edits, 1);
  EXPECT_EQ(dlg.GetWindowText(), L"Network Resources - Teacher - Bao");
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_ADD_COURSE)));
}

// Three servers share the panel: one where nothing listens, one whose address cannot be resolved,
// and the fixture's running server, added last by Connected(), so it gets id 2. Until a server
// reports its name it is captioned by its address in brackets; image 1 marks the connected one,
// and the unresolvable one is disabled.
TEST_F(OnlineDialogTest, ServersShowByNameOrAddressLitWhileConnectedAndGreyedWhenTheyCannotStart) {
  StartServer();
  TServer silent = Lab();
  silent.port = FreePortBase();  // nothing listens
  TServer unusable;
  unusable.ipaddr = L"no such host!";
  unusable.port = 5100;
  Manager().AddClient(silent);
  Manager().AddClient(unusable);
  TFileClient& lab = Connected();
  CFileClientXDlg& dlg = Open();
  CMenuTaskPanel& panel = *dlg.Servers();

  EXPECT_EQ(panel.GetItemIds(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(panel.GetItemCaption(0), L"(127.0.0.1)");
  EXPECT_EQ(panel.GetItemCaption(1), L"(no such host!)");
  EXPECT_EQ(panel.GetItemCaption(2), L"Physics lab");
  EXPECT_EQ(panel.GetItemImage(0), 0);
  EXPECT_EQ(panel.GetItemImage(2), 1);
  EXPECT_TRUE(panel.IsItemEnabled(0));
  EXPECT_FALSE(panel.IsItemEnabled(1));
  EXPECT_EQ(dlg.SelectedClientIndex(), 0);  // the first when none was chosen
  EXPECT_EQ(dlg.Courses()->GetCount(), 0);  // it has no tree

  // Choosing the connected server loads its course list from the engine, so the count is pumped
  // for rather than read at once.
  panel.ClickItem(2);
  EXPECT_TRUE(Pump([&] { return dlg.Courses()->GetCount() == 2; }));
  EXPECT_EQ(dlg.Courses()->GetText(0), L"Mechanics");
  EXPECT_EQ(dlg.Courses()->GetText(1), L"Optics");
  EXPECT_EQ(dlg.Courses()->GetCurSel(), 0);

  // A connection that goes dark turns its item dark.
  server.Stop();
  // This wait gets a longer limit than the others because the client has to notice that the server
  // is gone before the panel can follow.
  EXPECT_TRUE(Pump([&] { return lab.connected == 0; }, 20000));
  EXPECT_TRUE(Pump([&] { return panel.GetItemImage(2) == 0; }));
}

// A file row's text is the name, a newline, then a second line that starts with the size. The
// chosen course's folder gets image 1 and the others image 0.
TEST_F(OnlineDialogTest, TheFilesOfTheChosenCourseShowTwoLinesAndFollowTheServersChanges) {
  StartServer();
  Connected();
  CFileClientXDlg& dlg = Open();
  ChooseCourse(L"Optics");
  CFileListBox& files = *dlg.Files();
  ASSERT_EQ(files.GetCount(), 2);
  // "lens.ruva" is nine characters, so the newline is character 9 and the size line starts at 10
  // with "5B ".
  EXPECT_EQ(files.GetText(0).substr(0, 10), L"lens.ruva\n");
  EXPECT_EQ(files.GetText(0).substr(10, 3), L"5B ");
  EXPECT_EQ(files.RowPath(1), L"\\Optics\\prism.zov");
  EXPECT_EQ(dlg.Courses()->GetItemImage(1), 1);  // the chosen course's folder is open
  EXPECT_EQ(dlg.Courses()->GetItemImage(0), 0);

  // Another station's new file and deleted course reach this one.
  FileSharePeer& teacher = Peer();
  std::string reply;
  ASSERT_TRUE(teacher.Upload(L"\\Optics\\new.ruva", "new"));
  EXPECT_TRUE(Pump([&] { return files.GetCount() == 3; }));
  EXPECT_EQ(files.GetCurSel(), 0);  // the chosen row stays chosen
  // Mechanics has no files in this fixture, so the server accepts the deletion, and Optics is left
  // as the only and chosen course.
  ASSERT_TRUE(teacher.Ask(TStdMsg(kMsgDelCourseReq, 0, 0, 0, L"Mechanics"), reply));
  EXPECT_TRUE(Pump([&] { return dlg.Courses()->GetCount() == 1; }));
  EXPECT_EQ(dlg.Courses()->GetText(dlg.Courses()->GetCurSel()), L"Optics");
}

// The row button's label is derived from the file's state and sizes. After that the test checks
// the hit-test geometry, shows that the drop-down part opens the menu without downloading, and
// shows that the body of the button downloads until the label reads Open.
TEST_F(OnlineDialogTest, TheRowButtonReadsTheStateAndItsDropDownOpensTheRowsMenu) {
  StartServer();
  TFileClient& client = Connected();
  CFileClientXDlg& dlg = Open();
  ChooseCourse(L"Optics");
  CFileListBox& files = *dlg.Files();
  TFileItem& lens = *client.root.FindFile(L"\\Optics\\lens.ruva");
  struct Case {
    int state;
    std::int64_t local, size;
    std::wstring label;
    int image;
  };
  // Worked example: while downloading, 2 of 5 bytes gives 2 * 100 / 5 = 40, shown as "40%". The
  // queued case carries -1 as its local size, yet its label is "Waiting".
  const Case cases[] = {{kFileNotDownloaded, 0, 5, L"Download", 0},
                        {kFileQueued, -1, 5, L"Waiting", 0},
                        {kFileDownloading, 2, 5, L"40%", 0},
                        {kFileDownloading, 0, 0, L"0%", 0},  // no size: no division
                        {kFileDownloaded, 5, 5, L"Open", 1}};
  for (const Case& c : cases) {
    lens.state = c.state;
    lens.localSize = c.local;
    lens.size = c.size;
    EXPECT_EQ(files.ButtonLabel(0), c.label);
    EXPECT_EQ(files.GetItemImage(0) >= 0, true);
  }
  // Restores the row to not downloaded so that the clicks below start a real download.
  lens.state = kFileNotDownloaded;
  lens.localSize = 0;
  lens.size = 5;

  // The button is 80 to 12 pixels from the right edge; its last 20 pixels drop the menu down.
  const Rect row = files.GetItemRect(0);
  // The button's right edge is 12 pixels from the row's right edge, so the drop-down's 20 pixels
  // span right - 32 to right - 12. That puts right - 20 in the drop-down, and right - 50 in the
  // button's body, which starts no later than right - 80.
  const Rect button = files.ButtonRect(0);
  EXPECT_EQ(button.right, row.right - 12);
  EXPECT_LE(button.left, row.right - 80);
  EXPECT_EQ(button.Height(), 24);
  const int middle = (row.top + row.bottom) / 2;
  EXPECT_EQ(files.HitTestButton(Point{row.right - 20, middle}).part, CFileListBox::kHitDropDown);
  EXPECT_EQ(files.HitTestButton(Point{row.right - 50, middle}).part, CFileListBox::kHitButton);
  EXPECT_EQ(files.HitTestButton(Point{row.left + 10, middle}).part, CFileListBox::kHitNone);
  EXPECT_EQ(files.HitTestButton(Point{row.left + 10, middle}).row, 0);
  // With only two rows the list ends above the bottom of its client area, so a point 2 pixels
  // above that edge hits no row and gives -1.
  EXPECT_EQ(files.HitTestButton(Point{row.left + 10, files.GetClientRect().bottom - 2}).row, -1);

  QWidget* view = files.List()->viewport();
  ClickAt(view, Point{row.left + 10, middle});  // only selects
  EXPECT_EQ(files.GetCurSel(), 0);
  // A leading "~ " marks a greyed entry, as the student's Delete shows. Opening the menu leaves
  // the file's state unchanged.
  ClickAt(view, Point{row.right - 20, middle});
  EXPECT_EQ(Menus(), (std::vector<std::wstring>{L"Download\n~ Delete\n"}));
  EXPECT_EQ(lens.state, kFileNotDownloaded);

  // The rest of the button downloads: the row passes through its states to Open.
  std::vector<std::wstring> labels;
  // The lambda records each label that differs from the last one seen, so labels keeps the states
  // the row passed through while the download ran.
  ClickAt(view, Centre(files.ButtonRect(0)));
  EXPECT_TRUE(Pump([&] {
    if (labels.empty() || labels.back() != files.ButtonLabel(0)) labels.push_back(files.ButtonLabel(0));
    return lens.state == kFileDownloaded;
  }));
  EXPECT_EQ(labels.back(), L"Open");
  EXPECT_EQ(Read(Local("Optics/lens.ruva")), "lens!");
  EXPECT_EQ(files.ButtonLabel(0), L"Open");
  // Once downloaded, the same drop-down offers Open and Open Containing Folder in place of
  // Download.
  ClickAt(view, Point{row.right - 20, middle});
  EXPECT_EQ(Menus(), (std::vector<std::wstring>{L"Open\nOpen Containing Folder\n~ Delete\n"}));
}

// Row 1 (prism.zov) is set to downloading, so its Download entry is greyed. The role is changed
// after Open(), which shows that the menu reads the role each time it is built: the teacher's
// Delete is enabled.
TEST_F(OnlineDialogTest, FileMenusGreyDeleteForStudentsAndDownloadWhileOnItsWay) {
  StartServer();
  TFileClient& client = Connected();
  CFileClientXDlg& dlg = Open();
  ChooseCourse(L"Optics");
  CFileListBox& files = *dlg.Files();
  client.root.FindFile(L"\\Optics\\prism.zov")->state = kFileDownloading;
  const auto menuOf = [&](int row) {
    files.ShowRowMenu(row, Centre(files.GetItemRect(row)));
    return Menus();
  };
  EXPECT_EQ(menuOf(0), (std::vector<std::wstring>{L"Download\n~ Delete\n"}));
  EXPECT_EQ(menuOf(1), (std::vector<std::wstring>{L"~ Download\n~ Delete\n"}));
  host.role = IOnlineFilesHost::Teacher;
  EXPECT_EQ(menuOf(0), (std::vector<std::wstring>{L"Download\nDelete\n"}));

  // A teacher's Delete deletes the file on the server at once, and the row goes.
  files.SetCurSel(0);
  // The queued answer is taken as the menu's choice. The file is deleted on the server without any
  // question, since Messages() stays empty.
  dialoghook::Answer(ID_ONLINE_DELETE_FILE);
  files.ShowRowMenu(0, Centre(files.GetItemRect(0)));
  EXPECT_TRUE(Pump([&] { return files.GetCount() == 1; }));
  EXPECT_FALSE(Exists(store + "/Optics/lens.ruva"));
  EXPECT_TRUE(Messages().empty());
}

// OnContextMenu takes screen coordinates, so screenOf maps a point in a viewport to the screen. An
// item gets the full menu; the blank space near the bottom of a list gets only Add.
TEST_F(OnlineDialogTest, RightClicksOfferWhatAppliesWhereTheyLand) {
  StartServer();
  Connected();
  CFileClientXDlg& dlg = Open();
  CMenuTaskPanel& panel = *dlg.Servers();
  CPathListBox& courses = *dlg.Courses();
  const auto screenOf = [](QWidget* view, Point p) {
    const QPoint at = view->mapToGlobal(QPoint(p.x, p.y));
    return Point{at.x(), at.y()};
  };
  QWidget* panelView = panel.List()->viewport();
  const QRect item = panel.List()->visualItemRect(panel.List()->item(1));
  panel.OnContextMenu(screenOf(panelView, Point{item.center().x(), item.center().y()}));
  // Three pixels above the viewport's bottom lies below every item, so this right-click lands on
  // no item.
  panel.OnContextMenu(screenOf(panelView, Point{5, panelView->height() - 3}));
  EXPECT_EQ(Menus(), (std::vector<std::wstring>{L"Property...\nAdd...\nDelete\n", L"Add...\n"}));

  QWidget* courseView = courses.List()->viewport();
  // A right-click on a course first chooses it, which is why its files fill the list before its
  // menu shows.
  courses.OnContextMenu(screenOf(courseView, Centre(courses.GetItemRect(1))));
  EXPECT_EQ(courses.GetCurSel(), 1);
  EXPECT_EQ(dlg.Files()->GetCount(), 2);  // the right-clicked course is the chosen one
  courses.OnContextMenu(screenOf(courseView, Point{5, courseView->height() - 3}));
  EXPECT_EQ(Menus(), (std::vector<std::wstring>{L"Add...\nDelete\n", L"Add...\n"}));

  // A Qt context-menu event reaches the same menu.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, courseView->height() - 3),
                          courseView->mapToGlobal(QPoint(5, courseView->height() - 3)));
  // The same blank spot reached through a real Qt event, to show that the widget sends it to the
  // same handler.
  QCoreApplication::sendEvent(courseView, &event);
  EXPECT_EQ(Menus(), (std::vector<std::wstring>{L"Add...\n"}));
}

// The unresolvable server has id 0 and is disabled; the one where nothing listens has id 1. The
// menu acts on the item under the pointer, even when that item cannot be chosen.
TEST_F(OnlineDialogTest, TheServerMenuActsOnTheItemUnderThePointerGreyedOrNot) {
  TServer unusable;
  unusable.ipaddr = L"no such host!";
  unusable.port = 5100;
  TServer silent = Lab();
  silent.port = FreePortBase();  // nothing listens
  Manager().AddClient(unusable);
  Manager().AddClient(silent);
  CFileClientXDlg& dlg = Open();
  CMenuTaskPanel& panel = *dlg.Servers();
  ASSERT_FALSE(panel.IsItemEnabled(0));
  const std::wstring silentCaption = L"(127.0.0.1)";
  // A right click in the middle of the item, the menu's choice `command` and the answer to its question.
  const auto rightClick = [&](int id, unsigned command, int answer = 0) {
    QListWidget* list = panel.List();
    for (int row = 0; row < list->count(); ++row) {
      if (list->item(row)->text().toStdWString() != panel.GetItemCaption(id)) continue;
      const QPoint at = list->viewport()->mapToGlobal(list->visualItemRect(list->item(row)).center());
      dialoghook::Answer(static_cast<int>(command));
      if (answer != 0) dialoghook::Answer(answer);
      panel.OnContextMenu(Point{at.x(), at.y()});
      return;
    }
    ADD_FAILURE() << "no item " << id;
  };
  // Hooks the next modal, the property dialog, to read its address field before the right-click
  // opens it.
  const auto propertyAddress = [&](int id) {
    std::wstring address;
    dialoghook::OnNextModal([&](Handle h) { address = GetDlgItemText(h, CFileServerXDlg::IDC_ADDRESS); });
    rightClick(id, ID_ONLINE_SERVER_PROPERTY);
    return address;
  };
  const std::wstring askSilent = L"Sure you want to delete the server \"" + silentCaption + L"\"?";

  // The greyed item was chosen before (the first is chosen when none was); a right click on the
  // other chooses that one, and the menu acts on it.
  ASSERT_EQ(dlg.SelectedClientIndex(), 0);
  EXPECT_EQ(propertyAddress(1), L"127.0.0.1");
  EXPECT_EQ(dlg.SelectedClientIndex(), 1);
  // IDNO to the confirmation keeps the server; only the question is shown.
  rightClick(1, ID_ONLINE_REMOVE_SERVER, IDNO);
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{askSilent}));

  // The other is chosen now; the greyed item under the pointer cannot be chosen, yet its menu is its.
  EXPECT_EQ(propertyAddress(0), L"no such host!");
  // The greyed item gets the same three entries as an enabled one.
  EXPECT_EQ(Menus(), (std::vector<std::wstring>{L"Property...\nAdd...\nDelete\n"}));
  EXPECT_EQ(dlg.SelectedClientIndex(), 1);
  // After IDYES, slot 0 is emptied while the other server keeps id 1: ids do not shift down when a
  // server is removed.
  rightClick(0, ID_ONLINE_REMOVE_SERVER, IDYES);
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Sure you want to delete the server \"(no such host!)\"?"}));
  EXPECT_EQ(Manager().GetClient(0), nullptr);
  ASSERT_NE(Manager().GetClient(1), nullptr);
  EXPECT_EQ(panel.GetItemIds(), (std::vector<int>{1}));
  EXPECT_EQ(dlg.SelectedClientIndex(), 1);
}

// act posts the row-button message for row 0 and returns the boxes it raised. Queued and
// downloading files only say where they stand. A downloaded file whose local copy is missing
// (lens.ruva was never fetched here) is put back to not downloaded with size 0, and nothing is
// opened.
TEST_F(OnlineDialogTest, FileActionsFollowTheStateAndNeedAConnection) {
  StartServer();
  TFileClient& client = Connected();
  CFileClientXDlg& dlg = Open();
  ChooseCourse(L"Optics");
  TFileItem& lens = *client.root.FindFile(L"\\Optics\\lens.ruva");
  const auto act = [&] {
    PostMessage(dlg.GetSafeHwnd(), WM_FILELIST_ROW_BUTTON, 0, 1);
    PumpPostedMessages();
    return Messages();
  };
  lens.state = kFileQueued;
  EXPECT_EQ(act(), (std::vector<std::wstring>{L"It has joined download queue, waiting to download."}));
  lens.state = kFileDownloading;
  EXPECT_EQ(act(), (std::vector<std::wstring>{L"downloading"}));
  // A copy that vanished is said so, and its file is to be downloaded again.
  lens.state = kFileDownloaded;
  lens.localSize = 5;
  EXPECT_EQ(act(), (std::vector<std::wstring>{L"File is deleted, the need to re-download."}));
  EXPECT_EQ(lens.state, kFileNotDownloaded);
  EXPECT_EQ(lens.localSize, 0);
  EXPECT_TRUE(host.opened.empty());

  server.Stop();
  // With the server gone, the same button only asks for a connection and leaves the state as it
  // was.
  ASSERT_TRUE(Pump([&] { return client.connected == 0; }, 20000));
  EXPECT_EQ(act(), (std::vector<std::wstring>{L"You need to connect to the server."}));
  EXPECT_EQ(lens.state, kFileNotDownloaded);
}

// lens.ruva is downloaded first, so its row button opens a copy. Each of three fresh dialogs
// copies the file into userfiles with the user's name appended, numbered (1) and (2) when the
// plain name is taken. Each dialog ends with IDOK, and the host is asked to open each copy.
TEST_F(OnlineDialogTest, OpeningACopyThreeTimesAsAnnNumbersTheCopiesAndEndsTheDialog) {
  StartServer();
  TFileClient& client = Connected();
  ASSERT_TRUE(client.SendAddDownload(L"\\Optics\\lens.ruva"));
  ASSERT_TRUE(Pump([&] { return client.root.FindFile(L"\\Optics\\lens.ruva")->state == kFileDownloaded; }));
  const std::string copies = home + "/userfiles/";
  for (const char* expected : {"lens_ann.ruva", "lens_ann(1).ruva", "lens_ann(2).ruva"}) {
    CFileClientXDlg& dlg = Open();
    ChooseCourse(L"Optics");
    PostMessage(dlg.GetSafeHwnd(), WM_FILELIST_ROW_BUTTON, FileRow(L"lens.ruva"), 1);
    PumpPostedMessages();
    EXPECT_EQ(dlg.Result(), IDOK);
    EXPECT_EQ(dlg.OpenedCopy(), copies + expected);
    EXPECT_EQ(Read(copies + expected), "lens!");
    ASSERT_FALSE(host.opened.empty());
    EXPECT_EQ(host.opened.back(), Utf8ToWide(copies + expected));
  }
  EXPECT_EQ(host.opened.size(), 3u);
}

// The file exists both on the server and locally, so its row starts out downloaded and the button
// goes straight to copying, which needs a user name.
TEST_F(OnlineDialogTest, AUserWithoutANameIsAskedForOneBeforeACopyAndNoOneIsCopiedWithout) {
  MakeFile(store + "/Optics/a.ruva", "a");
  StartServer();
  // A copy already here counts as downloaded.
  ASSERT_TRUE(MakeFolders(Local("Optics")));
  MakeFile(Local("Optics/a.ruva"), "a");
  Connected();
  host.name.clear();
  CFileClientXDlg& dlg = Open();
  ChooseCourse(L"Optics");
  const int row = FileRow(L"a.ruva");
  ASSERT_EQ(dlg.Files()->Entry(row)->state, kFileDownloaded);
  const auto act = [&] {
    PostMessage(dlg.GetSafeHwnd(), WM_FILELIST_ROW_BUTTON, row, 1);
    PumpPostedMessages();
    return Messages();
  };
  // IDNO to the question leaves the host's user dialog unopened (edits stays 0).
  dialoghook::Answer(IDNO);
  EXPECT_EQ(act(), (std::vector<std::wstring>{L"You must set the user name, whether set?"}));
  EXPECT_EQ(host.edits, 0);
  dialoghook::Answer(IDYES);  // and the user dialog is cancelled
  act();
  EXPECT_EQ(host.edits, 1);
  EXPECT_TRUE(host.opened.empty());
  // A name with a separator is made safe before it names a file.
  host.edited = L"../b:o";
  dialoghook::Answer(IDYES);
  act();
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], Utf8ToWide(home + "/userfiles/a_.._b_o.ruva"));
}

// The limit is 10485760 bytes, 10 × 1024 × 1024. Sparse files give the sizes without writing the
// data. Only the file one byte over asks first: IDNO copies nothing, and IDYES copies it at full
// size.
TEST_F(OnlineDialogTest, AFileAboveTenMebibytesAsksFirstAndOneOfExactlyTenDoesNot) {
  constexpr std::int64_t kTen = 10485760;
  MakeSparseFile(store + "/Optics/ten.ruva", kTen);
  MakeSparseFile(store + "/Optics/more.ruva", kTen + 1);
  StartServer();
  ASSERT_TRUE(MakeFolders(Local("Optics")));
  MakeSparseFile(Local("Optics/ten.ruva"), kTen);
  MakeSparseFile(Local("Optics/more.ruva"), kTen + 1);
  Connected();
  const auto open = [&](const std::wstring& name) {
    CFileClientXDlg& dlg = Open();
    ChooseCourse(L"Optics");
    PostMessage(dlg.GetSafeHwnd(), WM_FILELIST_ROW_BUTTON, FileRow(name), 1);
    PumpPostedMessages();
    return Messages();
  };
  EXPECT_TRUE(open(L"ten.ruva").empty());
  EXPECT_EQ(host.opened.size(), 1u);
  dialoghook::Answer(IDNO);
  EXPECT_EQ(open(L"more.ruva"), (std::vector<std::wstring>{L"Large file takes a long time, continue?"}));
  EXPECT_EQ(host.opened.size(), 1u);
  EXPECT_FALSE(Exists(home + "/userfiles/more_ann.ruva"));
  dialoghook::Answer(IDYES);
  open(L"more.ruva");
  ASSERT_EQ(host.opened.size(), 2u);
  EXPECT_EQ(std::filesystem::file_size(home + "/userfiles/more_ann.ruva"), static_cast<std::uintmax_t>(kTen + 1));
}

// addServer answers the server dialog through the modal hook, after checking its default port and
// name text. Added servers take the next free ids, and the chosen server stays 0.
TEST_F(OnlineDialogTest, ServersAreAddedViewedAndRemovedAndARemovedOneLeavesAGapTheNextFills) {
  StartServer();
  TFileClient& lab = Connected();
  CFileClientXDlg& dlg = Open();
  CMenuTaskPanel& panel = *dlg.Servers();
  const auto addServer = [&](const std::wstring& address, const std::wstring& port) {
    dialoghook::OnNextModal([=](Handle h) {
      EXPECT_EQ(GetDlgItemText(h, CFileServerXDlg::IDC_PORT), L"5100");
      EXPECT_EQ(GetDlgItemText(h, CFileServerXDlg::IDC_NAME), L"by acquiring,,,");
      SetDlgItemText(h, CFileServerXDlg::IDC_ADDRESS, address);
      SetDlgItemText(h, CFileServerXDlg::IDC_PORT, port);
      SetDlgItemText(h, CFileServerXDlg::IDC_COMMENT, L"room 2");
      ClickDlgButton(h, IDOK);
    });
    ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_ADD_SERVER);
  };
  // The spaces around the address are dropped before the address is stored, as ServerOf(1) shows.
  addServer(L" 127.0.0.2 ", L"6000");
  addServer(L"127.0.0.3", L"6000");
  EXPECT_EQ(panel.GetItemIds(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Manager().ServerOf(1).ipaddr, L"127.0.0.2");
  EXPECT_EQ(Manager().ServerOf(1).comment, L"room 2");
  EXPECT_EQ(panel.GetItemCaption(1), L"(127.0.0.2)");
  EXPECT_EQ(dlg.SelectedClientIndex(), 0);

  // The same address and port again is refused, and the dialog stays for a change.
  dialoghook::OnNextModal([&](Handle h) {
    SetDlgItemText(h, CFileServerXDlg::IDC_ADDRESS, L"127.0.0.3");
    SetDlgItemText(h, CFileServerXDlg::IDC_PORT, L"6000");
    ClickDlgButton(h, IDOK);
    EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"With server address and port already exists."}));
    EXPECT_TRUE(IsWindowVisible(h));
  });
  ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_ADD_SERVER);
  EXPECT_EQ(Manager().SlotCount(), 3u);

  // The chosen server's property: as it reported itself, one button.
  dialoghook::OnNextModal([&](Handle h) {
    EXPECT_EQ(GetWindowText(h), L"Server Property");
    EXPECT_EQ(GetDlgItemText(h, CFileServerXDlg::IDC_NAME), L"Physics lab");
    EXPECT_EQ(GetDlgItemText(h, CFileServerXDlg::IDC_LABEL), L"T1");
    EXPECT_EQ(GetDlgItemText(h, CFileServerXDlg::IDC_PORT), std::to_wstring(port));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, IDOK)));
    EXPECT_EQ(GetDlgItemText(h, IDCANCEL), L"&OK");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, CFileServerXDlg::IDC_ADDRESS)));
  });
  SendMessage(dlg.GetSafeHwnd(), WM_COMMAND, MakeWParam(ID_ONLINE_SERVER_PROPERTY, 0), 0);

  // Removing asks with the caption; the gap it leaves is the next server's.
  panel.ClickItem(1);
  dialoghook::Answer(IDNO);
  ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_REMOVE_SERVER);
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Sure you want to delete the server \"(127.0.0.2)\"?"}));
  EXPECT_EQ(Manager().SlotCount(), 3u);
  // IDYES removes the server with id 1. The next server added takes that emptied slot rather than
  // a fourth, and the lab stays connected throughout.
  dialoghook::Answer(IDYES);
  ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_REMOVE_SERVER);
  EXPECT_EQ(panel.GetItemIds(), (std::vector<int>{0, 2}));
  EXPECT_EQ(Manager().GetClient(1), nullptr);
  EXPECT_EQ(dlg.SelectedClientIndex(), 0);
  addServer(L"127.0.0.4", L"6001");
  EXPECT_EQ(Manager().ServerOf(1).ipaddr, L"127.0.0.4");
  EXPECT_EQ(panel.GetItemIds(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(lab.connected, 1);
}

// The servers are added straight through the manager until the limit is reached. An add through
// the dialog is then refused with a message box, and the slot count stays at the limit.
TEST_F(OnlineDialogTest, AnEleventhServerIsRefusedAloud) {
  CFileClientXDlg& dlg = Open();
  for (int i = 0; i < kMaxUserServers; ++i) {
    TServer entry;
    entry.ipaddr = L"127.0.0.9";
    entry.port = 6000 + i;
    Manager().AddClient(entry);
  }
  EXPECT_EQ(dlg.Servers()->GetItemCount(), kMaxUserServers);
  dialoghook::OnNextModal([](Handle h) {
    SetDlgItemText(h, CFileServerXDlg::IDC_ADDRESS, L"127.0.0.9");
    SetDlgItemText(h, CFileServerXDlg::IDC_PORT, L"7000");
    ClickDlgButton(h, IDOK);
  });
  ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_ADD_SERVER);
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"No more servers can be added: the list already holds ten."}));
  EXPECT_EQ(Manager().SlotCount(), static_cast<std::size_t>(kMaxUserServers));
}

// A teacher's new course name is trimmed of its spaces and created on the server. Deleting an
// empty course asks first; deleting Mechanics, which holds kept.ruva, is refused by the server,
// and the course stays.
TEST_F(OnlineDialogTest, ATeacherAddsAndDeletesCoursesAndTheServersRefusalIsShown) {
  MakeFile(store + "/Mechanics/kept.ruva", "kept");
  StartServer();
  TFileClient& client = Connected();
  host.role = IOnlineFilesHost::Teacher;
  CFileClientXDlg& dlg = Open();
  dialoghook::OnNextModal([](Handle h) {
    SetDlgItemText(h, CFilePathXDlg::IDC_NAME, L"  Waves ");
    ClickDlgButton(h, IDOK);
  });
  ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_ADD_COURSE);
  EXPECT_TRUE(Pump([&] { return dlg.Courses()->FindString(-1, L"Waves") >= 0; }));
  EXPECT_TRUE(Exists(store + "/Waves"));
  // The local folder is not created when a course is added.
  EXPECT_FALSE(Exists(Local("Waves")));  // the probe leaves no folder

  ChooseCourse(L"Waves");
  dialoghook::Answer(IDYES);
  ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_DELETE_COURSE);
  EXPECT_EQ(Messages(),
            (std::vector<std::wstring>{
                L"You sure you want to delete course \"Waves\" and the experimental file in this course?"}));
  EXPECT_TRUE(Pump([&] { return dlg.Courses()->FindString(-1, L"Waves") < 0; }));
  EXPECT_FALSE(Exists(store + "/Waves"));

  // The server refuses a course with files in it, and the dialog says why.
  ChooseCourse(L"Mechanics");
  dialoghook::Answer(IDYES);
  ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_DELETE_COURSE);
  // Drains the confirmation question, so that the box pumped for next is the server's refusal.
  Messages();
  EXPECT_TRUE(Pump([&] { return !dialoghook::Shown().empty(); }));
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Non-empty directory can not be deleted."}));
  EXPECT_NE(client.root.FindNode(L"\\Mechanics"), nullptr);
}

// Only a server where nothing listens is known, so adding a course and uploading are both refused
// before any dialog opens.
TEST_F(OnlineDialogTest, CourseActionsWaitForAConnectionAndTheServersLabel) {
  TServer silent = Lab();
  silent.port = FreePortBase();
  Manager().AddClient(silent);
  host.role = IOnlineFilesHost::Teacher;
  CFileClientXDlg& dlg = Open();
  ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_ADD_COURSE);
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"To be connected to the server to add courses."}));
  ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_UPLOAD);
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"To be connected to the server, to upload files."}));
}

// The checks run in order: first a stored file must exist (no path, then a path to a missing
// file), then a course must be chosen, and then the course must not already hold a file by that
// name. Each refusal leaves the server's copy untouched and opens no upload dialog.
TEST_F(OnlineDialogTest, AnUploadIsCheckedForAFileACourseAndANameTheCourseDoesNotHold) {
  StartServer();
  Connected();
  CFileClientXDlg& dlg = Open();
  const auto upload = [&] {
    ClickDlgButton(dlg.GetSafeHwnd(), CFileClientXDlg::IDC_UPLOAD);
    return Messages();
  };
  EXPECT_EQ(upload(), (std::vector<std::wstring>{L"Need to store test files before uploading."}));
  host.path = Utf8ToWide(base + "/gone.ruva");
  EXPECT_EQ(upload(), (std::vector<std::wstring>{L"Need to store test files before uploading."}));
  MakeFile(base + "/lens.ruva", "mine");
  host.path = Utf8ToWide(base + "/lens.ruva");
  host.title = L"lens.ruva";
  dlg.Courses()->SetCurSel(-1);
  EXPECT_EQ(upload(), (std::vector<std::wstring>{L"No directory."}));
  ChooseCourse(L"Optics");
  EXPECT_EQ(upload(), (std::vector<std::wstring>{L"File name already exists in the current directory: lens.ruva, "
                                                 L"please save it as another file name."}));
  EXPECT_EQ(Read(store + "/Optics/lens.ruva"), "lens!");
  EXPECT_EQ(dialoghook::Shown().size(), 0u);  // no upload dialog
}

TEST_F(OnlineDialogTest, ServerErrorsAreShownWithTheirTextsAndAnUnknownCodeWithNone) {
  // Error codes mapped to their texts; 7 and 13 map to empty text.
  const std::pair<int, std::wstring> codes[] = {{1, L"Path does not exist."},
                                                {6, L"Operation cancelled."},
                                                {7, L""},
                                                {8, L"This directory does not exist on the server."},
                                                {12, L"This file is in use and can not be deleted."},
                                                {13, L""}};
  for (const auto& [code, text] : codes) EXPECT_EQ(ServerErrorText(code), text) << code;
  TServer silent = Lab();
  silent.port = FreePortBase();
  Manager().AddClient(silent);
  CFileClientXDlg& dlg = Open();
  // The message's first parameter picks the server and the second the error code. Code 9 shows its
  // text and code 7 shows an empty box, both for server 0.
  PostMessage(dlg.GetSafeHwnd(), WM_FILECLIENT_ERROR, 0, 9);
  PostMessage(dlg.GetSafeHwnd(), WM_FILECLIENT_ERROR, 0, 7);
  PostMessage(dlg.GetSafeHwnd(), WM_FILECLIENT_ERROR, 4, 9);  // no such server: nothing
  PumpPostedMessages();
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Non-empty directory can not be deleted.", L""}));
}

}  // namespace
