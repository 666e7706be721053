/*
 * Runs the file open and save dialogs for named purposes: a purpose word selects a table row with
 * title, filter and start folder, and a target that supplies the owner window and takes the chosen
 * path. The rows are fixed here, while the targets sit in one shared map that starts with four
 * entries and grows through Zweckziel_anmelden. A purpose without a target that can store a path
 * shows no dialog, so its target must be registered before the request. An empty path stands for a
 * cancelled dialog throughout. The last opened layout is kept in a setting and becomes the next
 * start location.
 */
#include "foundation/Datei_oeffnen_speichern_Dialog.h"

#include <map>

#include "base/handle.h"
#include "forms/forms.h"
#include "forms/globals.h"
#include "foundation/einstellungen_form.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/hauptfenster.h"

namespace dateidialog {

namespace {

namespace katalog = ::einstellungen;

constexpr const char* kBilderfilter = "JPG Dateien (*.jpg)|*.jpg|BMP Dateien (*.bmp)|*.bmp|GIF Dateien (*.gif)|*.gif";
constexpr const char* kLayoutfilter = "*.lay (Layout Konfigurationsdatei)|*.lay";

enum class Start { Programmordner, Programmordner_Strich, Layoutpfad, Layoutordner };

// One row of the purpose tables; wort is compared exactly, including case, so "designer" and
// "Designer" are different purposes.
struct Zweck {
  std::string_view wort;
  const char* titel;
  const char* filter;
  Start start;
  const char* endung;  // save purposes: the ending they ensure
};

// The open purposes in the order they are compared.
constexpr Zweck Oeffnen_Zwecke[] = {
    {"designer", "Grafik importieren...", kBilderfilter, Start::Programmordner, nullptr},
    {"designer_Datenfeld_Auswahl", "Grafik auswählen...", kBilderfilter, Start::Programmordner, nullptr},
    {"designer_Hintergrundbild_Grafik", "Bilddatei öffnen", "*.jpg (Bilddateien)|*.jpg", Start::Programmordner, nullptr},
    {"Designer_Layout_oeffnen", "Layout öffnen", kLayoutfilter, Start::Layoutpfad, nullptr},
    {"Designer_config_ini_oeffnen", "Layout öffnen", "config.ini (Layout aus config.ini)|config.ini",
     Start::Programmordner, nullptr},
    {"frmlabel_queue1_Layout_oeffnen", "Layout öffnen", kLayoutfilter, Start::Layoutpfad, nullptr},
    {"einstellungen_XML_Pfad", "XML Importdatei öffnen", "*.xml (XML Importdatei)|*.xml", Start::Programmordner_Strich,
     nullptr},
    {"DatenimportCSV", "Importdatei öffnen", "*.csv (Importdateien)|*.csv", Start::Programmordner, nullptr},
    {"DatenimportMDB", "Importdatei öffnen", "*.mdb (Importdateien)|*.mdb", Start::Programmordner, nullptr},
};

// Neither save purpose has a target in the initial map, so both do nothing until one is
// registered.
constexpr Zweck Speichern_Zwecke[] = {
    {"Designer_Layout_speichern_unter", "Layout Konfiguration speichern", "*.lay (lay Dateien)|*.lay",
     Start::Layoutordner, ".lay"},
    {"Designer", "Konfiguration speichern", "*.ini (ini Dateien)|*.ini", Start::Programmordner, ".ini"},
};

std::string Programmordner() { return forms::App().Path(); }

// Evaluated for each request, so a layout path remembered by one dialog already counts for the
// next.
std::string Startordner(Start s) {
  switch (s) {
    case Start::Programmordner: return Programmordner();
    case Start::Programmordner_Strich: return Programmordner() + "\\";
    case Start::Layoutpfad: return Gemerkter_Layoutpfad();
    case Start::Layoutordner: return Programmordner() + "\\layouts";
  }
  // Reached only by a value outside the enumeration, since each named one returns above.
  return Programmordner();
}

// The owners are the requesting forms, which are loaded when they request; a form that is not
// loaded is not loaded for a dialog.
HWND Hauptfenster_Fenster() {
  if (!Hauptfenster_vorhanden() || !Hauptfenster().Fenster().Loaded()) return nullptr;
  return Hauptfenster().Fenster().hWnd();
}

// The targets this library reaches itself: the settings form and the main window's variable.
Zweckziel Einstellungsziel(forms::TextBox formen::einstellungen::*feld, bool owner_hauptfenster) {
  // The owner is looked up when the dialog opens, not when the target is built, so the window
  // handle is current.
  Zweckziel z;
  z.besitzer = [owner_hauptfenster]() -> HWND {
    if (owner_hauptfenster) return Hauptfenster_Fenster();
    auto& f = forms::Instance<formen::einstellungen>();
    return f.Loaded() ? f.hWnd() : nullptr;
  };
  // The member pointer lets one function serve several text boxes; the form instance is fetched
  // only when a path is stored.
  z.ablegen = [feld](const std::string& pfad) { (forms::Instance<formen::einstellungen>().*feld).Text(pfad); };
  return z;
}

// Built on first use, so a registration works however early it comes. The transparent comparison
// lets Ziel search with a string_view without building a string.
std::map<std::string, Zweckziel, std::less<>>& Ziele() {
  static std::map<std::string, Zweckziel, std::less<>> ziele = [] {
    std::map<std::string, Zweckziel, std::less<>> m;
    m["einstellungen_XML_Pfad"] = Einstellungsziel(&formen::einstellungen::txt_xml_pfad, true);
    m["DatenimportCSV"] = Einstellungsziel(&formen::einstellungen::txt_Imput_Datei, false);
    m["DatenimportMDB"] = Einstellungsziel(&formen::einstellungen::txt_Imput_DateiMDB, false);
    Zweckziel haupt;
    haupt.besitzer = Hauptfenster_Fenster;
    haupt.ablegen = [](const std::string& pfad) {
      // The main window is checked again here because this runs after the dialog, and without it
      // the path is dropped.
      if (Hauptfenster_vorhanden()) Hauptfenster().DATEI_SPEICHERN = pfad;
    };
    // Cancelling clears the variable, so a path from an earlier request cannot be taken for a new
    // choice.
    haupt.leeren_bei_abbruch = true;
    m["frmlabel_queue1_Layout_oeffnen"] = haupt;
    return m;
  }();
  return ziele;
}

// An entry whose ablegen is empty counts as missing, so callers may call ablegen unchecked;
// besitzer may still be empty and is tested by them.
const Zweckziel* Ziel(std::string_view zweck) {
  auto it = Ziele().find(zweck);
  return it == Ziele().end() || !it->second.ablegen ? nullptr : &it->second;
}

std::string Dialog(forms::Prompt::Kind art, unsigned long flags, HWND besitzer, const std::string& filter,
                   const std::string& titel, const std::string& startordner) {
  forms::Prompt p;
  p.kind = art;
  p.owner = besitzer;
  p.text = titel;
  p.filter = Filter_abschliessen(filter);
  p.folder = startordner;
  p.classic_flags = flags;
  // A dialog without a result becomes the empty string, which callers read as cancelled.
  return forms::FileDialog(p).value_or("");
}

// Both layout open purposes write this one setting, so they share their start location.
void Layoutpfad_merken(const std::string& pfad) { katalog::Einstellung_schreiben(katalog::Dateipfad_frmlabel_queue1_Layout_oeffnen, pfad); }

}  // namespace

// Ensures a closing separator: "A|*.a" becomes "A|*.a|", a filter already ending in one stays as
// it is, and an empty one becomes "|".
std::string Filter_abschliessen(std::string filter) {
  if (filter.empty() || filter.back() != '|') filter += '|';
  return filter;
}

std::string Datei_oeffnen_Dialog(HWND besitzer, const std::string& filter, const std::string& titel,
                                 const std::string& startordner) {
  return Dialog(forms::Prompt::OpenFile, Oeffnen_Flags, besitzer, filter, titel, startordner);
}

std::string Datei_speichern_Dialog(HWND besitzer, const std::string& filter, const std::string& titel,
                                   const std::string& startordner) {
  return Dialog(forms::Prompt::SaveFile, Speichern_Flags, besitzer, filter, titel, startordner);
}

// The comparison is case-sensitive: with ".lay", "plan" becomes "plan.lay", "plan.lay" is
// unchanged and "plan.LAY" becomes "plan.LAY.lay". The size test keeps the subtraction from
// wrapping on short paths.
std::string Endung_sichern(const std::string& pfad, std::string_view endung) {
  if (pfad.size() >= endung.size() && pfad.compare(pfad.size() - endung.size(), endung.size(), endung) == 0) return pfad;
  return pfad + std::string(endung);
}

// Yields the remembered file itself while it exists, otherwise the layouts folder, so the result
// can be a file or a folder path.
std::string Gemerkter_Layoutpfad() {
  const std::string gemerkt = katalog::Einstellung_roh(katalog::Dateipfad_frmlabel_queue1_Layout_oeffnen);
  if (!gemerkt.empty()) {
    // A directory search with normal attributes: a folder never counts as found.
    WIN32_FIND_DATAA fd;
    if (base::Find(FindFirstFileA(gemerkt.c_str(), &fd)) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return gemerkt;
  }
  return Programmordner() + "\\layouts";
}

// Registering a word again replaces its earlier target, including the ones set up in Ziele.
void Zweckziel_anmelden(std::string_view zweck, Zweckziel ziel) { Ziele()[std::string(zweck)] = std::move(ziel); }

// An unknown purpose falls through the loop and does nothing.
void Datei_oeffnen_nach_Zweck(std::string_view zweck) {
  for (const Zweck& z : Oeffnen_Zwecke) {
    if (z.wort != zweck) continue;
    const Zweckziel* ziel = Ziel(zweck);
    if (!ziel) return;
    const std::string pfad =
        Datei_oeffnen_Dialog(ziel->besitzer ? ziel->besitzer() : nullptr, z.filter, z.titel, Startordner(z.start));
    if (pfad.empty()) {
      // Without leeren_bei_abbruch a cancelled dialog leaves the target's old value alone; the
      // remembered layout path is kept in either case.
      if (ziel->leeren_bei_abbruch) ziel->ablegen("");
      return;
    }
    // The designer's layout purpose remembers the path before handing it over, the main window's after.
    if (zweck == "Designer_Layout_oeffnen") Layoutpfad_merken(pfad);
    ziel->ablegen(pfad);
    if (zweck == "frmlabel_queue1_Layout_oeffnen") Layoutpfad_merken(pfad);
    return;
  }
}

void Datei_speichern_nach_Zweck(std::string_view zweck) {
  for (const Zweck& z : Speichern_Zwecke) {
    if (z.wort != zweck) continue;
    const Zweckziel* ziel = Ziel(zweck);
    if (!ziel) return;
    const std::string pfad =
        Datei_speichern_Dialog(ziel->besitzer ? ziel->besitzer() : nullptr, z.filter, z.titel, Startordner(z.start));
    // Unlike opening, a cancelled save always hands the empty path to the target, so a registered
    // ablegen must expect it. The ending is added only to a real path, or cancelling would yield
    // ".lay" as a file name.
    ziel->ablegen(pfad.empty() ? pfad : Endung_sichern(pfad, z.endung));
    return;
  }
}

}  // namespace dateidialog
