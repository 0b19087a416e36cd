#pragma once
// How a spreadsheet looks: colours, sizes and the template file that sets them.
//
// The template (`Utils/table.ss7`) is a small text file of our own: a first line
// "sheet-template 1", then "Key = Value" lines; "#" starts a comment. Colours are 0x00BBGGRR.
// Unknown keys and bad values are skipped, so an old program reads a newer file.
#include <QColor>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct SheetLook {
  QColor cellBackground{255, 255, 255};
  QColor cellText{32, 32, 32};
  QColor grid{200, 200, 200};
  QColor outsideBackground{255, 255, 255};
  QColor outsideText{0, 0, 0};
  QColor headerFace{255, 255, 255};
  QColor headerText{32, 32, 32};
  QColor headerDark{192, 192, 192};
  QColor headerLight{255, 255, 255};
  QColor headerSelected{226, 236, 248};
  QColor selection{217, 234, 250};
  QColor selectionFrame{33, 115, 210};
  QColor rowNumberText{112, 112, 112};
  int columnWidth = 84;
  int cellPadding = 6;
};

// A larger template is refused.
constexpr std::size_t kMaxSheetTemplateBytes = 65536;

// Reads template text into `look`; false (and `look` untouched) when it is not a template.
bool ParseSheetTemplate(std::string_view text, SheetLook& look);

}  // namespace platform
