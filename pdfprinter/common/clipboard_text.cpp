/*
 * Copies a text with its closing zero into a movable global block and hands that to the clipboard
 * in the build's character format.
 */
#include "common/clipboard_text.h"

#include <cstring>
#include <tchar.h>
#include "common/memory.h"

int CopyTextToClipboard(const TCHAR* text) {
  CGlobalMem block;
  if (!block.Alloc(static_cast<DWORD>((_tcslen(text) + 1) * sizeof(TCHAR)), GMEM_MOVEABLE | GMEM_SHARE, 0)) return 0;
  std::memcpy(block.GetAddress(), text, (_tcslen(text) + 1) * sizeof(TCHAR));
#ifdef UNICODE
  return block.SetClipboard(CF_UNICODETEXT);
#else
  return block.SetClipboard(CF_TEXT);
#endif
}
