#pragma once
// Qt's own texts (the standard buttons of message boxes and button boxes, the file, colour and
// font dialogs, the edit menus of text fields) in the program's language, which the program's
// string tables cannot reach. GUI thread only.
#include "platform/core/string_table.h"

namespace platform {

// Replaces the Qt translation in use by the one for `language`: Qt's Chinese translation as
// installed with Qt, a table of our own for Vietnamese (Qt ships none), none for English. False
// when the language's translation could not be loaded (Qt's texts then stay in English).
bool UseQtTranslations(Language language);

}  // namespace platform
