/*
 * Stands in for a pane's window. SetPane keeps a typed copy of the model, with the type chosen by
 * the kind given at construction. OnPaint fills the copy's background and writes the kind's name
 * above the names of the columns the pane shows. The same copy is what GetPane reports.
 */
#include "quenvar/panes/frame_pane.h"

#include "platform/core/string_table.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/table_pane.h"

using namespace platform;

namespace {

constexpr unsigned IDS_GRAPH = 8020;
constexpr unsigned IDS_METER = 8021;
constexpr unsigned IDS_TABLE = 8022;

// An unknown id gives an empty name, which the painter skips.
std::wstring ColumnName(ObjectId id) {
  const TVarColumn* column = FindVarColumn(id);
  return column ? column->VarObjectName : std::wstring();
}

template <class Copy, class Model>
std::unique_ptr<TPane> CopyOf(const TPane* model) {
  // Null when the model is not of the expected type. GetPane then reports no pane and the
  // background falls back to the window colour.
  const auto* typed = dynamic_cast<const Model*>(model);
  if (!typed) return nullptr;
  auto copy = std::make_unique<Copy>();
  copy->Assign(*typed, true);
  return copy;
}

}  // namespace

CFramePane::CFramePane(UiWindow* parent, int kind) : CPaneBase(parent), kind_(kind) {}

CFramePane::~CFramePane() = default;

void CFramePane::SetPane(const TPane* model, bool) {
  switch (kind_) {
    case OT_GRAPHPANE:
      copy_ = CopyOf<TGraphPaneX, TGraphPane>(model);
      break;
    case OT_TABLEPANE:
      copy_ = CopyOf<TTablePaneX, TTablePane>(model);
      break;
    default:
      // Any kind other than graph and table is treated as a meter.
      copy_ = CopyOf<TDialPaneX, TDialPane>(model);
      break;
  }
  Invalidate();
}

void CFramePane::OnPaint(DC& dc) {
  const Rect client = GetClientRect();
  dc.FillSolidRect(client, copy_ ? copy_->BackgroundColor : GetSysColor(COLOR_WINDOW));
  std::wstring columns;
  // Joins the known names without leaving stray separators. Example: Y names A and B with X name T
  // give "A, B / T".
  const auto add = [&columns](ObjectId id, const wchar_t* separator) {
    const std::wstring name = ColumnName(id);
    if (name.empty()) return;
    if (!columns.empty()) columns += separator;
    columns += name;
  };
  // The meter text is also used when there is no copy.
  unsigned kindText = IDS_METER;
  if (const auto* graph = dynamic_cast<const TGraphPane*>(copy_.get())) {
    kindText = IDS_GRAPH;
    for (ObjectId y : graph->PlotYColumnIDs) add(y, L", ");
    add(graph->PlotXColumnID, L" / ");
  } else if (const auto* table = dynamic_cast<const TTablePane*>(copy_.get())) {
    kindText = IDS_TABLE;
    for (const TTableColumn& column : table->TableColumns) add(column.ColumnID, L", ");
  } else if (const auto* meter = dynamic_cast<const TDialPane*>(copy_.get())) {
    add(meter->DialComunID, L"");
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
  // The kind text sits above the middle line and the column names wrap below it, both inset 8 px.
  const int middle = (client.top + client.bottom) / 2;
  Rect kind{client.left + 8, client.top, client.right - 8, middle};
  dc.DrawText(LoadString(kindText), &kind, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  Rect shown{client.left + 8, middle + 2, client.right - 8, client.bottom - 4};
  dc.DrawText(columns, &shown, DT_CENTER | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
}
