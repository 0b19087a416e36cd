#pragma once
// Small helpers many dialogs share: text measuring and fitting, number edits, item lookups by
// item data, window capture and the clipboard.
#include <cstdint>
#include <string>

#include <QImage>

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

namespace platform {

// The size of string `stringId` (current language) in `font`, measured as the text drawing's
// calculate-only mode does from a 1024 x 768 rectangle: line breaks count, no word wrap.
Size StringExtent(const FontDesc& font, unsigned stringId);
Size StringExtent(const FontDesc& font, const std::wstring& text);

// Fits `text` into `rect`: measures it at 16 pixels, then scales it to take the rectangle's whole
// width or whole height, whichever is tighter. Returns the new (negative) font height in `font`
// and the text's centred box in `rect`. An empty text changes nothing.
void FitFontToRect(DC& dc, Rect* rect, FontDesc* font, const std::wstring& text);
// The arithmetic of FitFontToRect for a text of `textSize` at 16 pixels (integer division cut
// towards zero); false when the text has no size.
bool FitTextBox(Size textSize, Rect* rect, int* fontHeight);

// The last item with that item data (searching from the end), -1 when none.
int ComboIndexByData(const ComboBoxControl& combo, std::uintptr_t data);
// The first item below `start` (not `start` itself) in depth-first order whose item data is
// `data`; TVI_ROOT or 0 searches the whole tree; 0 when none.
TreeItem TreeItemByData(const TreeControl& tree, std::uintptr_t data, TreeItem start);
// Adds the pieces of string `stringId` split at ';' as items; answers their number. An empty or
// missing string adds nothing.
int FillComboFromString(ComboBoxControl& combo, unsigned stringId);

// Reads a text as a number: the number at its start after white space, or 1e308 when there is
// none. The program sets its own reader at start-up so every number edit reads alike.
using NumberReader = double (*)(const std::wstring& text);
void SetNumberReader(NumberReader reader);
double ReadNumber(const std::wstring& text);
// A window's text read as a number, 1e308 when it is none (or the handle is dead).
double ReadEditDouble(Handle window);
// True when the edit's text is a number; otherwise selects the whole text, scrolls the caret
// into view, gives the edit the focus and answers false.
bool CheckNumberEdit(EditControl& edit);

// Puts `text` (UTF-8) on the clipboard as text; 1 on success, 0 when the clipboard is not there.
int CopyTextToClipboard(const std::string& text);

}  // namespace platform
