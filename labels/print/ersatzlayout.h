// Per-record layouts, the substitute layout for a second card and the medication check. The
// substitute layout's path is the layout file module's (layoutdatei::Ersatzlayout_Pfad).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace etikettendruck {

// True when the file exists under exactly this name, case included, as the directory lists it.
bool Datei_genau_vorhanden(const std::string& ordner, const std::string& name);
bool Datei_vorhanden(const std::string& pfad);

// The medication check: the rows "a" to "t" + "Medikation" of the current record, read through
// `spalte` (nothing: the record set has no such column, which ends the check). Gives the highest
// filled row above the maximum, or nothing. A maximum that is not above 0 checks nothing.
std::optional<int> Medikation_ueber_Maximum(const std::string& maximum,
                                            const std::function<std::optional<std::string>(const std::string&)>& spalte);

}  // namespace etikettendruck
