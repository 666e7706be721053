// What the program connects the main window to: the designer command opens the designer.
#pragma once

#include <string>

// Loads the designer hidden when it is not loaded, offers the given layout in its reload entry
// (when the path is not empty), brings it to the front and shows it without waiting.
void designer_zeigen(const std::string& layoutpfad);

// The designer's caption while a layout is open: "Entwurf Layout: " + name + " : " + path.
std::string Entwurf_Titel(const std::string& name, const std::string& pfad);

class designer;
// Announces the designer's file-dialog purposes (owner and target of each) to the dialog module;
// the designer does it when it is made.
void Designer_Dateidialoge_anmelden(designer& d);
