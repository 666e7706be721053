// The class library's window layer: a window object attached to a window handle, with the
// messages of each class dispatched by a table of its own (the class's table first, then its
// base's), notifications reflected to the control objects they come from, pre-translation of
// queued messages from the window under the message up to the top, and the tool tips of a window
// answered by the object that owns it.
//
// An object is attached to its window while the window is created (a creation hook of the
// calling thread takes the first window made after CWnd::BeginCreate), so its table sees
// WM_NCCREATE and WM_CREATE too; an existing window can be subclassed. The object outlives its
// window: PostNcDestroy is the place where an object that wants to go with its window deletes
// itself. Nothing here throws.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "classlib/classlib.h"

// The runtime record of a class: its name and its base, so that an object can be identified.
struct CRuntimeClass {
  const char* m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
 public:
  CObject();
  virtual ~CObject();
  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* kind) const { return GetRuntimeClass()->IsDerivedFrom(kind); }
  static const CRuntimeClass classCObject;
};

// In a class: its runtime record. In the .cpp: the record with its base.
#define CLASSLIB_DECLARE_RUNTIME(name) \
 public:                               \
  static const CRuntimeClass class##name; \
  const CRuntimeClass* GetRuntimeClass() const override;
#define CLASSLIB_IMPLEMENT_RUNTIME(name, base)                                   \
  const CRuntimeClass name::class##name = {#name, &base::class##base};          \
  const CRuntimeClass* name::GetRuntimeClass() const { return &class##name; }
#define RUNTIME_CLASS(name) (&name::class##name)

class CWnd;

// One message as a handler sees it; the handler sets result when it handles the message.
struct Message {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT result;
};
// true: handled (result is the answer); false: the next table, finally the default procedure.
using MessageHandler = bool (CWnd::*)(Message&);

// A flag of the tool description OnToolHitTest gives that the class library reads (it is none of
// the tool-tip control's): the tool is no button, so a click on it leaves its tip shown.
#ifndef TTF_NOTBUTTON
#define TTF_NOTBUTTON 0x80000000u
#endif

// Messages reflected from a parent to the control object they came from.
constexpr UINT kReflectBase = 0xBC00;
constexpr UINT kAnyCode = 0xFFFFFFFF;

struct MessageEntry {
  UINT message;   // the message; WM_COMMAND and WM_NOTIFY (also reflected) match code and id too
  UINT code;      // notification code, or kAnyCode
  UINT first_id;  // control ids first .. last
  UINT last_id;
  MessageHandler handler;
};
struct MessageMap {
  const MessageMap* (*base)();
  const MessageEntry* entries;  // ends with an entry whose handler is null
};

// Table entries. T is the class whose table it is (its member functions may be protected).
template <class T>
constexpr MessageEntry OnMessage(UINT message, bool (T::*handler)(Message&)) {
  return {message, kAnyCode, 0, 0xFFFFFFFF, static_cast<MessageHandler>(handler)};
}
// WM_COMMAND from a control or menu item with the id (any notification code unless given).
template <class T>
constexpr MessageEntry OnCommand(UINT id, bool (T::*handler)(Message&), UINT code = kAnyCode) {
  return {WM_COMMAND, code, id, id, static_cast<MessageHandler>(handler)};
}
template <class T>
constexpr MessageEntry OnCommandRange(UINT first, UINT last, bool (T::*handler)(Message&)) {
  return {WM_COMMAND, kAnyCode, first, last, static_cast<MessageHandler>(handler)};
}
// WM_NOTIFY with the code from any control (or from the controls first .. last).
template <class T>
constexpr MessageEntry OnNotify(UINT code, bool (T::*handler)(Message&), UINT first = 0, UINT last = 0xFFFFFFFF) {
  return {WM_NOTIFY, code, first, last, static_cast<MessageHandler>(handler)};
}
// A notification or message that the parent reflects to this control: WM_NOTIFY with its code,
// WM_COMMAND with its notification code, or WM_DRAWITEM, WM_CTLCOLORSTATIC and the like.
template <class T>
constexpr MessageEntry OnReflect(UINT message, bool (T::*handler)(Message&), UINT code = kAnyCode) {
  return {kReflectBase + message, code, 0, 0xFFFFFFFF, static_cast<MessageHandler>(handler)};
}

// In a class: its message table. In the .cpp:
//   CLASSLIB_BEGIN_MESSAGE_MAP(CMine, CBase)
//     OnMessage(WM_SIZE, &CMine::OnSize),
//   CLASSLIB_END_MESSAGE_MAP()
#define CLASSLIB_DECLARE_MESSAGE_MAP()          \
 public:                                        \
  static const MessageMap* ThisMessageMap();    \
  const MessageMap* GetMessageMap() const override;
#define CLASSLIB_BEGIN_MESSAGE_MAP(name, base)                                  \
  const MessageMap* name::GetMessageMap() const { return ThisMessageMap(); }    \
  const MessageMap* name::ThisMessageMap() {                                    \
    const MessageMap* (*const base_map)() = &base::ThisMessageMap;              \
    static const MessageEntry entries[] = {
#define CLASSLIB_END_MESSAGE_MAP()                                              \
    {0, 0, 0, 0, nullptr}};                                                     \
    static const MessageMap map = {base_map, entries};                          \
    return &map;                                                                \
  }

class CWnd : public CObject {
  CLASSLIB_DECLARE_RUNTIME(CWnd)

 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }

  // The object attached to a window, or null.
  static CWnd* FromHandle(HWND window);

  // Creates the window with this object attached from its first message on.
  BOOL CreateEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, const RECT& rect,
                HWND parent, UINT id_or_menu, void* param = nullptr);
  // Attaches the object to an existing window and routes its messages through the object's table.
  BOOL SubclassWindow(HWND window);
  BOOL SubclassDlgItem(UINT id, HWND parent) { return SubclassWindow(::GetDlgItem(parent, static_cast<int>(id))); }
  // Gives the window its own procedure back; answers the window.
  HWND UnsubclassWindow();
  // Attaches without taking the window's messages (a view on a window made by someone else).
  BOOL Attach(HWND window);
  HWND Detach();
  BOOL DestroyWindow();

  // The creation hook: the first window the calling thread creates after BeginCreate is
  // attached to the object and takes its messages. Calls nest; EndCreate removes the hook when
  // the outermost ends. Windows made by the system for us (property sheets and pages) use it.
  static void BeginCreate(CWnd* object);
  static void EndCreate();

  // The message's answer after the object's tables: the procedure the window had before.
  virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
  // Runs the table; true when a handler took the message.
  virtual bool OnWndMsg(Message& m);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam);
  // The default answer of the message being handled now (inside a handler).
  LRESULT Default();
  // Called with a reflected message (message + kReflectBase); true when the control took it.
  virtual bool OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // Called after WM_NCDESTROY, when the object is no longer attached.
  virtual void PostNcDestroy();
  // A queued message before it is dispatched; true when it was taken.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Lets every object from the message's window up to (and including) stop pre-translate it.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);

  // Tool tips: with tips enabled, the pointer's moves over the window's area ask OnToolHitTest
  // (client coordinates) which tool is there; -1 none. The thread's tool-tip control shows it
  // and asks its text with TTN_NEEDTEXT.
  void EnableToolTips(BOOL enable = TRUE);
  BOOL ToolTipsEnabled() const { return tool_tips_; }
  virtual INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const;
  // Hides the thread's tip and forgets its tool.
  static void CancelToolTips();

  virtual const MessageMap* GetMessageMap() const;
  static const MessageMap* ThisMessageMap();

  // Thin helpers over the window's handle.
  LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const {
    return ::SendMessageA(m_hWnd, message, wparam, lparam);
  }
  BOOL PostMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const {
    return ::PostMessageA(m_hWnd, message, wparam, lparam);
  }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  HWND GetParent() const { return ::GetParent(m_hWnd); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT swp_flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swp_flags = 0);
  CString GetWindowText() const;
  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
  RECT GetWindowRect() const;
  RECT GetClientRect() const;
  BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
  HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }

 private:
  friend LRESULT CALLBACK ClasslibWindowProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK ClasslibCreateHook(int, WPARAM, LPARAM);
  // The message a handler is in, for Default.
  Message* current_ = nullptr;
  WNDPROC previous_ = nullptr;  // the procedure the window had before it was subclassed
  BOOL tool_tips_ = FALSE;
  void AttachSubclassed(HWND window);
};

// The window procedure of every window the objects take; the procedure a window is subclassed with.
LRESULT CALLBACK ClasslibWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Runs the calling thread's messages, pre-translated by the objects of their windows, until done
// is set (a modal window ending) or WM_QUIT arrives (posted again for the next loop out). Answers
// 0 after WM_QUIT.
int RunModalLoop(const volatile int& done);
int RunModalLoop(const std::function<bool()>& done);
// Pre-translation of a message for the thread's loop: from its window up to its top-level window.
BOOL PreTranslateThreadMessage(MSG* msg);
