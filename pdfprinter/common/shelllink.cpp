/*
 * Writes shell shortcuts to programs and to printers, and reads back which printer a shortcut
 * points to. A shortcut is a COM link object: its properties are set through IShellLinkA, then its
 * IPersistFile side saves or loads the file. Printers have no file path, so they are addressed by
 * item-id lists, the Printers folder's list followed by the printer's own item. Writing joins the
 * two parts; reading checks the first part and asks the folder to name the rest. Both directions
 * need COM to be initialised on the calling thread.
 */
#include "common/shelllink.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstring>
#include <cwchar>

#include "base/handle.h"
#include "common/globals.h"
#include "common/strconv.h"

// ---- item-id lists ----

UINT GetPidlSize(LPCITEMIDLIST pidl) {
  // A null list counts as empty, which lets ConcatPidls take null for either part.
  if (!pidl) return 0;
  UINT size = 0;
  const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
  for (;;) {
    USHORT cb;
    // Items have arbitrary byte lengths, so a size field may sit at an odd address; memcpy reads
    // it without an alignment demand.
    std::memcpy(&cb, p + size, sizeof cb);
    if (cb == 0) return size;
    // An item's size includes its own two size bytes, so adding it lands on the next item. Items
    // of 20 and 14 bytes give 34, with the zero terminator at bytes 34 and 35.
    size += cb;
  }
}

LPITEMIDLIST ConcatPidls(IMalloc* malloc, LPCITEMIDLIST first, LPCITEMIDLIST second) {
  if (!malloc) return nullptr;
  const UINT a = GetPidlSize(first);
  const UINT b = GetPidlSize(second);
  // The two extra bytes hold the zero size that ends the joined list; the parts are copied without
  // their own terminators. The caller frees the result with the same allocator.
  BYTE* out = static_cast<BYTE*>(malloc->Alloc(a + b + 2));
  if (!out) return nullptr;
  if (a) std::memcpy(out, first, a);
  if (b) std::memcpy(out + a, second, b);
  out[a + b] = 0;
  out[a + b + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(out);
}

int PidlStartsWith(IMalloc*, LPCITEMIDLIST pidl, LPCITEMIDLIST prefix) {
  const UINT a = GetPidlSize(pidl);
  const UINT b = GetPidlSize(prefix);
  // Equal bytes over the prefix also mean equal item boundaries, since the sizes are among the
  // bytes compared. A list equal to the prefix matches too.
  if (!pidl || !prefix || a < b) return 0;
  return std::memcmp(pidl, prefix, b) == 0 ? 1 : 0;
}

void StrRetToText(IMalloc* malloc, LPCITEMIDLIST pidl, STRRET* str, char* out, int size) {
  if (!out || size <= 0) return;
  // Emptied first, so a null str or an unknown type leaves an empty text.
  out[0] = 0;
  if (!str) return;
  switch (str->uType) {
    case STRRET_WSTR:
      WideToAnsi(out, size, str->pOleStr ? str->pOleStr : L"", CP_ACP);
      // The wide text belongs to the receiver of the STRRET and is freed here; clearing the
      // pointer keeps a second call from freeing it again.
      if (malloc && str->pOleStr) malloc->Free(str->pOleStr);
      str->pOleStr = nullptr;
      break;
    case STRRET_OFFSET:
      // The offset counts bytes from the start of the item list, so pidl must be the list the name
      // was asked for.
      if (pidl) StrCopyBounded(out, size, reinterpret_cast<const char*>(pidl) + str->uOffset);
      break;
    case STRRET_CSTR:
      StrCopyBounded(out, size, str->cStr);
      break;
    default:
      break;
  }
}

// ---- shell links ----

// Display names of items outside the file system (printers).
constexpr SHGDNF kIncludeNonFileSystem = 0x2000;

namespace {

// Takes the pointer by reference and clears it, so releasing twice does no harm.
template <class T>
void ReleaseIf(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

int SaveLink(IPersistFile* file, const char* link_path) {
  wchar_t wide[MAX_PATH];
  AnsiToWide(wide, MAX_PATH, link_path, CP_ACP);
  return SUCCEEDED(file->Save(wide, TRUE)) ? 1 : 0;
}

// Overwrites the link's entries in the shell's image lists with the icon taken from icon_file.
// ImageList_ReplaceIcon copies the image, so the extracted handles are not needed after the
// return.
void ReplaceSystemIcons(const char* link_path, const char* icon_file, int icon_index) {
  SHFILEINFOA info{};
  HICON large = nullptr, small = nullptr;
  ExtractIconExA(icon_file, icon_index, &large, &small, 1);
  const base::Icon owned_large(large), owned_small(small);
  // With SHGFI_SYSICONINDEX the call returns the image list itself and puts the link's index in
  // info.iIcon. Small and large icons live in separate lists, hence the second query below.
  HIMAGELIST list = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA(link_path, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (list && small) ImageList_ReplaceIcon(list, info.iIcon, small);
  list = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA(link_path, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_LARGEICON));
  if (list && large) ImageList_ReplaceIcon(list, info.iIcon, large);
}

}  // namespace

int CreateShortcut(const char* target, const char* link_path, const char* description,
                   const char* work_dir, int show_command, const char* arguments,
                   const char* icon_file, int icon_index) {
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return 0;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    ReleaseIf(link);
    return 0;
  }
  link->SetPath(target);
  if (description) link->SetDescription(description);
  if (work_dir) link->SetWorkingDirectory(work_dir);
  if (arguments) link->SetArguments(arguments);
  link->SetShowCmd(show_command);
  if (icon_file) link->SetIconLocation(icon_file, icon_index);
  // Saving writes the properties as they stand, so it has to come after the setters.
  const int saved = SaveLink(file, link_path);
  // The file must exist by now, because the icon index is looked up by its path. This step is for
  // Windows 9x only.
  if (saved && icon_file && CommonGlobals.OsVersionGlobals.Kind9x != 0)
    ReplaceSystemIcons(link_path, icon_file, icon_index);
  ReleaseIf(file);
  ReleaseIf(link);
  return saved;
}

namespace {

// The shell allocator, the desktop and the Printers folder with its item-id list.
struct PrintersFolder {
  IMalloc* malloc = nullptr;
  IShellFolder* desktop = nullptr;
  IShellFolder* folder = nullptr;
  LPITEMIDLIST pidl = nullptr;
  // Without bind only the folder's item-id list is fetched, which is enough to compare lists;
  // folder then stays null. A failure may leave some members set, and the destructor cleans those
  // up. Call it once per object, as it overwrites the pointers.
  bool Open(bool bind) {
    if (FAILED(SHGetMalloc(&malloc)) || FAILED(SHGetDesktopFolder(&desktop))) return false;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_PRINTERS, &pidl)) || !pidl) return false;
    if (!bind) return true;
    return SUCCEEDED(desktop->BindToObject(pidl, nullptr, IID_IShellFolder,
                                           reinterpret_cast<void**>(&folder)));
  }
  ~PrintersFolder() {
    // The list is freed through malloc, so this must precede the allocator's release.
    if (pidl && malloc) malloc->Free(pidl);
    ReleaseIf(folder);
    ReleaseIf(desktop);
    ReleaseIf(malloc);
  }
};

}  // namespace

int CreatePrinterShortcut(const char* printer_name, const char* link_path) {
  PrintersFolder printers;
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  int saved = 0;
  if (printers.Open(true) &&
      SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    IEnumIDList* items = nullptr;
    // EnumObjects can succeed with S_FALSE and no enumerator, so SUCCEEDED would not be enough
    // here.
    if (printers.folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items) == S_OK && items) {
      LPITEMIDLIST item = nullptr;
      ULONG fetched = 0;
      while (items->Next(1, &item, &fetched) == S_OK && item) {
        STRRET name{};
        // Fresh for each item, so a failed name lookup cannot match on the previous item's name.
        char text[256] = "";
        if (SUCCEEDED(printers.folder->GetDisplayNameOf(item, kIncludeNonFileSystem, &name)))
          StrRetToText(printers.malloc, item, &name, text, sizeof text);
        const bool equal = std::strcmp(text, printer_name) == 0;
        if (equal) {
          // The enumerated item is relative to the Printers folder, while a link needs the list
          // from the desktop down.
          LPITEMIDLIST full = ConcatPidls(printers.malloc, printers.pidl, item);
          if (full) {
            if (SUCCEEDED(link->SetIDList(full))) saved = SaveLink(file, link_path);
            printers.malloc->Free(full);
          }
        }
        printers.malloc->Free(item);
        item = nullptr;
        // The comparison result was kept so that the item could be freed before leaving the loop.
        if (equal) break;
      }
      items->Release();
    }
  }
  ReleaseIf(file);
  ReleaseIf(link);
  return saved;
}

int GetShortcutPrinter(const char* link_path, char* out, int size) {
  if (out && size > 0) out[0] = 0;
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  LPITEMIDLIST pidl = nullptr;
  int result = 0;
  PrintersFolder printers;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[MAX_PATH];
    AnsiToWide(wide, MAX_PATH, link_path, CP_ACP);
    // The Printers folder is looked up only after the link has yielded a list, and is not bound
    // until a name is wanted.
    if (SUCCEEDED(file->Load(wide, STGM_READ)) && SUCCEEDED(link->GetIDList(&pidl)) && pidl &&
        printers.Open(false) && PidlStartsWith(printers.malloc, pidl, printers.pidl)) {
      // Set before the name is read: a link into the folder answers 1 even if its name cannot be
      // had, and out then stays empty.
      result = 1;
      if (out && size > 0) {
        const UINT skip = GetPidlSize(printers.pidl);
        // Points into pidl rather than at a copy, so it is valid only until pidl is freed and must
        // not be freed itself. With a folder list of 20 bytes it starts at byte 20.
        LPCITEMIDLIST rest = reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(pidl) + skip);
        // Stored in the struct so that its destructor releases the folder.
        if (SUCCEEDED(printers.desktop->BindToObject(printers.pidl, nullptr, IID_IShellFolder,
                                                     reinterpret_cast<void**>(&printers.folder)))) {
          STRRET name{};
          if (SUCCEEDED(printers.folder->GetDisplayNameOf(rest, kIncludeNonFileSystem, &name)))
            StrRetToText(printers.malloc, rest, &name, out, size);
        }
      }
    }
  }
  if (pidl) CoTaskMemFree(pidl);
  ReleaseIf(file);
  ReleaseIf(link);
  return result;
}
