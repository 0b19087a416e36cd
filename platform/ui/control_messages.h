#pragma once
// Control messages, notification codes and control styles, with their usual numbers, defined once.
//
// Text travels as `const wchar_t*` in lParam (WM_SETTEXT, CB_ADDSTRING, ...) and comes back into
// a caller's buffer of wParam characters (WM_GETTEXT, CB_GETLBTEXT: the buffer must hold the
// text's length plus one).
#include <cstdint>

#include "platform/core/messages.h"

namespace platform {

enum : unsigned {
  // buttons
  BM_GETCHECK = 0x00F0,
  BM_SETCHECK = 0x00F1,
  BM_CLICK = 0x00F5,
  // edits
  EM_GETSEL = 0x00B0,  // wParam, lParam: unsigned* (start, end), either may be 0
  EM_SETSEL = 0x00B1,
  EM_SCROLLCARET = 0x00B7,
  EM_REPLACESEL = 0x00C2,
  EM_LIMITTEXT = 0x00C5,
  EM_SETREADONLY = 0x00CF,
  // scroll bars
  SBM_SETPOS = 0x00E0,
  SBM_GETPOS = 0x00E1,
  SBM_SETRANGE = 0x00E2,
  SBM_GETRANGE = 0x00E3,
  // combo boxes
  CB_ADDSTRING = 0x0143,
  CB_DELETESTRING = 0x0144,
  CB_GETCOUNT = 0x0146,
  CB_GETCURSEL = 0x0147,
  CB_GETLBTEXT = 0x0148,
  CB_GETLBTEXTLEN = 0x0149,
  CB_INSERTSTRING = 0x014A,
  CB_RESETCONTENT = 0x014B,
  CB_FINDSTRING = 0x014C,
  CB_SELECTSTRING = 0x014D,
  CB_SETCURSEL = 0x014E,
  CB_SHOWDROPDOWN = 0x014F,
  CB_GETITEMDATA = 0x0150,
  CB_SETITEMDATA = 0x0151,
  CB_SETITEMHEIGHT = 0x0153,
  CB_GETITEMHEIGHT = 0x0154,
  CB_GETDROPPEDSTATE = 0x0157,
  CB_FINDSTRINGEXACT = 0x0158,
  // list boxes
  LB_ADDSTRING = 0x0180,
  LB_INSERTSTRING = 0x0181,
  LB_DELETESTRING = 0x0182,
  LB_RESETCONTENT = 0x0184,
  LB_SETCURSEL = 0x0186,
  LB_GETCURSEL = 0x0188,
  LB_GETTEXT = 0x0189,
  LB_GETTEXTLEN = 0x018A,
  LB_GETCOUNT = 0x018B,
  LB_GETTOPINDEX = 0x018E,
  LB_FINDSTRING = 0x018F,
  LB_SETTOPINDEX = 0x0197,
  LB_GETITEMDATA = 0x0199,
  LB_SETITEMDATA = 0x019A,
  LB_SETITEMHEIGHT = 0x01A0,
  LB_GETITEMHEIGHT = 0x01A1,
  // sliders (track bars) and progress bars
  TBM_GETPOS = WM_USER,
  TBM_GETRANGEMIN = WM_USER + 1,
  TBM_GETRANGEMAX = WM_USER + 2,
  TBM_SETPOS = WM_USER + 5,
  TBM_SETRANGE = WM_USER + 6,
  PBM_SETRANGE = WM_USER + 1,
  PBM_SETPOS = WM_USER + 2,
  PBM_DELTAPOS = WM_USER + 3,
  PBM_SETSTEP = WM_USER + 4,
  PBM_STEPIT = WM_USER + 5,
  PBM_GETPOS = WM_USER + 8,
  // IPv4 address controls; an address is an unsigned 32-bit value, first field in the high byte
  IPM_CLEARADDRESS = WM_USER + 100,
  IPM_SETADDRESS = WM_USER + 101,  // lParam: the address
  IPM_GETADDRESS = WM_USER + 102,  // lParam: std::uint32_t*; answers the count of fields filled
  IPM_ISBLANK = WM_USER + 105,
};

// Answers of the list messages.
constexpr LResult CB_ERR = -1;
constexpr LResult LB_ERR = -1;

// Window and button styles, as a program's own controls read them.
enum : unsigned {
  WS_CHILD = 0x40000000u,
  WS_VISIBLE = 0x10000000u,
  BS_PUSHBUTTON = 0x0,
  BS_DEFPUSHBUTTON = 0x1,
  BS_CHECKBOX = 0x2,
  BS_AUTOCHECKBOX = 0x3,
  BS_RADIOBUTTON = 0x4,
  BS_AUTO3STATE = 0x6,
  BS_AUTORADIOBUTTON = 0x9,
  BS_OWNERDRAW = 0xB,
};

// Check states.
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };

// Notification codes in the high word of WM_COMMAND's wParam.
enum : unsigned {
  BN_CLICKED = 0,
  STN_CLICKED = 0,
  BN_DOUBLECLICKED = 5,
  CBN_SELCHANGE = 1,
  CBN_DBLCLK = 2,
  CBN_SETFOCUS = 3,
  CBN_KILLFOCUS = 4,
  CBN_EDITCHANGE = 5,
  CBN_DROPDOWN = 7,
  CBN_CLOSEUP = 8,
  CBN_SELENDOK = 9,
  CBN_SELENDCANCEL = 10,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
  LBN_SETFOCUS = 4,
  LBN_KILLFOCUS = 5,
  EN_SETFOCUS = 0x0100,
  EN_KILLFOCUS = 0x0200,
  EN_CHANGE = 0x0300,
  EN_MAXTEXT = 0x0501,
};

// Notification codes of WM_NOTIFY (negative, as usual).
enum : int {
  NM_CLICK = -2,
  NM_DBLCLK = -3,
  NM_RETURN = -4,
  NM_RCLICK = -5,
  NM_SETFOCUS = -7,
  NM_KILLFOCUS = -8,
  LVN_ITEMCHANGED = -101,
  TVN_SELCHANGED = -451,
  TVN_ITEMEXPANDED = -455,
  TCN_SELCHANGE = -551,
};

// Scroll codes in the low word of WM_HSCROLL/WM_VSCROLL's wParam; the high word carries the
// position for the thumb codes, lParam the scroll bar's handle.
enum : unsigned {
  SB_LINEUP = 0,
  SB_LINELEFT = 0,
  SB_LINEDOWN = 1,
  SB_LINERIGHT = 1,
  SB_PAGEUP = 2,
  SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3,
  SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};

// ShowWindow commands.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_SHOWNA = 8 };

// What WM_NOTIFY's lParam points at.
struct NotifyHeader {
  Handle hwndFrom = 0;
  std::uintptr_t idFrom = 0;
  int code = 0;
};

// Tree items are numbers, 0 for none; they stay unique in their tree.
using TreeItem = std::uintptr_t;
constexpr TreeItem TVI_ROOT = ~TreeItem(0);
constexpr TreeItem TVI_LAST = ~TreeItem(0) - 1;
constexpr TreeItem TVI_FIRST = ~TreeItem(0) - 2;

struct TreeNotify : NotifyHeader {
  TreeItem itemOld = 0;
  TreeItem itemNew = 0;
};

struct ListViewNotify : NotifyHeader {
  int item = -1;
  int subItem = 0;
  bool selected = false;
};

}  // namespace platform
