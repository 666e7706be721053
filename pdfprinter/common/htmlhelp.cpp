#include "common/htmlhelp.h"

namespace {

// The control's entries by ordinal: 14 takes 8-bit texts, 15 UTF-16 ones.
#ifdef UNICODE
constexpr WORD kHtmlHelpOrdinal = 15;
#else
constexpr WORD kHtmlHelpOrdinal = 14;
#endif
constexpr UINT kShowTopicCommand = 1;

}  // namespace

CHtmlHelp::CHtmlHelp() = default;

CHtmlHelp::~CHtmlHelp() {
  if (module_) FreeLibrary(module_);
}

int CHtmlHelp::ShowTopic(const TCHAR* path, const TCHAR* topic) {
  if (!entry_) {
    if (!module_) module_ = LoadLibrary(TEXT("hhctrl.ocx"));
    if (!module_) return 0;
    entry_ = reinterpret_cast<HtmlHelpEntry>(
        reinterpret_cast<void*>(GetProcAddress(module_, MAKEINTRESOURCEA(kHtmlHelpOrdinal))));
    if (!entry_) {
      FreeLibrary(module_);
      module_ = nullptr;
      return 0;
    }
  }
  const HWND window = entry_(GetDesktopWindow(), path, kShowTopicCommand, reinterpret_cast<DWORD_PTR>(topic));
  return window && IsWindow(window) ? 1 : 0;
}
