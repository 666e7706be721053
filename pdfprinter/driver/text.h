// Text and fonts: what the driver's other parts and its tests reach of the text recording.
#pragma once

#include "driver/qfpdev.h"

// One entry of the device state's font table: a TrueType file met in this device state, and the
// id of its font-file record in the open job (0: not written yet).
struct QfFontTableEntry {
  ULONG_PTR uniqueness;
  DWORD font_file_id;
  DWORD collection;
  const BYTE* file;  // valid only during the current drawing call
  DWORD file_size;
};
constexpr DWORD kFontTableNodeEntries = 100;
struct QfFontTableNode {
  QfFontTableNode* next;
  DWORD count;
  QfFontTableEntry entries[kFontTableNodeEntries];
};

// The font-file ids of a job end with it: the next job carries its own copy of each file.
void ResetFontFileIds(QfPdev* pdev);
void FreeFontTable(QfPdev* pdev);

// 1 when the font's file travels with the document.
int IsFontToEmbed(FONTOBJ* font);

// A text-attribute request: the members of `flags` (kQfText*) are asked for.
struct TextAttrRequest {
  BYTE flags;
  DWORD font_id, text_color, background_color, code_page;
  BYTE background_mode;
};
int WriteTextAttributesRecord(QfPdev* pdev, const TextAttrRequest& request);
