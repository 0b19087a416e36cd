// Chart templates: a first line "quenvar-chart 1", then sections of "key = value" lines, "#"
// starting a comment line. Everything is checked before anything is applied, so a damaged
// template leaves the chart as it was.
#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>

#include "platform/controls/chart_control.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"

namespace platform {
namespace {

// Files longer than this are turned away by ReadFileWithin with "template too large", before any
// line is parsed.
constexpr size_t kMaxTemplateBytes = 64 * 1024;
// Highest index a "[curve L N]" section may give; curves must be numbered 1, 2, 3 … with no gaps,
// so each layer can gain at most 64 curves from a template.
constexpr int kMaxTemplateCurves = 64;

// Strips spaces, tabs and carriage returns from both ends, so lines of a file with CRLF endings
// compare equal to their text; an all-blank line becomes empty, which Load skips.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The whole string must be a decimal integer within lo..hi. from_chars takes a leading minus but
// no plus sign or space, so "+5" and " 5" fail, as do an empty string and values too large for
// int; "65" against 0..64 fails the range test.
bool ParseInt(const std::string& s, int lo, int hi, int* out) {
  int v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Same whole-string rule as ParseInt; the isfinite test rejects "inf" and "nan", which from_chars
// would otherwise accept, and a value such as "1e400" fails because from_chars reports it out of
// range.
bool ParseDouble(const std::string& s, double* out) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Only these six lowercase spellings count, so "Yes" or "on" is a bad value; the comma expressions
// store the result and then return true.
bool ParseBool(const std::string& s, bool* out) {
  if (s == "yes" || s == "true" || s == "1") return *out = true, true;
  if (s == "no" || s == "false" || s == "0") return *out = false, true;
  return false;
}

// "#RRGGBB" as written by people; 0x00BBGGRR inside.
bool ParseColour(const std::string& s, ColorRef* out) {
  // Exactly seven characters: '#' and six hex digits, either case. For "#FF8000", v is 0xFF8000: v
  // >> 16 gives red 0xFF, and the lower bytes of v >> 8 and v give green 0x80 and blue 0x00.
  if (s.size() != 7 || s[0] != '#') return false;
  unsigned v = 0;
  const auto r = std::from_chars(s.data() + 1, s.data() + 7, v, 16);
  if (r.ec != std::errc() || r.ptr != s.data() + 7) return false;
  *out = RGB(static_cast<int>(v >> 16), static_cast<int>(v >> 8), static_cast<int>(v));
  return true;
}

}  // namespace

// Load parses a template into a list of Steps, each of which writes one setting straight into the
// control's members; Reset and the steps run only after the whole file has passed.
struct ChartTemplate {
  using Step = std::function<void(ChartControl&)>;

  // Returns the parts of the chart a template can set to their defaults, so a template describes
  // the whole look rather than patching the current one.
  static void Reset(ChartControl& c) {
    for (auto& a : c.axes_) {
      // Each axis is rebuilt from scratch but keeps the control it belongs to.
      ChartControl* owner = a.owner_;
      a = ChartAxis(owner);
    }
    // A default plot area, used only as the source of default values; the fields are copied one by
    // one instead of assigning the whole object.
    ChartPlotArea fresh(&c);
    c.plotArea_.left_ = fresh.left_;
    c.plotArea_.top_ = fresh.top_;
    c.plotArea_.width_ = fresh.width_;
    c.plotArea_.height_ = fresh.height_;
    std::copy(std::begin(fresh.margins_), std::end(fresh.margins_), std::begin(c.plotArea_.margins_));
    c.plotArea_.background_ = fresh.background_;
    c.plotArea_.innerBackground_ = fresh.innerBackground_;
    // The marker line goes back to position 0, hidden, style 1; only its colour comes from the
    // fresh plot area.
    c.plotArea_.marker_.position_ = 0;
    c.plotArea_.marker_.visible_ = false;
    c.plotArea_.marker_.style_ = 1;
    c.plotArea_.marker_.colour_ = fresh.marker_.colour_;
    // Both layers go back to plot type 1, with layer 1 in data mode 1 and layer 2 in mode 2. Their
    // curve and style lists are emptied, so a template's curve sections append from index 1.
    for (int i = 0; i < 2; ++i) {
      ChartLayer& l = *c.layers_[i];
      l.plotType_ = 1;
      l.dataMode_ = i == 0 ? 1 : 2;
      l.curves_.clear();
      l.styles_.clear();
      l.defaultStyle_ = ChartCurve();
    }
    // White, whichever byte order is used.
    c.background_ = 0xFFFFFF;
    c.look_ = ChartControl::Look();
  }

  // Keys shared by a layer's default look and a curve of its collection.
  static bool CurveKey(const std::string& key, const std::string& value, std::function<ChartCurve&(ChartControl&)> get,
                       std::vector<Step>& steps) {
    // CurveKey returns false for an unknown key or a value out of range, and the caller reports
    // it. `get` finds the target curve only when the step runs, because a [curve] section's curve
    // does not exist until its own earlier step has appended it. "colour" sets both the line and
    // the marker colour.
    int n = 0;
    ColorRef colour = 0;
    if (key == "line-style" && ParseInt(value, 1, 5, &n))
      steps.push_back([get, n](ChartControl& c) { get(c).lineStyle_ = n; });
    else if (key == "line-width" && ParseInt(value, 0, 64, &n))
      steps.push_back([get, n](ChartControl& c) { get(c).lineWidth_ = n; });
    else if (key == "marker-style" && ParseInt(value, 1, 16, &n))
      steps.push_back([get, n](ChartControl& c) { get(c).markerStyle_ = n; });
    else if (key == "marker-size" && ParseInt(value, 0, 64, &n))
      steps.push_back([get, n](ChartControl& c) { get(c).markerSize_ = n; });
    else if (key == "line-colour" && ParseColour(value, &colour))
      steps.push_back([get, colour](ChartControl& c) { get(c).lineColour_ = colour; });
    else if (key == "marker-colour" && ParseColour(value, &colour))
      steps.push_back([get, colour](ChartControl& c) { get(c).markerColour_ = colour; });
    else if (key == "colour" && ParseColour(value, &colour))
      steps.push_back([get, colour](ChartControl& c) {
        get(c).lineColour_ = colour;
        get(c).markerColour_ = colour;
      });
    else
      return false;
    return true;
  }

  static bool Load(ChartControl& chart, const std::string& path, std::string* error) {
    std::string text;
    // Only a successful read reaches the parsing below; the two failures set `error` and return
    // false at once.
    switch (ReadFileWithin(path, kMaxTemplateBytes, text)) {
      case FileRead::kRead:
        break;
      case FileRead::kCannotRead:
        return *error = "cannot read " + path, false;
      case FileRead::kTooLarge:
        return *error = "template too large: " + path, false;
    }

    std::vector<Step> steps;
    std::istringstream in(text);
    std::string raw, section;
    // lineNo counts every line, blank and comment lines included, so error positions match the
    // file. A section header resets layer and axis.
    int lineNo = 0, layer = 0, axis = -1;
    // The number of curves seen so far for each layer, used to demand consecutive curve indices.
    int curvesIn[2] = {0, 0};
    bool header = false;
    // fail builds "path:line: why" and returns false, so `return fail(...)` ends Load with the
    // chart untouched.
    auto fail = [&](const std::string& why) {
      *error = path + ":" + std::to_string(lineNo) + ": " + why;
      return false;
    };
    while (std::getline(in, raw)) {
      ++lineNo;
      const std::string line = Trim(raw);
      if (line.empty() || line[0] == '#') continue;
      if (!header) {
        // The first line that is neither blank nor a comment must be exactly the header, after
        // trimming.
        if (line != "quenvar-chart 1") return fail("not a chart template");
        header = true;
        continue;
      }
      // The text between the brackets is split on whitespace into a kind and at most three words.
      // A word more than the kind allows fills `a`, `b` or `extra`, and the checks below reject
      // it.
      if (line.front() == '[') {
        if (line.back() != ']') return fail("unclosed section");
        std::istringstream words(line.substr(1, line.size() - 2));
        std::string kind, a, b, extra;
        words >> kind >> a >> b >> extra;
        section = kind;
        layer = 0;
        axis = -1;
        if (kind == "chart" || kind == "plot") {
          if (!a.empty()) return fail("unexpected words in section");
        } else if (kind == "axis") {
          // The axis names map to indices x → 0, y → 1, y2 → 2.
          axis = a == "x" ? 0 : a == "y" ? 1 : a == "y2" ? 2 : -1;
          if (axis < 0 || !b.empty()) return fail("unknown axis");
        } else if (kind == "layer") {
          if (!ParseInt(a, 1, 2, &layer) || !b.empty()) return fail("unknown layer");
        } else if (kind == "curve") {
          int index = 0;
          // For example, "[curve 1 3]" means layer 1, curve 3.
          if (!ParseInt(a, 1, 2, &layer) || !ParseInt(b, 1, kMaxTemplateCurves, &index) || !extra.empty())
            return fail("bad curve section");
          // Curves are listed in order, so the collection needs no holes.
          if (index != curvesIn[layer - 1] + 1) return fail("curves out of order");
          // If layer 1 already has curves 1 and 2, "[curve 1 3]" is accepted and "[curve 1 5]"
          // fails.
          curvesIn[layer - 1] = index;
          // When it runs, this step appends a curve style for the layer, starting from the look
          // StyleOf gives for the next index. Later keys in the section then change that new
          // style.
          steps.push_back([layer](ChartControl& c) {
            ChartLayer& l = *c.layers_[layer - 1];
            auto curve = std::make_unique<ChartCurve>(l.StyleOf(l.CurveCount() + 1));
            curve->owner_ = &c;
            l.styles_.push_back(std::move(curve));
          });
        } else {
          return fail("unknown section");
        }
        continue;
      }
      // The split is at the first '=', so a value may itself contain '='. A key line before any
      // section header is an error.
      const auto eq = line.find('=');
      if (eq == std::string::npos || section.empty()) return fail("expected key = value");
      const std::string key = Trim(line.substr(0, eq));
      const std::string value = Trim(line.substr(eq + 1));
      int n = 0;
      double d = 0;
      bool on = false;
      ColorRef colour = 0;
      // Each section branch sets ok to true and clears it when no key matches; a matching key with
      // a bad value falls through to the clearing else.
      bool ok = false;
      if (section == "chart") {
        ok = true;
        if (key == "background" && ParseColour(value, &colour))
          steps.push_back([colour](ChartControl& c) { c.background_ = colour; });
        else if (key == "font" && !value.empty())
          steps.push_back([face = FromUtf8(value)](ChartControl& c) { c.look_.fontFace = face; });
        else if (key == "label-size" && ParseInt(value, 6, 48, &n))
          steps.push_back([n](ChartControl& c) { c.look_.labelPixels = n; });
        else if (key == "title-size" && ParseInt(value, 6, 48, &n))
          steps.push_back([n](ChartControl& c) { c.look_.titlePixels = n; });
        else if (key == "grid" && value == "none")
          steps.push_back([](ChartControl& c) { c.look_.showGrid = false; });
        else if (key == "grid" && ParseColour(value, &colour))
          steps.push_back([colour](ChartControl& c) { c.look_.grid = colour; });
        else if (key == "frame" && ParseColour(value, &colour))
          steps.push_back([colour](ChartControl& c) { c.look_.frame = colour; });
        else if (key == "text" && ParseColour(value, &colour))
          steps.push_back([colour](ChartControl& c) { c.look_.text = colour; });
        else
          ok = false;
      } else if (section == "plot") {
        ok = true;
        // Index order top, bottom, left, right, which is the order written into margins_.
        static const char* const kMargins[] = {"margin-top", "margin-bottom", "margin-left", "margin-right"};
        int margin = -1;
        for (int i = 0; i < 4; ++i)
          if (key == kMargins[i]) margin = i;
        if (margin >= 0 && ParseInt(value, 0, 4000, &n))
          steps.push_back([margin, n](ChartControl& c) { c.plotArea_.margins_[margin] = n; });
        else if (key == "left" && ParseInt(value, 0, 4000, &n))
          steps.push_back([n](ChartControl& c) { c.plotArea_.left_ = n; });
        else if (key == "top" && ParseInt(value, 0, 4000, &n))
          steps.push_back([n](ChartControl& c) { c.plotArea_.top_ = n; });
        else if (key == "width" && ParseInt(value, 0, 16000, &n))
          steps.push_back([n](ChartControl& c) { c.plotArea_.width_ = n; });
        else if (key == "height" && ParseInt(value, 0, 16000, &n))
          steps.push_back([n](ChartControl& c) { c.plotArea_.height_ = n; });
        else if (key == "background" && ParseColour(value, &colour))
          steps.push_back([colour](ChartControl& c) { c.plotArea_.background_ = colour; });
        else if (key == "inner-background" && ParseColour(value, &colour))
          steps.push_back([colour](ChartControl& c) { c.plotArea_.innerBackground_ = colour; });
        else if (key == "marker-colour" && ParseColour(value, &colour))
          steps.push_back([colour](ChartControl& c) { c.plotArea_.marker_.colour_ = colour; });
        else if (key == "marker-style" && ParseInt(value, 1, 2, &n))
          steps.push_back([n](ChartControl& c) { c.plotArea_.marker_.style_ = n; });
        else
          ok = false;
      } else if (section == "axis") {
        ok = true;
        // The axis index for this section, 0 to 2.
        const int a = axis;
        if (key == "min" && ParseDouble(value, &d))
          steps.push_back([a, d](ChartControl& c) { c.axes_[a].min_ = d; });
        else if (key == "max" && ParseDouble(value, &d))
          steps.push_back([a, d](ChartControl& c) { c.axes_[a].max_ = d; });
        else if (key == "visible" && ParseBool(value, &on))
          steps.push_back([a, on](ChartControl& c) { c.axes_[a].visible_ = on; });
        else if (key == "title")
          steps.push_back([a, t = FromUtf8(value)](ChartControl& c) { c.axes_[a].title_ = t; });
        else if (key == "font" && !value.empty())
          steps.push_back([a, t = FromUtf8(value)](ChartControl& c) { c.axes_[a].font_ = t; });
        else if (key == "ticks" && ParseInt(value, 0, 100, &n))
          steps.push_back([a, n](ChartControl& c) { c.axes_[a].tickMode_ = n; });
        else if (key == "tick-spacing" && ParseDouble(value, &d) && d >= 0)
          steps.push_back([a, d](ChartControl& c) { c.axes_[a].tickSpacing_ = d; });
        else if (key == "equal-scale" && ParseBool(value, &on))
          steps.push_back([a, on](ChartControl& c) { c.axes_[a].equalScale_ = on; });
        else if (key == "time" && ParseBool(value, &on))
          steps.push_back([a, on](ChartControl& c) { c.axes_[a].timeAxis_ = on; });
        else
          ok = false;
      } else if (section == "layer") {
        ok = true;
        const int l = layer - 1;
        if (key == "type" && ParseInt(value, 1, 12, &n))
          steps.push_back([l, n](ChartControl& c) { c.layers_[l]->plotType_ = n; });
        else if (key == "mode" && ParseInt(value, 1, 2, &n))
          steps.push_back([l, n](ChartControl& c) { c.layers_[l]->dataMode_ = n; });
        else
          ok = CurveKey(
              key, value, [l](ChartControl& c) -> ChartCurve& { return c.layers_[l]->defaultStyle_; }, steps);
      } else if (section == "curve") {
        // At run time styles_.back() is the curve appended by this section's own step: steps run
        // in file order, and the next curve's step comes only after this section's keys.
        const int l = layer - 1;
        ok = CurveKey(
            key, value, [l](ChartControl& c) -> ChartCurve& { return *c.layers_[l]->styles_.back(); }, steps);
      }
      // The message names the key but not which test failed.
      if (!ok) return fail("bad value or unknown key \"" + key + "\"");
    }
    // A file that is empty or holds only blank and comment lines fails here, with lineNo equal to
    // its line count.
    if (!header) return fail("empty template");

    // This is the only point where the chart is modified. Reset runs first, then the steps in file
    // order, so each curve exists before the steps that set its keys.
    Reset(chart);
    for (auto& step : steps) step(chart);
    return true;
  }
};

// Any earlier message is cleared first. On failure templateError_ holds the message and Changed is
// not called; Changed is called only once a template has been applied.
bool ChartControl::LoadTemplate(const std::string& path) {
  templateError_.clear();
  if (!ChartTemplate::Load(*this, path, &templateError_)) return false;
  Changed();
  return true;
}

}  // namespace platform
