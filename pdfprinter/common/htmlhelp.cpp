#include "common/htmlhelp.h"

#include "common/file.h"

namespace {

// The control's entries by ordinal: 14 takes 8-bit texts, 15 UTF-16 ones.
#ifdef UNICODE
constexpr WORD kHtmlHelpOrdinal = 15;
#else
constexpr WORD kHtmlHelpOrdinal = 14;
#endif
constexpr UINT kShowTopicCommand = 1;   // HH_DISPLAY_TOC
constexpr UINT kCloseAllCommand = 18;   // HH_CLOSE_ALL

}  // namespace

CHtmlHelp::CHtmlHelp() = default;

CHtmlHelp::~CHtmlHelp() {
  Close();
  library_.Detach();
}

int CHtmlHelp::ShowTopic(const TCHAR* path, const TCHAR* topic) {
  if (!entry_) {
    // From the system folder by its full path: a bare name would also find a file of that name in
    // the program's or the current folder.
    TCHAR control[MAX_PATH];
    if (!library_.IsLoaded() && !library_.Load(GetSystemFilePath(TEXT("hhctrl.ocx"), control), 1)) return 0;
    entry_ = reinterpret_cast<HtmlHelpEntry>(
        reinterpret_cast<void*>(GetProcAddress(library_.Module(), MAKEINTRESOURCEA(kHtmlHelpOrdinal))));
    if (!entry_) {
      library_.Free();
      return 0;
    }
  }
  const HWND window = entry_(GetDesktopWindow(), path, kShowTopicCommand, reinterpret_cast<DWORD_PTR>(topic));
  return window && IsWindow(window) ? 1 : 0;
}

void CHtmlHelp::Close() {
  if (!entry_) return;
  entry_(nullptr, nullptr, kCloseAllCommand, 0);
  entry_ = nullptr;
}
