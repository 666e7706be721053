// What the program connects the main window to: the designer command opens the designer.
#pragma once

#include <string>

// Loads the designer hidden when it is not loaded, offers the given layout in its reload entry
// (when the path is not empty), brings it to the front and shows it without waiting.
void designer_zeigen(const std::string& layoutpfad);
