// How layout objects refer to the current record: column placeholders "<<Spalte>>", picture
// sources "{BLOB{<<Spalte>>}}" and path templates with "*APLICATION_PATH*", the stacking tag
// "##ZORDER" with a digit, and the renaming of old dosage columns. Plain functions over texts; the
// preview and the print run give them a way to look a column up.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace datenbindung {

// The value of a column of the current record as text; "" for a null value or a missing column.
using Nachschlagen = std::function<std::string(const std::string& spalte)>;

enum class Ende { normal, offen, Grenze };  // no more "<<"; "<<" without ">>"; 100 placeholders filled

struct Fuellung {
  std::string text;
  Ende ende = Ende::normal;
  bool gefuellt = false;  // a placeholder was filled
  bool gefunden = false;  // and at least one value was not empty
};

inline constexpr int kHoechstens = 100;  // placeholders filled per template

// Fills the column placeholders of a template, left to right, at most 100.
Fuellung Platzhalter_fuellen(std::string_view vorlage, const Nachschlagen& wert);

// The text a combination field shows: a template whose placeholders were all empty shows nothing,
// not even its fixed text; an unclosed "<<" leaves the filled text without any "<" or ">".
std::string Kombitext(std::string_view vorlage, const Nachschlagen& wert, bool* gefuellt = nullptr);

// The file a path template names for the record. A value that would lead out of the folder the
// template names ("\", "/", ":" or "..") is refused, and the path is then empty: record data
// never chooses which file is opened beyond the one name it stands for.
std::string Bildpfad(std::string_view vorlage, const Nachschlagen& wert);
bool Pfadwert_zulaessig(std::string_view wert);

// "{BLOB{<<aBild_Daten>>}}": a picture taken from the bytes of a column.
bool ist_BLOB(std::string_view vorlage);
std::string BLOB_Spalte(std::string_view vorlage);

// "*APLICATION_PATH*" (one P) stands for the program folder.
std::string Programmordner_einsetzen(std::string text, std::string_view ordner);

// Old dosage column names of layouts made before the columns were numbered.
std::string Dosierung_umstellen(std::string text);

// The stacking tag: the digit after the first "##ZORDER" (nothing when there is no tag; a
// character other than a digit reads as 0), and the text without "##ZORDER" followed by that digit.
struct ZOrder_Tag {
  std::optional<int> z;
  std::string text;
};
ZOrder_Tag ZOrder_lesen(std::string text);

// Every occurrence of a text replaced (exact, case-sensitive).
std::string alle_ersetzen(std::string text, std::string_view was, std::string_view wodurch);
std::string ohne_Zeichen(std::string text, std::string_view zeichen);

}  // namespace datenbindung
