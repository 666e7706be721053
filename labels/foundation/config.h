// The label program's settings store: INI-style files read and written one key at a time.
//
// Normally the file is config.ini in the program folder. While INI_Zieldatei holds a path, both
// procedures work on that file instead (layout files, old config.ini files); callers set it before
// a run of reads or writes and set it back to the empty text afterwards, best through Umleitung.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace config {

// Full path of the file that INI_lesen and INI_schreiben use instead of config.ini; empty at start.
extern std::string INI_Zieldatei;

// The value of the key in that section: blanks around it and one pair of matching quotes removed,
// at most 249 characters; the empty text for a missing file, section or key. Section and key names
// match without regard to case and surrounding blanks.
std::string INI_lesen(std::string_view Abschnitt, std::string_view Schluessel);

// Stores the value, creating file, section or key as needed; lines it does not touch survive.
// A failed write leaves the file as it was; it returns false, which most callers ignore.
bool INI_schreiben(std::string_view Abschnitt, std::string_view Schluessel, std::string_view Wert);

// Removes the key's line from the section; true also when there was none. False when the file
// could not be written.
bool INI_loeschen(std::string_view Abschnitt, std::string_view Schluessel);

// Every key of a section with its value as INI_lesen gives it, in the file's order, each name once
// (its first entry); none for a missing file or section. One pass over the file, for readers of
// many keys.
std::vector<std::pair<std::string, std::string>> INI_Abschnitt_lesen(std::string_view Abschnitt);

// The file the two procedures use right now.
std::string Aktuelle_Datei();

// Points INI_Zieldatei at a file for the lifetime of the object and empties it on every way out.
class Umleitung {
 public:
  explicit Umleitung(std::string pfad);
  ~Umleitung();
  Umleitung(const Umleitung&) = delete;
  Umleitung& operator=(const Umleitung&) = delete;
};

}  // namespace config
