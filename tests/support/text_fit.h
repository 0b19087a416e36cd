#pragma once
// Whether every text a rendered window shows has room in its control, in the control's own font
// and with the style's margins: what a render test asserts beside saving the picture.
#include <string>
#include <vector>

#include "platform/core/window.h"

class QWidget;

namespace testing_support {

// One line per visible control under `root` (itself included) whose text is cut: its class, id,
// text, and the size the text needs against the size it has; or whose window cuts the control.
std::vector<std::string> TextsThatDoNotFit(const QWidget* root);

// Fails the test with every offender, naming `window` with the current language and layout.
void ExpectTextsFit(const QWidget* root, const std::string& window);
void ExpectTextsFit(platform::Handle window, const std::string& name);

}  // namespace testing_support
