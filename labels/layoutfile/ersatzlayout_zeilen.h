// The substitute layout's rows: a second card shows the medication rows that did not fit on the
// first, so every row variable of the layout is renumbered from row k to row k + M (M: the
// layout's maximum of rows per card). Row k's columns begin with its letter ("a" for row 1 to "t"
// for row 20); the data source's column names decide which names exist.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace layoutdatei {

// The letter of medication row k: "a" to "t" for 1 to 20, the empty text for any other number
// (a fraction included).
std::string Zeilenbuchstabe(double k);

// The texts (data fields, combination fields, data-path picture sources) with their row variables
// moved down by `maximum` rows. For each column c of `spalten`, in list order, and each row k from
// 1 to 20, every occurrence of c's name with row k's letter becomes the name with row k + M's
// letter (the letter dropped when there is no such row), but only where some column of the list
// holds that new name. A marker keeps a text that was shifted once from being shifted again.
// `zwischendurch` runs twice per column and row, so the window can repaint on a long list.
std::vector<std::string> Zeilen_verschieben(std::vector<std::string> texte, const std::vector<std::string>& spalten,
                                            double maximum, const std::function<void()>& zwischendurch = {});

}  // namespace layoutdatei
