/*
 * Shows the package's message boxes and turns system error codes into text. The public functions
 * build a text from a printf format or from a numbered resource string with inserts ^1 to ^8, then
 * pass it to one function, which answers silently, asks a responder or shows a real box. Details
 * are set beforehand, wait in a module variable and go with the next box, whichever it is. A real
 * box with details or the retry/ignore type is caught by a thread hook as it is created, and a
 * subclass object then reworks its buttons.
 */
#include "common/msgbox.h"

#include <tchar.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/strconv.h"
#include "common/subclass.h"
#include "qfx_ids.h"

MsgBoxResponder::~MsgBoxResponder() = default;

namespace {

constexpr int kTextSize = 512;

TCHAR* g_details = nullptr;  // heap copy, owned by the module until a box takes it
// Nonzero only while a retry/ignore box waits to be created; the hook hands it to the subclass,
// which hides the Abort button.
UINT g_pending_type = 0;
HHOOK g_hook = nullptr;
// The title of the current box. The hook and the subclass recognise the box by it, so it is filled
// before MessageBox runs.
TCHAR g_box_title[128];
// Shared result buffer of the error text functions: the next call overwrites it, so callers copy
// what they want to keep.
TCHAR g_error_text[256];
MsgBoxResponder* g_responder = nullptr;

// The current owner; g_owner_saved holds the ones it replaced, oldest first.
HWND g_owner_top = nullptr;
HWND g_owner_saved[5];
int g_owner_count = 0;
int g_owner_overflow = 0;  // pushes beyond the saved ones: ignored, and so are their pops

TCHAR* DuplicateText(const TCHAR* text) {
  const std::size_t n = _tcslen(text) + 1;
  TCHAR* copy = static_cast<TCHAR*>(std::malloc(n * sizeof(TCHAR)));
  if (copy != nullptr) std::memcpy(copy, text, n * sizeof(TCHAR));
  return copy;
}

void ClearDetails() {
  std::free(g_details);
  g_details = nullptr;
}

// Bounded printf-style formatting: never more than size - 1 characters, never half a
// double-byte character.
void FormatBounded(TCHAR* dest, int size, const TCHAR* format, va_list args) {
  TCHAR buffer[1025];
  const int n = _vsntprintf(buffer, 1024, format, args);
  // When the text is cut, _vsntprintf returns a negative number and writes no terminator; at
  // exactly 1024 characters it writes none either. Both cases are closed here at index 1024.
  buffer[n < 0 ? 1024 : n] = 0;
  TStrCopyBounded(dest, size, buffer);
}

bool IsLeadAt(const TCHAR* p) {
#ifdef UNICODE
  (void)p;
  return false;
#else
  // A lead byte directly before the terminator counts as a single character, so loops that step by
  // two cannot jump past the end.
  return IsDbcsLead(static_cast<unsigned char>(*p)) && p[1] != 0;
#endif
}

// The numbered text with its inserts; the inserts used go to *inserts when asked.
void FormatNumbered(TCHAR* dest, int size, UINT id, va_list args, std::vector<tstring>* inserts) {
  // Emptied first, so a missing resource module or string leaves an empty text, which ShowBox does
  // not display.
  if (dest != nullptr && size > 0) dest[0] = 0;
  if (dest == nullptr || size <= 0 || CommonGlobals.ResourceModule == nullptr) return;
  TCHAR templ[1024];
  if (LoadString(CommonGlobals.ResourceModule, id, templ, 1024) <= 0) return;
  // The first pass only notes which insert numbers occur, because that decides how many arguments
  // may be read.
  bool used[8] = {};
  for (const TCHAR* p = templ; *p;) {
    if (IsLeadAt(p)) {
      p += 2;
    } else if (*p == TEXT('^') && p[1] >= TEXT('1') && p[1] <= TEXT('8')) {
      used[p[1] - TEXT('1')] = true;
      p += 2;
    } else {
      ++p;
    }
  }
  // Arguments are read in order of number, not of place, and one used twice is read once: "^2 in
  // ^1, ^2" takes two. Numbers have to run from ^1 without a gap, or the later ones find an empty
  // slot.
  const int n = static_cast<int>(std::count(used, used + 8, true));
  tstring slots[8];
  for (int i = 0; i < n; ++i) {
    // Each insert must be passed as a string pointer; numbers have to be turned into text first.
    // Null counts as empty.
    const TCHAR* arg = va_arg(args, const TCHAR*);
    slots[i] = arg ? arg : TEXT("");
  }
  if (inserts != nullptr) inserts->assign(slots, slots + n);
  tstring out;
  for (const TCHAR* p = templ; *p;) {
    // Double-byte characters are copied whole, since a trail byte may have the value of '^'.
    // Inserted text is not scanned again, so a "^1" inside an argument stays as it is.
    if (IsLeadAt(p)) {
      out.append(p, 2);
      p += 2;
    } else if (*p == TEXT('^') && p[1] >= TEXT('1') && p[1] <= TEXT('8')) {
      out += slots[p[1] - TEXT('1')];
      p += 2;
    } else {
      out += *p++;
    }
  }
  TStrCopyBounded(dest, size, out.c_str());
}

int ShowBox(UINT id, std::vector<tstring> inserts, const TCHAR* text, UINT type);

int BoxId(UINT type, UINT id, va_list args) {
  TCHAR text[kTextSize];
  std::vector<tstring> inserts;
  FormatNumbered(text, kTextSize, id, args, &inserts);
  return ShowBox(id, std::move(inserts), text, type);
}

int BoxFormat(UINT type, const TCHAR* format, va_list args) {
  TCHAR text[kTextSize];
  FormatBounded(text, kTextSize, format ? format : TEXT(""), args);
  return ShowBox(0, {}, text, type);
}

// Moves the controls from first_id to last_id (in z-order) so that the visible ones are centred
// horizontally in the dialog's client area.
void CenterDlgItemRangeH(HWND dialog, int first_id, int last_id) {
  HWND first = GetDlgItem(dialog, first_id);
  if (first == nullptr) return;
  std::vector<HWND> controls;
  RECT bounds{};
  bool any = false;
  for (HWND w = first; w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT)) {
    controls.push_back(w);
    // The style bit, not IsWindowVisible: the dialog itself is not shown yet at WM_INITDIALOG.
    if (GetWindowLongPtr(w, GWL_STYLE) & WS_VISIBLE) {
      RECT r;
      GetWindowRect(w, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      if (!any) bounds = r;
      else UnionRect(&bounds, &bounds, &r);
      any = true;
    }
    // If last_id is not among the following siblings, the walk runs on to the last one.
    if (GetDlgCtrlID(w) == last_id) break;
  }
  if (!any) return;
  RECT client;
  GetClientRect(dialog, &client);
  // In a client area 400 wide, controls spanning 50 to 250 get (400 - 200) / 2 - 50 = 50 and end
  // up at 100 to 300. Hidden controls do not count for the span but move by the same distance.
  const int dx = (client.right - (bounds.right - bounds.left)) / 2 - bounds.left;
  for (HWND w : controls) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(w, nullptr, r.left + dx, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Serves one message box: owns its details text, adds the button that shows it and hides Abort
// where the type asks for that. While the box is up it is also the top of the owner stack.
class CMsgBoxSubclass : public CSubclassWindow {
 public:
  CMsgBoxSubclass() = default;
  ~CMsgBoxSubclass() override;
  int BeforeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  void AfterMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

  TCHAR* details = nullptr;
  UINT type = 0;
  // Set once the box is on the owner stack, so the destructor pops only what this object pushed.
  int pushed = 0;

 private:
  void OnInitDialog(HWND box);
};

CMsgBoxSubclass::~CMsgBoxSubclass() {
  std::free(details);
  if (pushed) COwnerWindowStack::Pop();
}

int CMsgBoxSubclass::BeforeMessage(HWND window, UINT message, WPARAM wparam, LPARAM, LRESULT* result) {
  if (message == WM_COMMAND && LOWORD(wparam) == IDC_QF_DETAILS && details != nullptr && details[0]) {
    // The hook took the waiting details when it attached this object, so this inner box comes up
    // plain, without a details button of its own.
    MessageBox(window, details, g_box_title, MB_SETFOREGROUND | MB_ICONINFORMATION);
    *result = 0;
    return 0;
  }
  return 1;
}

void CMsgBoxSubclass::AfterMessage(HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
  // Handled after the dialog's own initialisation, when its title and buttons are in place to be
  // read and moved.
  if (message == WM_INITDIALOG) OnInitDialog(window);
}

void CMsgBoxSubclass::OnInitDialog(HWND box) {
  if ((details == nullptr || !details[0]) && type == 0) return;
  // The hook accepted the box by class alone where the title comes later (Wine); now the
  // title is there: leave alone a dialog that is not ours.
  TCHAR title[128];
  GetWindowText(box, title, 128);
  if (_tcscmp(title, g_box_title) != 0) return;
  // Boxes raised while this one is open get it as their owner.
  COwnerWindowStack::Push(box);
  pushed = 1;
  struct Button {
    int id;
    HWND window;
    RECT rect;
  };
  std::vector<Button> buttons;
  // The standard button identifiers lie in this range; those the box does not have are skipped.
  for (int id = IDOK; id <= IDHELP; ++id) {
    HWND w = GetDlgItem(box, id);
    if (w == nullptr) continue;
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    buttons.push_back({id, w, r});
  }
  if (buttons.empty()) return;
  // Identifiers do not follow the screen order: Yes, No, Cancel are 6, 7, 2. The gap, the place of
  // the new button and the range to centre all need left to right.
  std::stable_sort(buttons.begin(), buttons.end(), [](const Button& a, const Button& b) { return a.rect.left < b.rect.left; });
  int last_id = buttons.back().id;
  if (details != nullptr && details[0]) {
    // A single button has no neighbour to measure from, so a small gap is made from the edge
    // width; otherwise the distance between the first two is repeated.
    const int gap = buttons.size() == 1 ? 3 * GetSystemMetrics(SM_CXEDGE) : buttons[1].rect.left - buttons[0].rect.right;
    TCHAR caption[80];
    LoadStringArgs(caption, 80, IDS_DETAILS_BUTTON);
    const RECT& first = buttons.front().rect;
    const RECT& last = buttons.back().rect;
    HWND button = CreateWindow(TEXT("button"), caption, WS_CHILD | WS_VISIBLE, last.right + gap, first.top,
                               first.right - first.left, first.bottom - first.top, box,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_QF_DETAILS)),
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtr(box, GWLP_HINSTANCE)), nullptr);
    if (button != nullptr) {
      // A newly created control starts with the system font, so it takes over the font of the
      // first button.
      SendMessage(button, WM_SETFONT, SendMessage(buttons.front().window, WM_GETFONT, 0, 0), TRUE);
      // Placed behind the last button in z-order: that sets the tab order, and the centring walk
      // follows z-order and has to reach this button last.
      SetWindowPos(button, buttons.back().window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      last_id = IDC_QF_DETAILS;
    }
  }
  if ((type & 0xF) == MB_QF_RETRYIGNORE) {
    if (HWND abort = GetDlgItem(box, IDABORT)) {
      // Hidden before the centring, so that Abort no longer counts for the width. It can still
      // serve as the first control of the range.
      ShowWindow(abort, SW_HIDE);
      EnableWindow(abort, FALSE);
    }
  }
  CenterDlgItemRangeH(box, buttons.front().id, last_id);
}

LRESULT CALLBACK MsgBoxCbtHook(int code, WPARAM wparam, LPARAM lparam) {
  // Nothing waiting means nothing to attach, so other windows created on the thread pass through
  // untouched.
  if (code == HCBT_CREATEWND && (g_details != nullptr || g_pending_type != 0)) {
    HWND window = reinterpret_cast<HWND>(wparam);
    const CBT_CREATEWND* create = reinterpret_cast<const CBT_CREATEWND*>(lparam);
    TCHAR class_name[257] = {};
    GetClassName(window, class_name, 257);
    // The name can be a resource number instead of a pointer; reading that as a string would
    // crash.
    const TCHAR* name = (create && create->lpcs && create->lpcs->lpszName &&
                         !IS_INTRESOURCE(create->lpcs->lpszName))
                            ? create->lpcs->lpszName
                            : TEXT("");
    // Wine names the box only after it is created: an unnamed dialog made while our box is
    // being shown on this thread is accepted here and its title checked at WM_INITDIALOG.
    if (_tcscmp(class_name, TEXT("#32770")) == 0 && (name[0] == 0 || _tcscmp(name, g_box_title) == 0)) {
      CMsgBoxSubclass* sub = new (std::nothrow) CMsgBoxSubclass();
      if (sub != nullptr) {
        if (sub->Subclass(window, 1, 1)) {
          // The texts change hands only after the subclassing has worked. Clearing the globals
          // keeps a second dialog from taking them; after a failure they stay and ShowBox frees
          // them.
          sub->details = g_details;
          sub->type = g_pending_type;
          g_details = nullptr;
          g_pending_type = 0;
        } else {
          delete sub;
        }
      }
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

int ShowBox(UINT id, std::vector<tstring> inserts, const TCHAR* text, UINT type) {
  // Worked out before the type is rewritten below, while it still tells a retry/ignore box.
  const int answer = DefaultMsgBoxAnswer(type);
  // An empty text is treated like silent mode. The responder is told of the call, but its answer
  // is not used.
  if (CommonGlobals.Silent || text == nullptr || text[0] == 0) {
    if (g_responder != nullptr) {
      MsgBoxCall call{id, std::move(inserts), text ? text : TEXT(""), g_details ? g_details : TEXT(""), type, true};
      g_responder->Answer(call);
    }
    ClearDetails();
    return answer;
  }
  if (g_responder != nullptr) {
    MsgBoxCall call{id, std::move(inserts), text, g_details ? g_details : TEXT(""), type, false};
    // The details go before the responder runs, so a box raised from inside it starts without
    // them.
    ClearDetails();
    g_pending_type = 0;
    return g_responder->Answer(call);
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  MessageBeep(MB_OK);
  if ((type & 0xF) == MB_QF_RETRYIGNORE) {
    // MessageBox gets the Abort/Retry/Ignore set in place of the package's own type. The original
    // is kept first, as it tells the subclass to hide Abort.
    g_pending_type = type;
    type = (type & ~0xFu) | MB_ABORTRETRYIGNORE;
  }
  TStrCopyBounded(g_box_title, 128, CommonGlobals.AppTitle);
  bool installed = false;
  // Plain boxes need no hook. A box raised while another one's hook is in place uses that hook,
  // and `installed` lets only the call that set it remove it.
  if (g_hook == nullptr && (g_details != nullptr || g_pending_type != 0)) {
    g_hook = SetWindowsHookEx(WH_CBT, MsgBoxCbtHook, nullptr, GetCurrentThreadId());
    installed = g_hook != nullptr;
  }
  const int result = MessageBox(COwnerWindowStack::GetOwner(), text, g_box_title, type);
  if (installed) {
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
  // Frees whatever the hook did not take, so it cannot turn up in a later box.
  ClearDetails();
  g_pending_type = 0;
  return result;
}

}  // namespace

void SetMsgBoxResponder(MsgBoxResponder* responder) { g_responder = responder; }

int DefaultMsgBoxAnswer(UINT type) {
  // Only the low four bits name the button set; icon and foreground flags do not matter here.
  switch (type & 0xF) {
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_QF_RETRYIGNORE:
      return IDIGNORE;
    default:
      return IDOK;
  }
}

// The text is shown as it is, so unlike in the format functions a percent sign needs no care.
int PackageMessageBox(const TCHAR* text, UINT type) { return ShowBox(0, {}, text, type); }

// Each function needs its own va_start, hence a macro for the bodies. The extra arguments are the
// string's inserts, all string pointers.
#define QF_ID_FORM(name, type_word)      \
  int name(UINT id, ...) {               \
    va_list args;                        \
    va_start(args, id);                  \
    const int r = BoxId(type_word, id, args); \
    va_end(args);                        \
    return r;                            \
  }
// The first argument is a printf format: a text that may contain a percent sign has to be passed
// through "%s".
#define QF_FORMAT_FORM(name, type_word)              \
  int name(const TCHAR* format, ...) {               \
    va_list args;                                    \
    va_start(args, format);                          \
    const int r = BoxFormat(type_word, format, args); \
    va_end(args);                                    \
    return r;                                        \
  }

constexpr UINT kError = MB_SETFOREGROUND | MB_ICONERROR;
constexpr UINT kInfo = MB_SETFOREGROUND | MB_ICONINFORMATION;
QF_ID_FORM(MsgBoxErrorId, kError)
QF_FORMAT_FORM(MsgBoxError, kError)
QF_ID_FORM(MsgBoxInfoId, kInfo)
QF_FORMAT_FORM(MsgBoxInfo, kInfo)
QF_ID_FORM(MsgBoxInfoOkCancelId, kInfo | MB_OKCANCEL)
QF_FORMAT_FORM(MsgBoxInfoOkCancel, kInfo | MB_OKCANCEL)
QF_ID_FORM(MsgBoxRetryCancelId, kError | MB_RETRYCANCEL)
QF_FORMAT_FORM(MsgBoxRetryCancel, kError | MB_RETRYCANCEL)
QF_ID_FORM(MsgBoxRetryIgnoreId, kError | MB_QF_RETRYIGNORE)
QF_FORMAT_FORM(MsgBoxRetryIgnore, kError | MB_QF_RETRYIGNORE)
QF_ID_FORM(MsgBoxWarningId, MB_SETFOREGROUND | MB_ICONWARNING)
QF_FORMAT_FORM(MsgBoxWarning, MB_SETFOREGROUND | MB_ICONWARNING)
QF_ID_FORM(MsgBoxYesNoId, MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO)
QF_FORMAT_FORM(MsgBoxYesNo, MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO)
QF_ID_FORM(MsgBoxYesNoCancelId, MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNOCANCEL)
QF_FORMAT_FORM(MsgBoxYesNoCancel, MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNOCANCEL)

namespace {
// Gives the functions below, whose arguments are fixed, the va_list that BoxId expects.
int BoxIdArgs(UINT type, UINT id, ...) {
  va_list args;
  va_start(args, id);
  const int r = BoxId(type, id, args);
  va_end(args);
  return r;
}
}  // namespace

int MsgBoxErrorNumbers(int a, int b) {
  TCHAR first[16], second[16];
  // Fifteen characters are enough: the longest value, -2147483648, has eleven.
  _sntprintf(first, 15, TEXT("%d"), a);
  first[15] = 0;
  _sntprintf(second, 15, TEXT("%d"), b);
  second[15] = 0;
  return BoxIdArgs(kError, IDS_ERROR_NUMBERS, first, second);
}

int MsgBoxInternalError(const TCHAR* text) { return BoxIdArgs(kError, IDS_INTERNAL_ERROR, text); }
int MsgBoxErrorNoText() { return BoxIdArgs(kError, IDS_PRESENT); }

int MsgBoxLastError(const TCHAR* name) {
  // Read before anything else, since a later system call may replace the code.
  const DWORD code = GetLastError();
  TCHAR error[256];
  // Copied out of the shared error buffer, so nothing that runs while the box is prepared can
  // change it.
  TStrCopyBounded(error, 256, FormatSystemErrorText(code));
  return BoxIdArgs(kError, IDS_CALL_FAILED, name, error);
}

int MsgBoxSystemError(const TCHAR* name, DWORD code) {
  TCHAR error[256];
  TStrCopyBounded(error, 256, FormatSystemErrorText(code));
  return BoxIdArgs(kError, IDS_CALL_FAILED, name, error);
}

void SetMsgBoxDetails(const TCHAR* format, ...) {
  // The earlier details go in any case, so a null or empty format simply clears them.
  ClearDetails();
  if (format == nullptr || format[0] == 0) return;
  // A format this long would not fit the buffer, so it is copied whole and taken literally:
  // percent signs stay and arguments are ignored.
  if (_tcslen(format) >= 511) {
    g_details = DuplicateText(format);
    return;
  }
  TCHAR text[kTextSize];
  va_list args;
  va_start(args, format);
  FormatBounded(text, kTextSize, format, args);
  va_end(args);
  g_details = DuplicateText(text);
}

void SetMsgBoxDetailsId(UINT id, ...) {
  ClearDetails();
  if (id == 0) return;
  TCHAR text[kTextSize];
  va_list args;
  va_start(args, id);
  FormatNumbered(text, kTextSize, id, args, nullptr);
  va_end(args);
  // A string that was not found or is empty leaves no details, and so no button.
  if (text[0]) g_details = DuplicateText(text);
}

// Answers `dest` itself, so the call can stand inside an expression; it is empty if the string
// cannot be loaded.
TCHAR* LoadStringArgs(TCHAR* dest, int size, UINT id, ...) {
  va_list args;
  va_start(args, id);
  FormatNumbered(dest, size, id, args, nullptr);
  va_end(args);
  return dest;
}

TCHAR* LoadStringArgsV(TCHAR* dest, int size, UINT id, va_list args) {
  FormatNumbered(dest, size, id, args, nullptr);
  return dest;
}

namespace {

void PlatformText(DWORD code, TCHAR* dest, int size) {
  dest[0] = 0;
  if (code == 0) return;
  // System messages can contain inserts such as %1; with no arguments to fill them, they must be
  // left as they are.
  if (!FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, dest,
                     static_cast<DWORD>(size), nullptr))
    dest[0] = 0;
}

}  // namespace

const TCHAR* FormatSystemErrorText(DWORD code) {
  g_error_text[0] = 0;
  if (code == 0) return g_error_text;
  TCHAR platform[256];
  PlatformText(code, platform, 256);
  if (platform[0] == 0) return g_error_text;
  // The result is made to follow a sentence: "Access is denied." with its line break becomes a
  // full stop, an empty line and "Access is denied". Code 0 or an unknown code gives an empty
  // text.
  _sntprintf(g_error_text, 255, TEXT(".\n\n%s"), platform);
  g_error_text[255] = 0;
  int len = static_cast<int>(_tcslen(g_error_text));
  while (len > 0 && (g_error_text[len - 1] == TEXT('\r') || g_error_text[len - 1] == TEXT('\n'))) g_error_text[--len] = 0;
  // One final full stop goes; found character by character so a trail byte is never taken for it.
  int last = -1;
  for (int i = 0; i < len;) {
    last = i;
    i += IsLeadAt(g_error_text + i) ? 2 : 1;
  }
  if (last >= 0 && last == len - 1 && g_error_text[last] == TEXT('.')) g_error_text[last] = 0;
  return g_error_text;
}

const TCHAR* GetLastErrorText() { return FormatSystemErrorText(GetLastError()); }

void CopyLastErrorText(TCHAR* dest, int size) { TStrCopyBounded(dest, size, GetLastErrorText()); }

const TCHAR* GetSystemErrorTextPlain(DWORD code) {
  // The system's wording without the leading stop and blank line, and with its closing line break
  // left on. It uses the same shared buffer.
  PlatformText(code, g_error_text, 256);
  return g_error_text;
}

const TCHAR* GetLastErrorTextPlain() { return GetSystemErrorTextPlain(GetLastError()); }

void COwnerWindowStack::Push(HWND window) {
  // A null window is not counted, so it must not be matched by a Pop.
  if (window == nullptr) return;
  if (g_owner_count == 5) {
    ++g_owner_overflow;
    return;
  }
  // Pushing A and then B saves null and A and leaves B on top; one Pop brings A back.
  g_owner_saved[g_owner_count++] = g_owner_top;
  g_owner_top = window;
}

void COwnerWindowStack::Pop() {
  // Ignored pushes are the latest ones, so their pops come first and must leave the saved owners
  // alone.
  if (g_owner_overflow > 0) {
    --g_owner_overflow;
    return;
  }
  if (g_owner_count == 0) return;
  g_owner_top = g_owner_saved[--g_owner_count];
}

// Picks the popup last active over the owner, so a new box opens above a dialog already standing
// there.
HWND COwnerWindowStack::GetOwner() { return g_owner_top ? GetLastActivePopup(g_owner_top) : nullptr; }
