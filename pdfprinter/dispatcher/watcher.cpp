#include "dispatcher/watcher.h"

#include <tchar.h>
#include <winspool.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/handle.h"
#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/packagefind.h"
#include "common/printer.h"
#include "common/strconv.h"
#include "common/titles.h"

namespace {

constexpr UINT kBroadcastTimeoutMs = 1000;
constexpr TCHAR kPublishKey[] = TEXT("PublishSettings");

// The printer's stored defaults take the block when they differ from it (administrators only).
void StoreDefaultDevMode(HANDLE printer, const DriverDevMode& block) {
  const int nt4 = CommonGlobals.OsVersionGlobals.KindNt == 1;
  std::vector<BYTE> stored;
  const int have = nt4 ? CPrinter::GetDfltDevMode(printer, &stored, 1) : CPrinter::GetGlobalDevMode(printer, &stored, 1);
  const auto* begin = reinterpret_cast<const BYTE*>(&block);
  if (have && stored.size() == sizeof block && std::memcmp(stored.data(), begin, sizeof block) == 0) return;
  DEVMODE* dm = const_cast<DEVMODE*>(&block.dm);
  if (nt4) {
    // Level 2 carries the whole printer: its current record with the new defaults.
    DWORD needed = 0;
    GetPrinter(printer, 2, nullptr, 0, &needed);
    if (!needed) return;
    std::vector<BYTE> info(needed);
    if (!GetPrinter(printer, 2, info.data(), needed, &needed)) return;
    auto* two = reinterpret_cast<PRINTER_INFO_2*>(info.data());
    two->pDevMode = dm;
    two->pSecurityDescriptor = nullptr;
    SetPrinter(printer, 2, info.data(), 0);
  } else {
    PRINTER_INFO_8 eight = {dm};
    SetPrinter(printer, 8, reinterpret_cast<BYTE*>(&eight), 0);
  }
}

}  // namespace

CRegistryWatcher::CRegistryWatcher(HKEY root, const TCHAR* path, int names, int values, int subtree)
    : root_(root), names_(names), values_(values), subtree_(subtree) {
  const size_t length = path ? _tcslen(path) : 0;
  path_ = new (std::nothrow) TCHAR[length + 1];
  if (path_) {
    if (length) std::memcpy(path_, path, length * sizeof(TCHAR));
    path_[length] = 0;
  }
}

CRegistryWatcher::~CRegistryWatcher() {
  // The thread reads the path: it ends before the path goes.
  Stop(1, 0);
  delete[] path_;
}

int CRegistryWatcher::OpenWatched() { return path_ && key_.CreateF(root_, TEXT("%s"), path_); }

int CRegistryWatcher::DoWork() {
  if (!OpenWatched()) return 0;
  const base::Handle owned_event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  HANDLE changed = owned_event.get();
  if (!changed) return 0;
  HANDLE waits[2] = {GetStopEvent(), changed};
  const DWORD filter = (names_ ? REG_NOTIFY_CHANGE_NAME : 0) | (values_ ? REG_NOTIFY_CHANGE_LAST_SET : 0);
  // The next notification is asked for before each change is handled: a change made while the
  // handling runs is then told again rather than lost.
  auto watch = [&] { return RegNotifyChangeKeyValue(key_.GetKey(), subtree_ ? TRUE : FALSE, filter, changed, TRUE) == ERROR_SUCCESS; };
  if (watch()) {
    for (;;) {
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
      if (!ResetEvent(changed)) break;
      // A key deleted meanwhile (and perhaps made again) is opened anew; the open key is kept
      // otherwise, since a fresh handle is not always told of later changes.
      if (!key_.RefreshInfo() && (!OpenWatched() || !key_.RefreshInfo())) break;
      if (!watch() || !OnChange()) break;
    }
  }
  return 0;
}

CPublishSettingsWatcher::CPublishSettingsWatcher()
    : CRegistryWatcher(HKEY_CURRENT_USER, (tstring(QF_PRODUCT_KEY) + TEXT("\\") + kPublishKey).c_str(), 1, 1, 1) {}

CPublishSettingsWatcher::~CPublishSettingsWatcher() { Stop(1, 0); }

int CPublishSettingsWatcher::OnChange() {
  BroadcastPublishedSettings(&key_, IsUserAdmin() > 0, 1);
  return 1;
}

void BroadcastPublishedSettings(CRegistryKey* key, int administrator, int run) {
  if (!run) return;
  CRegistryKey fresh;
  if (!key) {
    // A mark written while no dispatcher ran is covered too: every printer is published once.
    const tstring path = tstring(QF_PRODUCT_KEY) + TEXT("\\") + kPublishKey;
    RegDeleteTree(HKEY_CURRENT_USER, path.c_str());
    if (!fresh.CreateF(HKEY_CURRENT_USER, TEXT("%s"), path.c_str())) return;
    TCHAR printer[MAX_PATH];
    for (int i = 0; FindPackagePrinter(i, printer); ++i) {
      TCHAR name[MAX_PATH];
      if (BackslashesToCommasN(name, MAX_PATH, printer)) fresh.SetDword(name, 1);
    }
    key = &fresh;
  }
  // The names first: resetting a mark while walking the values would disturb the walk.
  std::vector<tstring> marked;
  DWORD value = 0;
  for (const TCHAR* name = key->FirstDwordValue(&value); name; name = key->NextDwordValue(&value))
    if (value) marked.emplace_back(name);
  for (const tstring& mark : marked) {
    key->SetDword(mark.c_str(), 0);
    TCHAR printer[MAX_PATH];
    TStrCopyBounded(printer, MAX_PATH, mark.c_str());
    for (TCHAR* p = printer; *p; ++p)
      if (*p == TEXT(',')) *p = TEXT('\\');
    if (CommonGlobals.OsVersionGlobals.KindNt) {
      CPrinter opened(printer, administrator ? 2 : 0, nullptr, nullptr);
      if (!opened.GetHandle() || !opened.GetDevMode()) return;
      DriverDevMode block;
      BuildJobDevMode(opened.GetHandle(), TEXT(""), printer, nullptr, 0, &block);
      if (administrator && !IsUncName(printer)) StoreDefaultDevMode(opened.GetHandle(), block);
      WriteSpoolerDevMode(printer, &block, administrator, run);
    }
    DWORD_PTR answer = 0;
    SendMessageTimeout(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(printer), SMTO_NORMAL,
                       kBroadcastTimeoutMs, &answer);
  }
}

CFolderWatcher::CFolderWatcher(const char* folder, Callback callback, void* context)
    : folder_(folder ? folder : ""), callback_(callback), context_(context) {}

CFolderWatcher::~CFolderWatcher() { Stop(1, 0); }

int CFolderWatcher::DoWork() {
  HANDLE change = FindFirstChangeNotificationA(folder_.c_str(), FALSE,
                                               FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME);
  if (change == INVALID_HANDLE_VALUE) return 0;
  HANDLE waits[2] = {GetStopEvent(), change};
  // As with the registry: the next notification is asked for before the change is handled.
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 && FindNextChangeNotification(change))
    if (callback_) callback_(context_);
  FindCloseChangeNotification(change);
  return 0;
}
