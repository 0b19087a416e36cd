/*
 * Reads dialog templates. ParseDialogTemplate turns the line format into a DialogTemplate and
 * checks that exactly one dialog line comes before any control line. LoadDialogTemplate picks the
 * first file that opens among candidates for the current layout and language. The folder is a
 * file-level string set through SetDialogFolder before any load. TemplateText resolves a text
 * either by its string id or as its literal.
 */
#include "platform/ui/dialog_template.h"

#include <QFile>

#include <algorithm>
#include <map>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/display.h"
#include "platform/ui/resource_line.h"

namespace platform {
namespace {

std::string g_folder;

const std::map<std::string, ControlKind>& Kinds() {
  static const std::map<std::string, ControlKind> kinds = {
      {"static", ControlKind::Static},     {"edit", ControlKind::Edit},           {"button", ControlKind::Button},
      {"check", ControlKind::Check},       {"radio", ControlKind::Radio},         {"group", ControlKind::Group},
      {"combo", ControlKind::Combo},       {"list", ControlKind::List},           {"hscroll", ControlKind::HScroll},
      {"vscroll", ControlKind::VScroll},   {"slider", ControlKind::Slider},       {"tree", ControlKind::Tree},
      {"listview", ControlKind::ListView}, {"progress", ControlKind::Progress},   {"tab", ControlKind::Tab},
      {"frame", ControlKind::Frame},       {"ipaddress", ControlKind::IpAddress},
  };
  return kinds;
}

// Accepts only -100000 to 100000, so the narrowing to int cannot overflow.
bool ReadInt(const std::string& s, int* out) {
  long v = 0;
  if (!ReadResourceInt(s, -100000, 100000, &v)) return false;
  *out = static_cast<int>(v);
  return true;
}

bool HasFlag(const std::vector<std::string>& flags, const char* flag) {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

}  // namespace

bool ControlTemplate::Has(const char* flag) const {
  return HasFlag(flags, flag);
}
bool DialogTemplate::Has(const char* flag) const {
  return HasFlag(flags, flag);
}

const ControlTemplate* DialogTemplate::Find(int controlId) const {
  for (const auto& c : controls)
    if (c.id == controlId) return &c;
  return nullptr;
}

bool ParseDialogTemplate(const std::string& utf8, DialogTemplate* out, std::string* error) {
  DialogTemplate t;
  bool haveHeader = false;
  ResourceLines lines(utf8, error);
  while (lines.Next()) {
    const std::vector<std::string>& w = lines.Words();
    const std::vector<bool>& q = lines.Quoted();
    // The first word names the line, either dialog or a control kind; the words from the sixth
    // (dialog) or the eighth (control) on become flags.
    if (w[0] == "dialog") {
      if (haveHeader) return lines.Fail("second dialog line");
      if (w.size() < 5) return lines.Fail("dialog needs id, width, height and caption");
      // The dialog's width and height must be positive, while a control's may be zero.
      if (!ReadInt(w[1], &t.id) || !ReadInt(w[2], &t.width) || !ReadInt(w[3], &t.height) || t.width <= 0 ||
          t.height <= 0)
        return lines.Fail("bad dialog numbers");
      if (!ReadResourceText(w[4], q[4], true, &t.captionId, &t.caption)) return lines.Fail("bad caption");
      t.flags.assign(w.begin() + 5, w.end());
      haveHeader = true;
      continue;
    }
    if (!haveHeader) return lines.Fail("controls before the dialog line");
    auto kind = Kinds().find(w[0]);
    if (kind == Kinds().end()) return lines.Fail("unknown kind '" + w[0] + "'");
    if (w.size() < 7) return lines.Fail("a control needs id, x, y, width, height and text");
    ControlTemplate c;
    c.kind = kind->second;
    if (!ReadInt(w[1], &c.id) || !ReadInt(w[2], &c.x) || !ReadInt(w[3], &c.y) || !ReadInt(w[4], &c.width) ||
        !ReadInt(w[5], &c.height) || c.width < 0 || c.height < 0)
      return lines.Fail("bad control numbers");
    if (!ReadResourceText(w[6], q[6], true, &c.textId, &c.text)) return lines.Fail("bad text");
    c.flags.assign(w.begin() + 7, w.end());
    t.controls.push_back(std::move(c));
  }
  // Next also stops on a line it cannot read; that failure is reported here, before the
  // missing-header check.
  if (lines.Failed()) return false;
  if (!haveHeader) return lines.Fail("no dialog line");
  *out = std::move(t);
  return true;
}

void SetDialogFolder(const std::string& folder) {
  g_folder = folder;
}
std::string DialogFolder() {
  return g_folder;
}

std::optional<DialogTemplate> LoadDialogTemplate(int id, std::string* error) {
  const std::string base = g_folder + "/" + std::to_string(id);
  const std::string lang = LanguageCode(CurrentLanguage());
  // The candidates in order, for example id 120 with language en in the tablet layout:
  // 120.tablet.en.txt, 120.tablet.txt, 120.en.txt, 120.txt, then 120.en.txt, 120.vi.txt and
  // 120.zh.txt. A layout kept for one language therefore still serves the others.
  std::vector<std::string> names;
  if (TabletLayout()) {
    names.push_back(base + ".tablet." + lang + ".txt");
    names.push_back(base + ".tablet.txt");
  }
  names.push_back(base + "." + lang + ".txt");
  names.push_back(base + ".txt");
  for (const char* other : {"en", "vi", "zh"}) names.push_back(base + "." + other + ".txt");
  for (const auto& name : names) {
    QFile f(QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    DialogTemplate t;
    std::string why;
    // The first file that opens decides: a parse error there is returned and does not pass on to
    // the next candidate.
    if (!ParseDialogTemplate(f.readAll().toStdString(), &t, &why)) {
      if (error) *error = name + ": " + why;
      return std::nullopt;
    }
    return t;
  }
  if (error) *error = "no template " + std::to_string(id) + " in " + g_folder;
  return std::nullopt;
}

std::wstring TemplateText(unsigned textId, const std::wstring& literal) {
  // Id 0 means the literal.
  return textId ? LoadString(textId) : literal;
}

}  // namespace platform
