#pragma once
// The column panel of the data browser (dialog 732): one column's name, units, colour, point
// size, kind, displayed precision and editability; for an entered column the generated values,
// for a calculated column its formula with the function and column lists; for sensor, time and
// special columns an explanation. It edits the page's copy of the column and changes the
// document only in Save and Generate. GUI thread only.
#include <string>

#include "platform/ui/dialog.h"
#include "quenvar/model/data/var_column.h"

// The generate-values settings, one record for the process, kept in the profile section GenVar:
// read whenever a column panel is made, written whenever one goes.
struct TGenVar {
  int Mode = 0;
  std::wstring StepsStart = L"1";
  std::wstring StepsEnd = L"100";
  std::wstring StepsStep = L"1";
  std::wstring ContStart = L"50";
  std::wstring ContStep = L"100";
  void Read();
  void Write() const;
};
TGenVar& GenVar();

// Where the caret goes after a pick from the function list or the column list went into a
// formula: the first empty argument slot. `comma` is where a "," must be added first (-1: none),
// `caret` the caret's place in the formula after that; -1 when there is no slot (the caret stays
// after the inserted text).
struct FormulaCaret {
  int comma = -1;
  int caret = -1;
};
FormulaCaret PlaceFormulaCaret(const std::wstring& formula, bool afterVariable);

class CVarOptionXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 732,
    IDC_SAVE = 1000,
    IDC_CANCEL_EDITS = 1001,
    IDC_COLOUR = 1024,
    IDC_UNITS = 1048,
    IDC_NAME = 1069,
    IDC_VARIABLES = 1146,
    IDC_EDITABLE = 1147,
    IDC_FUNCTIONS = 1149,
    IDC_POINT_SIZE = 1292,
    IDC_GENERATE_MODE = 1293,
    IDC_START = 1294,
    IDC_END = 1295,
    IDC_STEP = 1296,
    IDC_START_LABEL = 1297,
    IDC_END_LABEL = 1298,
    IDC_STEP_LABEL = 1299,
    IDC_GENERATE = 1300,
    IDC_GENERATE_LABEL = 1301,
    IDC_EXPRESSION_LABEL = 1302,
    IDC_EXPRESSION = 1303,
    IDC_EXPLANATION = 1304,
    IDC_KIND = 1311,
    IDC_PRECISION = 1313,
  };

  explicit CVarOptionXDlg(platform::MessageWindow* parent);
  ~CVarOptionXDlg() override;

  // The page's copy of the column (not owned).
  TVarColumnX* editedColumn = nullptr;

  // Fills every control from the copy.
  void LoadFromColumn();
  // The controls show the document's column as it is.
  bool IsUnchanged();
  // Checks a formula, hands the copy back to the document and sets the formula; false when
  // refused.
  bool Save();
  // The copy takes the document's column again and the controls follow (the panel's Cancel).
  void CancelEdits();
  // Save and Cancel enabled exactly while the panel is modified; nothing while loading.
  void UpdateButtons();

 protected:
  bool OnInitDialog() override;
  void OnCancel() override { CancelEdits(); }
  bool OnCommand(int id, unsigned code) override;

 private:
  TVarColumn* DocumentColumn() const;
  int SelectedKind() const;
  void ReadControls();
  void UpdateForMode();
  void OnGenerateModeChange();
  void OnGenerate();
  void InsertIntoExpression(const std::wstring& text, bool afterVariable);
  std::wstring SensorExplanation() const;
  void SetExpressionText(const std::wstring& text);

  std::wstring formulaText_;  // the display formula as last loaded or saved
  int shownKind_ = -1;
  bool loading_ = false;
  bool formulaTouched_ = false;
};
