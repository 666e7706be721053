#include "tests/code39.h"

#include <algorithm>
#include <map>

namespace test {

namespace {

// The symbology's structure rather than a copied table: four groups of ten characters share the ten
// bar patterns (two wide bars of five) and differ in which of the four spaces is wide; the four
// characters $ / + % have narrow bars and three wide spaces.
std::map<std::string, char> tabelle() {
  const char* balken[10] = {"10001", "01001", "11000", "00101", "10100", "01100", "00011", "10010", "01010", "00110"};
  struct Gruppe { const char* zeichen; int breite_luecke; } gruppen[] = {
      {"1234567890", 1}, {"ABCDEFGHIJ", 2}, {"KLMNOPQRST", 3}, {"UVWXYZ-. *", 0}};
  std::map<std::string, char> t;
  auto muster = [](const std::string& b, const std::string& l) {
    std::string m;
    for (int i = 0; i < 5; ++i) {
      m += b[i];
      if (i < 4) m += l[i];
    }
    return m;
  };
  for (const auto& g : gruppen)
    for (int k = 0; k < 10; ++k) {
      std::string luecken = "0000";
      luecken[g.breite_luecke] = '1';
      t[muster(balken[k], luecken)] = g.zeichen[k];
    }
  const char* sonder = "%+/$";  // the narrow space moves from the first to the fourth place
  for (int k = 0; k < 4; ++k) {
    std::string luecken = "1111";
    luecken[k] = '0';
    t[muster("00000", luecken)] = sonder[k];
  }
  return t;
}

}  // namespace

std::optional<Code39> code39_lesen(const std::vector<bool>& dunkel) {
  auto first = std::find(dunkel.begin(), dunkel.end(), true);
  if (first == dunkel.end()) return std::nullopt;
  Code39 r;
  r.links = static_cast<int>(first - dunkel.begin());
  std::vector<int> laeufe;
  std::size_t x = static_cast<std::size_t>(r.links);
  while (x < dunkel.size()) {
    std::size_t e = x;
    while (e < dunkel.size() && dunkel[e] == dunkel[x]) ++e;
    laeufe.push_back(static_cast<int>(e - x));
    x = e;
  }
  // The light run after the last bar holds the stop character's gap and whatever lies beyond.
  if (laeufe.size() % 2 == 0) laeufe.pop_back();
  if (laeufe.size() < 19 || (laeufe.size() + 1) % 10 != 0) return std::nullopt;
  r.schmal = *std::min_element(laeufe.begin(), laeufe.end());
  std::string elemente;
  for (int l : laeufe) {
    if (l == r.schmal) elemente += '0';
    else if (l == 2 * r.schmal) elemente += '1';
    else return std::nullopt;
  }
  elemente += '0';  // the final gap
  static const std::map<std::string, char> t = tabelle();
  std::string zeichen;
  for (std::size_t i = 0; i < elemente.size(); i += 10) {
    if (elemente[i + 9] != '0') return std::nullopt;  // gaps between characters are narrow
    auto it = t.find(elemente.substr(i, 9));
    if (it == t.end()) return std::nullopt;
    zeichen += it->second;
  }
  if (zeichen.size() < 2 || zeichen.front() != '*' || zeichen.back() != '*') return std::nullopt;
  r.text = zeichen.substr(1, zeichen.size() - 2);
  if (r.text.find('*') != std::string::npos) return std::nullopt;
  r.breite = static_cast<int>(zeichen.size()) * 13 * r.schmal;
  return r;
}

std::optional<Code39> code39_lesen(HDC dc, int y, int x0, int x1) {
  std::vector<bool> dunkel;
  for (int x = x0; x < x1; ++x) {
    COLORREF c = GetPixel(dc, x, y);
    dunkel.push_back(c != CLR_INVALID && std::min({GetRValue(c), GetGValue(c), GetBValue(c)}) < 128);
  }
  auto r = code39_lesen(dunkel);
  if (r) r->links += x0;
  return r;
}

std::vector<bool> code39_zeichnen(const std::string& text, int schmal, int breit) {
  static const std::map<std::string, char> t = tabelle();
  std::vector<bool> spalten;
  for (char c : "*" + text + "*") {
    auto it = std::find_if(t.begin(), t.end(), [c](const auto& e) { return e.second == c; });
    if (it == t.end()) return {};
    if (!spalten.empty()) spalten.insert(spalten.end(), schmal, false);
    for (int i = 0; i < 9; ++i) spalten.insert(spalten.end(), it->first[i] == '1' ? breit : schmal, i % 2 == 0);
  }
  return spalten;
}

}  // namespace test
