// The label program's parsers of outside bytes: the layout file (.lay) as the main window and the
// print run read it (its name, the whole layout, the label size its format stands for, the label
// bound to a record), and the CSV files of the queue's CSV source and of the search window's
// column presets.
#include <windows.h>

#include "db/recordset.h"
#include "layoutfile/layout_format.h"
#include "queue/csv_quelle.h"
#include "queue/frmlabel_queue1_suche.h"
#include "render/etikettenbindung.h"
#include "tests/robustness/robustness.h"

namespace robustness {

namespace {

namespace ld = layoutdatei;
namespace eb = etikettenbindung;

// The folder the file of an input lies in.
std::string FolderOf(const std::string& file) { return file.substr(0, file.find_last_of('\\')); }

Outcome ReadLayout(const Bytes& input, const std::string& file, std::uint64_t index, std::uint64_t key) {
  // The profile functions keep files they read: every input gets a file name of its own.
  const std::string path = FolderOf(file) + "\\layout-" + std::to_string(index) + ".lay";
  WriteBytes(path, input);
  const std::string name = ld::Layoutdatei(path).Name();
  const etikettenlayout::Layout layout = ld::Layout_laden(path, name);
  ld::Etikettengroesse_von(layout.format, layout.benutzerdef_X, layout.benutzerdef_Y);
  ld::Ersatzlayout_Pfad(path);
  eb::Datensatz satz;
  satz.wert = [key](const std::string& spalte) { return key & 1 ? spalte + " 12,5" : std::string(); };
  satz.bytes = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  eb::Datumskontext datum;
  if (key & 2) datum.heute = 46000;
  if (key & 4) datum.gewaehlt = 46003.5;
  const eb::Etikett label = eb::Binden(layout, satz, datum, eb::Optionen{(key & 8) != 0, FolderOf(file)});
  eb::Braucht_Datum(label);
  DeleteFileA(path.c_str());
  return !name.empty() && !layout.objekte.empty() ? Outcome::kAccepted : Outcome::kRefused;
}

Outcome ReadCsv(const Bytes& input, const std::string& file, std::uint64_t, std::uint64_t key) {
  static const char* const kSeparators[] = {";", ",", "\t", "|", ";;", ""};
  WriteBytes(file, input);
  csv_quelle::Einstellungen e;
  e.Datei = file;
  e.Trennzeichen = kSeparators[key % 6 < 3 ? 0 : (key >> 3) % 6];
  e.Leerzeichen_filtern = key & 8;
  e.Kopfzeile = (key & 16) == 0;
  e.Grossbuchstaben = key & 32;
  db::Recordset rs;
  const csv_quelle::Ergebnis r = csv_quelle::Laden(e, FolderOf(file), rs);
  Suchspalten_Voreinstellung(input);
  return r.ausgang == csv_quelle::Ausgang::Weiter && rs.RecordCount() > 0 ? Outcome::kAccepted : Outcome::kRefused;
}

}  // namespace

void AddLabelParsers(std::vector<Parser>* parsers) {
  parsers->push_back({"lay", "lay", Damage::kText, nullptr, ReadLayout, nullptr});
  parsers->push_back({"csv", "csv", Damage::kText, nullptr, ReadCsv, nullptr});
}

}  // namespace robustness
