#pragma once
// The names a new experiment gives its default columns and data set, and the default font face.
// They hold the English texts until the application loads the interface language's ones at start.
#include <string>

extern std::wstring DefaultColumnNameX;  // column 4
extern std::wstring DefaultColumnNameY;  // column 5
extern std::wstring DefaultVarSetName;   // data set 2
extern std::wstring DefaultFontFace;     // TFontInfo and the shared fonts

// Reads the four texts of the current language from the string table; a text the table lacks
// keeps its value.
void LoadDefaultNames();
