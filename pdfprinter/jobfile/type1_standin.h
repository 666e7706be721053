// A stand-in rasteriser for Type 1 fonts in tests (common/type1_private.h). Wine's GDI reads no
// Type 1 program, so a job's Type 1 font cannot be measured or drawn there as it is. For the URW
// fonts of Debian's fonts-urw-base35 the same designs also come as OpenType (CFF) programs with
// the same outlines and widths: the stand-in installs the OpenType twin of the program's FontName
// under the family name the player gave the Type 1 font, so that GDI draws what the Type 1
// program holds.
#pragma once

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/file.h"
#include "common/type1_private.h"
#include "jobfile/ttf.h"
#include "jobfile/type1font.h"

namespace t1test {

inline std::string UrwOpenTypeTwin(const std::string& font_name) {
  return "/usr/share/fonts/opentype/urw-base35/" + font_name + ".otf";
}

inline int InstallOpenTypeTwin(const char* family, const char* path, const BYTE* data, DWORD length,
                               std::string* resource) {
  CType1Font program;
  if (!program.LoadFromMemory(data, length) || !program.ParseSegments()) return 0;
  std::ifstream in(UrwOpenTypeTwin(program.GetFontName()), std::ios::binary);
  std::vector<BYTE> twin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (twin.empty()) return 0;
  const DWORD size = static_cast<DWORD>(twin.size());
  twin.resize(twin.size() + 4);
  CTtf font(twin.data(), size);
  if (!font.Parse()) return 0;
  TtfFaceName names[2] = {};
  names[0].platformID = 1;
  lstrcpynA(reinterpret_cast<char*>(names[0].name), family, sizeof names[0].name);
  names[1].platformID = 3;
  names[1].encodingID = 1;
  names[1].languageID = 1033;
  MultiByteToWideChar(CP_ACP, 0, family, -1, reinterpret_cast<wchar_t*>(names[1].name), 32);
  if (!font.SetFamilyName(names, 2, nullptr, font.IsBold(), font.IsItalic())) return 0;
  const std::string twin_path = std::string(path) + ".otf";
  File out;
  const int written = out.Create(twin_path.c_str()) && font.Write(&out);
  out.Close();
  if (!written || AddFontResourceExA(twin_path.c_str(), FR_PRIVATE | FR_NOT_ENUM, nullptr) <= 0) {
    DeleteFileA(twin_path.c_str());
    return 0;
  }
  *resource = twin_path;
  return 1;
}

inline void RemoveOpenTypeTwin(const std::string& resource) {
  RemoveFontResourceExA(resource.c_str(), FR_PRIVATE | FR_NOT_ENUM, nullptr);
  DeleteFileA(resource.c_str());
}

inline const Type1Rasterizer kOpenTypeTwins = {InstallOpenTypeTwin, RemoveOpenTypeTwin};

// Installs the stand-in for the lifetime of the object.
struct OpenTypeTwins {
  OpenTypeTwins() { SetType1Rasterizer(&kOpenTypeTwins); }
  ~OpenTypeTwins() { SetType1Rasterizer(nullptr); }
  OpenTypeTwins(const OpenTypeTwins&) = delete;
  OpenTypeTwins& operator=(const OpenTypeTwins&) = delete;
};

}  // namespace t1test
