// The shell's links and item-id lists: shortcuts to programs and to printers of the Printers folder.
#pragma once

#include <windows.h>
#include <shlobj.h>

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
