// Searches in 8-bit texts that never match the trail byte of a double-byte character, and the
// shell's links and item-id lists (shortcuts to programs and to printers of the Printers folder).
//
// The searches take a flag: below 0 follows the system's double-byte setting (DbcsEnabled), 0
// searches plain bytes, anything else searches character by character. A character is one byte,
// or a lead byte (high 8 bits) with its trail byte (low 8 bits).
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstddef>

char* StrChrDbcs(const char* text, unsigned ch, int dbcs);
char* StrRChrDbcs(const char* text, unsigned ch, int dbcs);
char* StrPBrkDbcs(const char* text, const char* set, int dbcs);
char* StrStrDbcs(const char* text, const char* sub, int dbcs);
// The plain library searches in the same shape (no double-byte handling).
std::size_t StrCSpnDbcs(const char* text, const char* set, int dbcs);
std::size_t StrSpnDbcs(const char* text, const char* set, int dbcs);
char* StrTokDbcs(char* text, const char* delimiters, int dbcs);

// Whether the byte starts a double-byte character under the flag's rule.
bool IsLeadByteFor(unsigned char byte, int dbcs);

// Shell links (8-bit texts; COM is initialised on the calling thread). 1 when the link was saved.
int CreateShortcut(const char* target, const char* link_path, const char* description,
                   const char* work_dir, int show_command, const char* arguments,
                   const char* icon_file, int icon_index);
int CreatePrinterShortcut(const char* printer_name, const char* link_path);
// 1 when the link points into the Printers folder; out (when given) receives the printer's name.
int GetShortcutPrinter(const char* link_path, char* out, int size);

void StrRetToText(IMalloc* malloc, LPCITEMIDLIST pidl, STRRET* str, char* out, int size);
// Bytes of an item-id list without its terminator; 0 for none.
UINT GetPidlSize(LPCITEMIDLIST pidl);
// A new list from the allocator: first followed by second; null when the allocation fails.
LPITEMIDLIST ConcatPidls(IMalloc* malloc, LPCITEMIDLIST first, LPCITEMIDLIST second);
int PidlStartsWith(IMalloc* malloc, LPCITEMIDLIST pidl, LPCITEMIDLIST prefix);
