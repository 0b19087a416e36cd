#pragma once
// Dialog templates: the controls of a dialog with their ids, kinds, texts and rectangles in
// dialog units, read from `<folder>/<id>[.tablet][.<lang>].txt`.
//
// One line per item, words separated by blanks, '#' starts a comment line:
//   dialog <id> <width> <height> <caption> [flags]
//   <kind> <id> <x> <y> <width> <height> <text> [flags]
// A text is @<string id>, a "quoted literal" (\" and \\ escape) or - for none. The kinds and flags
// are listed below. A layout kept only for one language (a Chinese-only dialog) serves every
// language.
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class ControlKind {
  Static,   // text label; flags: center, right, nowrap, sunken, link (a hyperlink)
  Edit,     // flags: multiline, readonly, password, number, right, center, nohscroll
  Button,   // push button; flags: default
  Check,    // check box; flags: tristate, pushlike
  Radio,    // radio button; flags: group (starts a new group), pushlike
  Group,    // group box frame
  Combo,    // flags: droplist (the default), dropdown, sort
  List,     // list box; flags: sort, multiple
  HScroll,  // scroll bars
  VScroll,
  Slider,     // flags: vertical
  Tree,       // flags: checkboxes, lines
  ListView,   // report-style list; flags: checkboxes, noheader, single
  Progress,   // progress bar
  Tab,        // tab strip
  Frame,      // an empty area: a place holder for a child dialog or a drawn picture; flag: border
  IpAddress,  // four fields of an IPv4 address
};

struct ControlTemplate {
  ControlKind kind = ControlKind::Static;
  int id = 0;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  unsigned textId = 0;                      // 0: the literal below
  std::wstring text;
  std::vector<std::string> flags;  // hidden and disabled apply to every kind
  bool Has(const char* flag) const;
};

struct DialogTemplate {
  int id = 0;
  int width = 0, height = 0;  // dialog units
  unsigned captionId = 0;
  std::wstring caption;
  std::vector<std::string> flags;  // child: embedded in a parent window
  std::vector<ControlTemplate> controls;
  bool Has(const char* flag) const;
  const ControlTemplate* Find(int controlId) const;
};

// Parses one template; on failure returns false and names the line in `error`.
bool ParseDialogTemplate(const std::string& utf8, DialogTemplate* out, std::string* error = nullptr);

// Where templates are looked for; RunProgram sets ":/<program>/dialogs".
void SetDialogFolder(const std::string& folder);
std::string DialogFolder();

// The template of `id` for the current language and layout (tablet or not), or nothing.
std::optional<DialogTemplate> LoadDialogTemplate(int id, std::string* error = nullptr);

// The text a template item names: its string in the current language, or its literal.
std::wstring TemplateText(unsigned textId, const std::wstring& literal);

}  // namespace platform
