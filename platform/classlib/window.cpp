/*
 * Ties window objects to window handles and carries each message from the system to the object's
 * tables. A process-wide table under a lock maps handles to objects, while the creation hook, the
 * pending object and the tool tip are kept per thread. ClasslibWindowProc looks the object up and
 * calls WindowProc, which runs OnWndMsg and falls back to the procedure the window had before. A
 * parent's notification is first offered to the control it came from. BeginCreate and EndCreate
 * must be paired around a creation, and an object may delete itself only in PostNcDestroy, the
 * last thing called on it.
 */
#include "classlib/window.h"

#include "classlib/tooltip.h"

#include <unordered_map>

// ---- runtime records ----

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // The walk starts with the record itself, so a class counts as derived from itself.
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
    if (c == base) return true;
  }
  return false;
}

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};
CObject::CObject() = default;
CObject::~CObject() = default;
const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

CLASSLIB_IMPLEMENT_RUNTIME(CWnd, CObject)

namespace {

// Windows and their objects, for every thread of the process: a page made on one thread may be
// asked for by the sheet's thread.
class HandleMap {
 public:
  HandleMap() { InitializeCriticalSection(&lock_); }
  void Set(HWND window, CWnd* object) {
    EnterCriticalSection(&lock_);
    // An exception from the insertion must not skip the LeaveCriticalSection below, or the next
    // thread to look up a window would wait for ever.
    try {
      map_[window] = object;
    } catch (...) {
    }
    LeaveCriticalSection(&lock_);
  }
  void Remove(HWND window) {
    EnterCriticalSection(&lock_);
    map_.erase(window);
    LeaveCriticalSection(&lock_);
  }
  // The lock guards the table and not the object: the pointer is used after the lock is released,
  // so the object's lifetime is the caller's concern.
  CWnd* Find(HWND window) {
    EnterCriticalSection(&lock_);
    auto it = map_.find(window);
    CWnd* object = it == map_.end() ? nullptr : it->second;
    LeaveCriticalSection(&lock_);
    return object;
  }

 private:
  CRITICAL_SECTION lock_;
  std::unordered_map<HWND, CWnd*> map_;
};

HandleMap& Handles() {
  static HandleMap* map = new HandleMap;  // lives as long as the process: windows may outlive statics
  return *map;
}

// The calling thread's creation hook.
struct CreateState {
  HHOOK hook = nullptr;
  // Counts the BeginCreate calls not yet ended; the hook stays while it is above zero.
  int depth = 0;
  CWnd* pending = nullptr;
};
CreateState& ThreadCreateState() {
  thread_local CreateState state;
  return state;
}

// The window's own procedure, kept beside the object's copy so that a message that arrives after
// the object let go (a stray one during destruction) still reaches it.
const char kPreviousProc[] = "ClasslibPreviousProc";

// The calling thread's tool-tip state.
struct TipState {
  HWND tip = nullptr;
  HWND owner = nullptr;  // the window whose hit test found the tool
  INT_PTR hit = -1;
  // The description as it was added: the control finds a tool by its window and id, so removing it
  // needs this copy.
  TOOLINFOA tool = {};
  UINT class_flags = 0;  // the class library's own flags of the tool
};
TipState& ThreadTips() {
  thread_local TipState state;
  return state;
}

// The non-client range counts too, so a pointer that moves onto the frame leads to a new hit test
// and the old tool is dropped.
bool IsMouseMessage(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

}  // namespace

// The system calls this with the new handle before the window gets its first message, which is why
// the object's table sees WM_NCCREATE. The pending object is cleared before it is attached, so
// that child windows made during the same creation are not taken for it.
LRESULT CALLBACK ClasslibCreateHook(int code, WPARAM wparam, LPARAM lparam) {
  CreateState& state = ThreadCreateState();
  if (code == HCBT_CREATEWND && state.pending) {
    CWnd* object = state.pending;
    state.pending = nullptr;
    object->AttachSubclassed(reinterpret_cast<HWND>(wparam));
  }
  // The answer matters: a nonzero value for HCBT_CREATEWND would stop the window from being made.
  return CallNextHookEx(state.hook, code, wparam, lparam);
}

LRESULT CALLBACK ClasslibWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CWnd* object = CWnd::FromHandle(window);
  if (!object) {
    auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, kPreviousProc));
    return previous ? CallWindowProcA(previous, window, message, wparam, lparam)
                    : DefWindowProcA(window, message, wparam, lparam);
  }
  LRESULT result = 0;
  try {
    result = object->WindowProc(message, wparam, lparam);
  } catch (...) {
    // An exception must not pass through the system's code that called this procedure, so the
    // message is answered with 0.
    result = 0;
  }
  if (message == WM_NCDESTROY) {
    // The window is gone: the object lets go of it, gives the window its own procedure back and
    // may delete itself.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == ClasslibWindowProc &&
        object->previous_) {
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(object->previous_));
    }
    RemovePropA(window, kPreviousProc);
    Handles().Remove(window);
    // The handle is cleared before PostNcDestroy so that an object deleting itself there finds no
    // window to release in its destructor. Nothing may touch the object after that call.
    object->m_hWnd = nullptr;
    object->previous_ = nullptr;
    try {
      object->PostNcDestroy();
    } catch (...) {
    }
  }
  return result;
}

CWnd::CWnd() = default;
CWnd::~CWnd() {
  if (m_hWnd) {
    // The window outlives its object only by mistake; it must not reach freed memory.
    HWND window = m_hWnd;
    // An object that came by Attach has no previous_, as the window's procedure was never changed;
    // dropping its table entry is enough.
    if (previous_) UnsubclassWindow();
    Handles().Remove(window);
    m_hWnd = nullptr;
  }
}

CWnd* CWnd::FromHandle(HWND window) { return window ? Handles().Find(window) : nullptr; }

// The table entry is made before the procedure is changed, so the first message to reach
// ClasslibWindowProc already finds the object.
void CWnd::AttachSubclassed(HWND window) {
  m_hWnd = window;
  Handles().Set(window, this);
  auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ClasslibWindowProc)));
  // Keeping our own procedure as the previous one would make the default handling call itself
  // without end; with null it goes to the system's default procedure.
  if (previous == ClasslibWindowProc) previous = nullptr;
  previous_ = previous;
  SetPropA(window, kPreviousProc, reinterpret_cast<HANDLE>(previous));
}

// Nested calls share one hook: the first takes depth from 0 to 1 and installs it, a second takes
// it to 2 and only replaces the pending object. EndCreate then goes from 2 to 1 and leaves the
// hook, and from 1 to 0 removes it.
void CWnd::BeginCreate(CWnd* object) {
  CreateState& state = ThreadCreateState();
  if (state.depth++ == 0 && !state.hook) {
    state.hook = SetWindowsHookExA(WH_CBT, ClasslibCreateHook, nullptr, GetCurrentThreadId());
  }
  state.pending = object;
}

void CWnd::EndCreate() {
  CreateState& state = ThreadCreateState();
  // The test for a positive depth keeps an unmatched call from driving the count below zero.
  // Clearing pending matters when no window was made: the pointer would otherwise stay behind for
  // a later creation.
  if (state.depth > 0 && --state.depth == 0) {
    state.pending = nullptr;
    if (state.hook) UnhookWindowsHookEx(state.hook);
    state.hook = nullptr;
  }
}

BOOL CWnd::CreateEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, const RECT& rect,
                    HWND parent, UINT id_or_menu, void* param) {
  if (m_hWnd) return FALSE;
  BeginCreate(this);
  // The rectangle holds edges, while the system wants a size: left 10, top 20, right 110, bottom
  // 70 gives a window of 100 by 50.
  HWND window = CreateWindowExA(ex_style, class_name, title, style, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id_or_menu)),
                                GetModuleHandleA(nullptr), param);
  EndCreate();
  // Success needs both a window and the hook having attached this object to that very window.
  return window != nullptr && m_hWnd == window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  // One object has one window and one window one object; a second pairing is refused and not
  // replaced.
  if (m_hWnd || !window || FromHandle(window)) return FALSE;
  AttachSubclassed(window);
  return TRUE;
}

HWND CWnd::UnsubclassWindow() {
  HWND window = m_hWnd;
  if (!window) return nullptr;
  if (previous_) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  RemovePropA(window, kPreviousProc);
  Handles().Remove(window);
  previous_ = nullptr;
  m_hWnd = nullptr;
  return window;
}

// The window's messages do not reach the object's tables, but FromHandle finds it, so it still
// takes part in reflection and pre-translation.
BOOL CWnd::Attach(HWND window) {
  if (m_hWnd || !window || FromHandle(window)) return FALSE;
  m_hWnd = window;
  Handles().Set(window, this);
  return TRUE;
}

// Only the table entry and the handle are dropped; the window's procedure stays as it is, so this
// undoes Attach, while UnsubclassWindow undoes SubclassWindow.
HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window) Handles().Remove(window);
  m_hWnd = nullptr;
  return window;
}

// WM_NCDESTROY arrives within this call, so an object that deletes itself in PostNcDestroy is gone
// when it returns.
BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  Message m = {message, wparam, lparam, 0};
  // A handler may send this window further messages, so the outer one is remembered and put back.
  // That write to current_ comes after the handlers, so the object must still exist then; deleting
  // it in a handler would break this.
  Message* outer = current_;
  current_ = &m;
  const bool handled = OnWndMsg(m);
  const LRESULT result = handled ? m.result : DefWindowProc(message, wparam, lparam);
  current_ = outer;
  return result;
}

namespace {

// The control a parent's message came from, for reflection.
HWND ReflectionSource(HWND parent, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NOTIFY:
      return lparam ? reinterpret_cast<const NMHDR*>(lparam)->hwndFrom : nullptr;
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Null for a command from a menu or an accelerator, which is then not reflected.
      return reinterpret_cast<HWND>(lparam);
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // For a menu item hwndItem holds a menu handle, not a window.
      return item && item->CtlType != ODT_MENU ? item->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lparam);
      // This structure carries no window handle, so the control is found by its id.
      return item && item->CtlType != ODT_MENU ? GetDlgItem(parent, static_cast<int>(item->CtlID)) : nullptr;
    }
    case WM_DELETEITEM: {
      auto* item = reinterpret_cast<const DELETEITEMSTRUCT*>(lparam);
      return item ? item->hwndItem : nullptr;
    }
    case WM_COMPAREITEM: {
      auto* item = reinterpret_cast<const COMPAREITEMSTRUCT*>(lparam);
      return item ? item->hwndItem : nullptr;
    }
    default:
      return nullptr;
  }
  (void)wparam;
}

bool Matches(const MessageEntry& entry, const Message& m) {
  if (entry.message != m.message) return false;
  UINT code = 0, id = 0;
  // A reflected WM_COMMAND is 0xBC00 + 0x111 = 0xBD11; taking the base off gives 0x111 again, so
  // code and id are compared for it as for the direct message.
  const UINT base = m.message >= kReflectBase ? m.message - kReflectBase : m.message;
  if (base == WM_COMMAND) {
    code = HIWORD(m.wparam);
    id = LOWORD(m.wparam);
  } else if (base == WM_NOTIFY) {
    if (!m.lparam) return false;
    auto* header = reinterpret_cast<const NMHDR*>(m.lparam);
    code = header->code;
    id = static_cast<UINT>(header->idFrom);
  } else {
    return true;
  }
  // Both ends of the id range count: an entry for 100 to 105 with kAnyCode takes id 105 and
  // refuses 106.
  return (entry.code == kAnyCode || entry.code == code) && id >= entry.first_id && id <= entry.last_id;
}

}  // namespace

bool CWnd::OnWndMsg(Message& m) {
  // Reflected messages lie at or above kReflectBase and so are not reflected a second time when
  // the control runs this same method.
  if (m.message < kReflectBase) {
    HWND source = ReflectionSource(m_hWnd, m.message, m.wparam, m.lparam);
    CWnd* child = source && source != m_hWnd ? FromHandle(source) : nullptr;
    if (child && child->OnChildNotify(m.message, m.wparam, m.lparam, &m.result)) return true;
  }
  for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MessageEntry* entry = map->entries; entry->handler; ++entry) {
      // A handler that answers false does not end the search: later entries of the same table and
      // then the base tables are still tried.
      if (Matches(*entry, m) && (this->*(entry->handler))(m)) return true;
    }
  }
  return false;
}

bool CWnd::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  Message m = {kReflectBase + message, wparam, lparam, 0};
  Message* outer = current_;
  current_ = &m;
  const bool handled = OnWndMsg(m);
  current_ = outer;
  // The parent's result is written only when the control took the message, so a refused one leaves
  // it as it was for the parent's own handlers.
  if (handled && result) *result = m.result;
  return handled;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (!m_hWnd) return 0;
  return previous_ ? CallWindowProcA(previous_, m_hWnd, message, wparam, lparam)
                   : ::DefWindowProcA(m_hWnd, message, wparam, lparam);
}

LRESULT CWnd::Default() {
  // A reflected message was sent to the parent, and the control's own procedure has no meaning for
  // its number, so there is no default to run.
  if (!current_ || current_->message >= kReflectBase) return 0;
  return DefWindowProc(current_->message, current_->wparam, current_->lparam);
}

// Does nothing, so an object on the stack or inside another survives its window; a class made with
// new can override it to delete itself.
void CWnd::PostNcDestroy() {}

const MessageMap* CWnd::GetMessageMap() const { return ThisMessageMap(); }
const MessageMap* CWnd::ThisMessageMap() {
  // The root table holds only the end mark and has no base, which ends the walk in OnWndMsg.
  static const MessageEntry entries[] = {{0, 0, 0, 0, nullptr}};
  static const MessageMap map = {nullptr, entries};
  return &map;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swp_flags) {
  const DWORD style = GetStyle();
  // Removal comes first, so a bit named in both arguments ends up set: style 5, remove 4, add 6
  // gives 1 | 6 = 7.
  const DWORD changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
  // Without flags the window is not told to refresh; a change to its frame needs SWP_FRAMECHANGED
  // here to show.
  if (swp_flags) {
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swp_flags);
  }
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swp_flags) {
  const DWORD style = GetExStyle();
  const DWORD changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
  if (swp_flags) {
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swp_flags);
  }
  return TRUE;
}

CString CWnd::GetWindowText() const {
  CString text;
  const int length = m_hWnd ? GetWindowTextLengthA(m_hWnd) : 0;
  if (length <= 0) return text;
  // One more byte for the terminator. The length asked for may exceed the text that is copied, so
  // the buffer is cut to the count really received.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  const int got = ::GetWindowTextA(m_hWnd, buffer.data(), length + 1);
  buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  text = buffer.c_str();
  return text;
}

RECT CWnd::GetWindowRect() const {
  RECT rect = {0, 0, 0, 0};
  if (m_hWnd) ::GetWindowRect(m_hWnd, &rect);
  return rect;
}

RECT CWnd::GetClientRect() const {
  RECT rect = {0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &rect);
  return rect;
}

// ---- pre-translation and tool tips ----

BOOL CWnd::PreTranslateMessage(MSG* msg) {
  if (!tool_tips_ || !m_hWnd) return FALSE;
  TipState& tips = ThreadTips();
  const bool click = msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN ||
                     msg->message == WM_MBUTTONDOWN;
  // A key or a click hides the tip, except a click on a tool whose hit test set TTF_NOTBUTTON.
  // Each path here answers FALSE, so the message is still dispatched.
  if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN ||
      (click && !(tips.hit != -1 && (tips.class_flags & TTF_NOTBUTTON)))) {
    CancelToolTips();
    return FALSE;
  }
  if (!IsMouseMessage(msg->message)) return FALSE;
  // The tip belongs to the window it was made for and goes with it: a later window makes its own.
  if (tips.tip && !::IsWindow(tips.tip)) {
    tips = TipState();
    classlib::SetThreadToolTip(nullptr);
  }
  if (!tips.tip) {
    tips.tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!tips.tip) return FALSE;
    classlib::SetThreadToolTip(tips.tip);
  }
  POINT point = msg->pt;
  ScreenToClient(m_hWnd, &point);
  TOOLINFOA info = {};
  info.cbSize = TTTOOLINFOA_V2_SIZE;
  const INT_PTR hit = OnToolHitTest(point, &info);
  // The number alone is not enough: two windows may both answer 0, and one window may give the
  // same number with another id.
  if (hit != tips.hit || tips.owner != m_hWnd || info.uId != tips.tool.uId) {
    if (tips.hit != -1) ::SendMessageA(tips.tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tips.tool));
    tips.hit = hit;
    tips.owner = m_hWnd;
    tips.tool = {};
    if (hit != -1) {
      if (!info.hwnd) info.hwnd = m_hWnd;
      // A hit test that gives no text makes the control ask for it with TTN_NEEDTEXT when the tip
      // is to appear.
      if (!info.lpszText) info.lpszText = LPSTR_TEXTCALLBACKA;
      // The flag is the library's own, so it is kept aside for the click test above and taken out
      // before the control sees the description.
      tips.class_flags = info.uFlags & TTF_NOTBUTTON;
      info.uFlags = (info.uFlags & ~TTF_NOTBUTTON) | TTF_SUBCLASS;
      tips.tool = info;
      ::SendMessageA(tips.tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tips.tool));
      ::SendMessageA(tips.tip, TTM_ACTIVATE, TRUE, 0);
    }
  }
  if (hit != -1) ::SendMessageA(tips.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
  return FALSE;
}

void CWnd::EnableToolTips(BOOL enable) {
  tool_tips_ = enable;
  // The tip is shared by the thread, so it is hidden only when this window owns it.
  if (!enable && ThreadTips().owner == m_hWnd) CancelToolTips();
}

INT_PTR CWnd::OnToolHitTest(POINT, TOOLINFOA*) const { return -1; }

// The control itself is kept for the next tool; only the tool is removed. With hit at -1 the next
// move over a tool adds it afresh.
void CWnd::CancelToolTips() {
  TipState& tips = ThreadTips();
  if (!tips.tip) return;
  if (tips.hit != -1) ::SendMessageA(tips.tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tips.tool));
  ::SendMessageA(tips.tip, TTM_POP, 0, 0);
  tips.hit = -1;
  tips.owner = nullptr;
  tips.tool = {};
}

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
  for (HWND window = msg->hwnd; window; window = ::GetParent(window)) {
    CWnd* object = FromHandle(window);
    if (object) {
      BOOL taken = FALSE;
      try {
        taken = object->PreTranslateMessage(msg);
      } catch (...) {
      }
      if (taken) return TRUE;
    }
    // For a window that is no child GetParent answers its owner, so the style test keeps a popup's
    // messages from being offered to the window that owns it.
    if (window == stop || !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) break;
  }
  return FALSE;
}

BOOL PreTranslateThreadMessage(MSG* msg) {
  // Messages posted to the thread have no window and so no object to ask.
  if (!msg->hwnd) return FALSE;
  return CWnd::WalkPreTranslateTree(GetAncestor(msg->hwnd, GA_ROOT), msg);
}

int RunModalLoop(const volatile int& done) {
  return RunModalLoop([&done] { return done != 0; });
}

int RunModalLoop(const std::function<bool()>& done) {
  MSG msg;
  // The condition is tested only between messages; if it turns true while GetMessageA waits, the
  // loop ends after the next message.
  while (!done()) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT is taken from the queue once, so it is posted again with its exit code to end the
      // outer loops as well.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return 0;
    }
    if (got == -1) return 0;
    if (!PreTranslateThreadMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return 1;
}
