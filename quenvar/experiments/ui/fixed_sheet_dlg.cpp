/*
 * Shows a station dialog's history in a TSpread sheet. OnInitDialog puts the sheet over the
 * placeholder and calls Fill. Fill rewrites the headers, the column widths and one row per record
 * each time, so Refresh shows records taken since the dialog opened. SaveToFile asks for a path
 * and writes the sheet there. source_ is read on every Fill and save, so it must outlive the
 * dialog.
 */
#include "quenvar/experiments/ui/fixed_sheet_dlg.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/message_box.h"
#include "quenvar/experiments/ui/station_dlg.h"
#include "quenvar/panes/table_spread.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {
constexpr int kTimeWidth = 120;
constexpr int kCellPadding = 16;
// The fixed filter of the saving, the same in every language.
const wchar_t kSaveFilter[] = L"格式化文本(*.xls)|*.xls||";
}  // namespace

CFixedSheetXDlg::CFixedSheetXDlg(const CStationXDlg* source, MessageWindow* parent)
    : Dialog(IDD, parent), source_(source) {}

CFixedSheetXDlg::~CFixedSheetXDlg() = default;

bool CFixedSheetXDlg::OnInitDialog() {
  Control* place = GetDlgItem(IDC_PLACE);
  // Without the placeholder, the sheet takes the whole client area.
  const Rect area = place ? place->GetRectInParent() : GetClientRect();
  if (place) place->ShowWindow(SW_HIDE);
  sheet_ = new TSpread(Widget(), this, IDC_SHEET);
  // One column per panel quantity plus the time column.
  sheet_->SetUpSheet(static_cast<int>(PanelQuantities(source_->Kind()).size()) + 1, 1, 1, 0);
  sheet_->SetBool(4, true);
  sheet_->setGeometry(area.left, area.top, area.Width(), area.Height());
  sheet_->show();
  Fill();
  return true;
}

void CFixedSheetXDlg::Fill() {
  // Before OnInitDialog there is no sheet, and Fill does nothing.
  if (!sheet_) return;
  const std::vector<StationQuantity>& quantities = PanelQuantities(source_->Kind());
  const bool weather = source_->Kind() == StationKind::Weather;
  const int cols = static_cast<int>(quantities.size()) + 1;
  const std::vector<StationRecord>& records = source_->History().Records();
  sheet_->SetMaxCols(cols);
  // The table's widths, or more where the layout's font (the tablet's is larger) needs it.
  QFont bold = sheet_->font();
  bold.setBold(true);  // the headers'
  const QFontMetrics cells(sheet_->font()), headers(bold);
  // A column is at least its base width, and wider when the bold header or the widest sample cell,
  // each plus 16 pixels of padding, needs more.
  const auto width = [&](int base, const std::wstring& header, const std::wstring& widestCell) {
    return std::max({base, headers.horizontalAdvance(QString::fromStdWString(header)) + kCellPadding,
                     cells.horizontalAdvance(QString::fromStdWString(widestCell)) + kCellPadding});
  };
  const std::wstring time = LoadString(kStringTime);
  sheet_->SetText(1, kSheetHeaderRow1, time);
  // "12-31 23:59:59" is the widest form of a history time.
  sheet_->SetColWidth(1, width(kTimeWidth, time, L"12-31 23:59:59"));
  for (int c = 2; c <= cols; ++c) {
    const std::wstring caption = StationCaption(quantities[static_cast<std::size_t>(c - 2)]);
    sheet_->SetText(c, kSheetHeaderRow1, caption);
    // "10000" is the widest sample cell, matching illuminance's whole lux up to its range top.
    sheet_->SetColWidth(c, width(weather ? 106 : 80, caption, L"10000"));
  }
  // One row per record, oldest in row 1; an empty history leaves no data rows.
  sheet_->SetMaxRows(static_cast<int>(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    sheet_->SetText(1, row, StationHistoryTimeText(records[i].Time));
    for (int c = 2; c <= cols; ++c) {
      const StationQuantity q = quantities[static_cast<std::size_t>(c - 2)];
      // Values is indexed by quantity, so each column reads its own quantity whatever the panel
      // order.
      sheet_->SetText(c, row, StationTableText(q, records[i].Values[q]));
    }
  }
}

void CFixedSheetXDlg::SaveToFile() {
  if (!sheet_) return;
  // The suggested file name is the station window's title.
  const QWidget* top = source_->Widget() ? source_->Widget()->window() : nullptr;
  FileDialog dialog(false, L"xls", top ? top->windowTitle().toStdWString() : std::wstring(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter, GetSafeHwnd());
  if (dialog.DoModal() != IDOK) return;
  // Written whole beside the file, then put in its place: a failure leaves the old file whole.
  if (!sheet_->SSSaveTabFile(ToUtf8(dialog.GetPathName()))) AfxMessageBox(kStringCannotCreate);
}

bool CFixedSheetXDlg::OnCommand(int id, unsigned code) {
  // Only button clicks are taken; every other command goes to the base dialog.
  if (code == BN_CLICKED && id == IDC_SAVE) {
    SaveToFile();
    return true;
  }
  if (code == BN_CLICKED && id == IDC_REFRESH) {
    Fill();
    return true;
  }
  return Dialog::OnCommand(id, code);
}
