// Type 1 fonts that a player installs from a job file for this process only.
//
// Where Adobe Type Manager runs, it draws such a font for GDI, says that the selected font is a
// Type 1 font and hands out its program. A platform whose GDI reads no Type 1 program at all
// (Wine ignores every Type 1 file) has none of this, so the three services are kept here: the
// program of each installed family, the question whether a device context's font is one of them,
// and the installation of a face the platform can draw, done by a rasteriser that can be
// replaced. The default rasteriser hands the PFB file itself to the platform.
#pragma once

#include <windows.h>

#include <string>

struct Type1Rasterizer {
  // Makes the family drawable by GDI; `resource` is what remove gets back. 1 on success.
  int (*install)(const char* family, const char* path, const BYTE* data, DWORD length, std::string* resource);
  void (*remove)(const std::string& resource);
};

// Null restores the platform's own rasteriser.
void SetType1Rasterizer(const Type1Rasterizer* rasterizer);

// Keeps the program under its (unique) family name and makes the family drawable; 0 when the
// rasteriser refuses it (GetLastError as the platform left it).
int InstallPrivateType1Font(const char* family, const char* path, const BYTE* data, DWORD length);
void RemovePrivateType1Font(const char* family);

// 1 when the font selected into dc is one of the installed Type 1 families.
int IsPrivateType1Font(HDC dc);

// The Type 1 program of the font selected into dc, as GetFontData gives the whole font file
// (table 0 from offset 0): an installed family's program, else what the platform gives.
// GDI_ERROR on failure; with no buffer, the size.
DWORD GetType1FontData(HDC dc, void* buffer, DWORD size);
