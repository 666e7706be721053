// The label program's only road to the platform's open and save dialogs. Two wrappers show a
// dialog for an owner form, filter, title and start folder and return the chosen path ("" for
// none); two dispatchers take a purpose word, show the dialog that purpose stands for and put the
// answer straight where the requesting form expects it (a control or a public variable). The
// requester gets nothing back: after the call it reads its own control or variable.
//
// Purpose words are compared exactly, case included: "designer" (picture import) and "Designer"
// (configuration backup) are different purposes. Forms that lie above this library (the designer,
// the data-field picker) announce the owner and target of their purposes with Zweckziel_anmelden;
// a purpose without an announced target shows nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace dateidialog {

// The flags of the original's dialog record.
inline constexpr unsigned long Oeffnen_Flags = 0x100C;    // file must exist, no folder change, no read-only box
inline constexpr unsigned long Speichern_Flags = 0x200E;  // create prompt, no folder change, no read-only box, overwrite prompt

// The filter as the platform list is made of it: "description|pattern|..." closed by one "|".
std::string Filter_abschliessen(std::string filter);

// The platform's open / save dialog; the chosen path, or "" after Cancel or a failing call.
std::string Datei_oeffnen_Dialog(HWND besitzer, const std::string& filter, const std::string& titel,
                                 const std::string& startordner);
std::string Datei_speichern_Dialog(HWND besitzer, const std::string& filter, const std::string& titel,
                                   const std::string& startordner);

void Datei_oeffnen_nach_Zweck(std::string_view zweck);
void Datei_speichern_nach_Zweck(std::string_view zweck);

// The save purposes' ending: the path unchanged when its last four characters are the ending
// exactly (case included), else the path with the ending appended.
std::string Endung_sichern(const std::string& pfad, std::string_view endung);

// Where the two layout purposes start: the remembered layout path when a file lies there, else the
// program folder's "layouts" folder.
std::string Gemerkter_Layoutpfad();

// The owner window of a purpose's dialog and where its answer goes. `leeren_bei_abbruch`: the
// target is a DATEI_SPEICHERN variable, which a cancelled dialog empties (other targets keep
// their value).
struct Zweckziel {
  std::function<HWND()> besitzer;
  std::function<void(const std::string& pfad)> ablegen;
  bool leeren_bei_abbruch = false;
};
// Announces (or, with an empty `ablegen`, withdraws) the target of one purpose word.
void Zweckziel_anmelden(std::string_view zweck, Zweckziel ziel);

}  // namespace dateidialog
