#include "print/ersatzlayout.h"

#include <windows.h>

#include "forms/vb_convert.h"

namespace etikettendruck {

bool Datei_genau_vorhanden(const std::string& ordner, const std::string& name) {
  // Wildcards or a folder in the name would let the lookup find another file.
  if (name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos) return false;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((ordner + "\\" + name).c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name == d.cFileName;
}

bool Datei_vorhanden(const std::string& pfad) {
  const DWORD a = GetFileAttributesA(pfad.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<int> Medikation_ueber_Maximum(const std::string& maximum,
                                            const std::function<std::optional<std::string>(const std::string&)>& spalte) {
  const double max = vb::Val(maximum);
  if (!(max > 0)) return std::nullopt;
  std::optional<int> zeile;
  for (int k = 1; k <= 20; ++k) {
    auto wert = spalte(std::string(1, static_cast<char>('a' + k - 1)) + "Medikation");
    if (!wert) break;
    if (!wert->empty() && k > max) zeile = k;
  }
  return zeile;
}

}  // namespace etikettendruck
