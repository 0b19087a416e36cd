#pragma once
// The online resources' three lists: the server panel, the course list and the file list. The
// panel and the course list offer their menus where a right click lands, with the dialog taking
// the commands; the file list draws a button on every row, labelled by the file's state (Open,
// Waiting, a percentage, Download), whose click posts the row's action to the dialog and whose
// drop-down part opens the row's menu.
//
// Rows hold no course or file of the tree: a course row is its course's name, a file row keeps
// its file's path and finds the entry in the tree whenever it draws or acts, so a tree that
// changed under a row never leaves it pointing at something freed. GUI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/list_box_ex.h"
#include "platform/ui/task_panel.h"

struct TFileItem;

// Posted to the dialog: wParam the row, lParam 1.
constexpr unsigned WM_FILELIST_ROW_BUTTON = platform::WM_USER + 0x1C8;
// Posted to the dialog: wParam the selected row, lParam the command.
constexpr unsigned WM_FILELIST_MENU_COMMAND = platform::WM_USER + 0x7C;

// The commands of the lists' menus (menus 181 and 184).
enum : unsigned {
  ID_ONLINE_OPEN_FOLDER = 32885,
  ID_ONLINE_DELETE_FILE = 32886,
  ID_ONLINE_OPEN_COPY = 32887,
  ID_ONLINE_DOWNLOAD = 32888,
  ID_ONLINE_ADD_SERVER = 32894,
  ID_ONLINE_REMOVE_SERVER = 32895,
  ID_ONLINE_SERVER_PROPERTY = 32896,
  ID_ONLINE_ADD_COURSE = 32897,
  ID_ONLINE_DELETE_COURSE = 32898,
  ID_ONLINE_DOWNLOAD_ALL = 32899,
};

// The servers. A right click on an item selects it (as a person's choice) when it can be chosen
// and offers Property, Add and Delete for that item, greyed or not; anywhere else only Add.
class CMenuTaskPanel : public platform::TaskPanelControl {
 public:
  CMenuTaskPanel(platform::UiWindow* parent, int id);
  void OnContextMenu(platform::Point screen);
  // The item whose menu is open: its commands act on it, not on the chosen one, since a greyed
  // item under the pointer is never chosen. -1 while no menu is open for an item.
  int ItemOfMenu() const { return menuItem_; }

 protected:
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  int menuItem_ = -1;
};

// The courses of the chosen server, a row each. A right click on a row selects it (the dialog
// hears LBN_SELCHANGE) and offers Add and Delete; anywhere else only Add.
class CPathListBox : public platform::ListBoxEx {
 public:
  CPathListBox(platform::UiWindow* parent, int id);
  static std::unique_ptr<platform::Control> Make(platform::UiWindow* parent, const platform::ControlTemplate& t);
  void OnContextMenu(platform::Point screen);

 protected:
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;
};

class CFileListBox : public platform::ListBoxEx {
 public:
  enum : int { kImageNotDownloaded = 0, kImageDownloaded = 1 };
  enum : int { kHitNone = 0, kHitButton = 1, kHitDropDown = 2 };
  struct Hit {
    int part = kHitNone;
    int row = -1;  // -1: no row there
  };

  CFileListBox(platform::UiWindow* parent, int id);
  static std::unique_ptr<platform::Control> Make(platform::UiWindow* parent, const platform::ControlTemplate& t);

  // Where rows find their files (by path in the tree), and whether the user is a teacher.
  void SetEntryLookup(std::function<TFileItem*(const std::wstring& path)> lookup) { lookup_ = std::move(lookup); }
  void SetTeacherQuery(std::function<bool()> teacher) { teacher_ = std::move(teacher); }

  void ClearRows();
  // A row at the end: its two lines, its file's path, and the entry as it is now, kept only to
  // compare with what a download notice names.
  int AddFileRow(const std::wstring& text, const std::wstring& path, const TFileItem* entry,
                 const platform::FontDesc& font);
  std::wstring RowPath(int row) const;
  // The row's file in the tree now; null for no row or a file the tree no longer lists.
  TFileItem* Entry(int row) const;
  // The row whose entry was `entry` when it was added; -1 for none.
  int FindRow(const TFileItem* entry) const;

  // The button's label by the file's state, and the row's image.
  std::wstring ButtonLabel(int row) const;
  // The row's button and its parts in client coordinates (below the border): the button is 80
  // to 12 pixels from the row's right edge and 24 high around its middle, the drop-down part its
  // last 20 pixels; a label wider than the usual 48 pixels widens it to the left. Empty for a row
  // without a file.
  platform::Rect ButtonRect(int row) const;
  platform::Rect DropDownRect(int row) const;
  Hit HitTestButton(platform::Point point) const;

  void OnContextMenu(platform::Point screen);
  // The row's menu at a client point: menu 181, popup 1 for a downloaded file (Open, Open
  // Containing Folder, Delete), else popup 0 (Download, greyed unless not downloaded; Delete);
  // Delete greyed unless the user is a teacher. Nothing for a row without a file.
  void ShowRowMenu(int row, platform::Point point);

 protected:
  int ImageOf(int index) const override;
  void DrawItem(platform::DC& dc, const DrawItemInfo& item) override;
  void OnLButtonUp(platform::Point point) override;
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    std::wstring path;
    const TFileItem* added = nullptr;
  };
  int LabelWidth() const;
  platform::Rect ButtonIn(const platform::Rect& row) const;

  std::vector<Row> rows_;
  std::function<TFileItem*(const std::wstring&)> lookup_;
  std::function<bool()> teacher_;
};

// The percentage of a file that is here; 0 for a file of no size, at most 100.
int DownloadPercent(std::int64_t localSize, std::int64_t size);
