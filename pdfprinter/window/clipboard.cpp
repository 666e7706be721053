#include "window/clipboard.h"

#include "common/dll.h"
#include "common/file.h"

namespace {

// Filled on first use; (UINT)-1 until then.
UINT g_rtf_format = static_cast<UINT>(-1);

constexpr int kRichEditId = 300;

// A window that goes with the scope.
class ScopedWindow {
 public:
  explicit ScopedWindow(HWND window) : window_(window) {}
  ~ScopedWindow() {
    if (window_) DestroyWindow(window_);
  }
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

}  // namespace

UINT CClipboard::RtfFormat() {
  if (g_rtf_format == static_cast<UINT>(-1)) g_rtf_format = RegisterClipboardFormatA("Rich Text Format");
  return g_rtf_format;
}

CClipboard::CClipboard(HWND owner) : owner_(owner) { RtfFormat(); }

CClipboard::~CClipboard() { Close(); }

int CClipboard::Open() {
  if (!open_ && OpenClipboard(owner_)) open_ = 1;
  return open_;
}

void CClipboard::Close() {
  if (open_) CloseClipboard();
  open_ = 0;
}

int CClipboard::IsFormatAvailable(UINT format) {
  if (!Open()) return 0;
  return IsClipboardFormatAvailable(format) ? 1 : 0;
}

int CClipboard::GetRtfCharFormat(CHARFORMATA* format) {
  const UINT rtf = RtfFormat();
  if (!format || !IsFormatAvailable(rtf)) return 0;
  // The control opens the clipboard itself when it pastes.
  Close();
  // The rich-edit library is loaded from the system folder by its full path, never by a bare name
  // that the search order could resolve to a file in the current or program folder. It is needed
  // only while the control lives.
  TCHAR path[MAX_PATH];
  CDll library(GetSystemFilePath(TEXT("riched20.dll"), path), 1);
  if (!library.IsLoaded()) return 0;
  ScopedWindow edit(CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_DISABLED, 0, 0, 0, 0, GetDesktopWindow(),
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRichEditId)),
                                    GetModuleHandleA(nullptr), nullptr));
  if (!edit.get()) return 0;
  if (!SendMessageA(edit.get(), EM_CANPASTE, rtf, 0)) return 0;
  // Rich text that names no effect is plain; the control's own default (the system font, which is
  // bold) would otherwise show through.
  CHARFORMATA plain{};
  plain.cbSize = sizeof plain;
  plain.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  SendMessageA(edit.get(), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&plain));
  SendMessageA(edit.get(), EM_PASTESPECIAL, rtf, 0);
  SendMessageA(edit.get(), EM_SETSEL, 0, 1);
  ZeroMemory(format, sizeof *format);
  format->cbSize = sizeof *format;
  SendMessageA(edit.get(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(format));
  return 1;
}

CClipboardWatcher::CClipboardWatcher() : subclass_(this) {}

CClipboardWatcher::~CClipboardWatcher() { Stop(); }

int CClipboardWatcher::Start(HWND window, int delete_with_window, int quiet) {
  Stop();
  if (!subclass_.Subclass(window, 0, quiet)) return 0;
  window_ = window;
  delete_with_window_ = delete_with_window;
  next_viewer_ = SetClipboardViewer(window);
  return 1;
}

void CClipboardWatcher::Stop() {
  if (window_) ChangeClipboardChain(window_, next_viewer_);
  window_ = nullptr;
  next_viewer_ = nullptr;
  subclass_.Unsubclass();
}

void CClipboardWatcher::OnChangeChain(HWND removed, HWND after) {
  if (removed == next_viewer_) {
    next_viewer_ = after;
  } else if (next_viewer_) {
    SendMessageA(next_viewer_, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(removed), reinterpret_cast<LPARAM>(after));
  }
}

void CClipboardWatcher::OnWindowDestroyed() {
  Stop();
  if (delete_with_window_) delete this;
}

CClipboardWatcher::ChainWatch::~ChainWatch() = default;

int CClipboardWatcher::ChainWatch::BeforeMessage(HWND, UINT message, WPARAM wparam, LPARAM lparam, LRESULT*) {
  if (message == WM_CHANGECBCHAIN)
    owner_->OnChangeChain(reinterpret_cast<HWND>(wparam), reinterpret_cast<HWND>(lparam));
  return 1;
}

void CClipboardWatcher::ChainWatch::AfterMessage(HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
  // The window is still a window here, so it can still leave the chain.
  if (message == WM_NCDESTROY && window == owner_->window_) owner_->OnWindowDestroyed();
}
