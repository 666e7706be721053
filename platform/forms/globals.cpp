/*
 * Routes message boxes, input boxes, colour and file dialogs through one replaceable responder: a
 * Prompt goes to responder(), and the Answer comes back as a button number or as an optional that
 * is empty on cancel. With no responder installed, Win32 dialogs and a small modal form reply; a
 * scripted one replies from a queue. Shell follows the same pattern with a replaceable launcher
 * function. The rest wraps the message pump, the application name, the screen size and the
 * clipboard, which a scoped opener closes again on every return path. The installed responder and
 * launcher are process-wide state.
 */
#include "globals.h"

#include <commdlg.h>

#include <cstring>

#include "base/gdi.h"
#include "base/handle.h"
#include "forms.h"
#include "units.h"

namespace forms {

Responder::~Responder() = default;

namespace {

// Windows wants CR LF; the program breaks lines with CR alone as well.
std::string crlf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // A CR LF pair is one line break, so its LF is skipped here; otherwise the next branch would
      // add a second break. "a\r\nb\rc" becomes "a\r\nb\r\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The real input box, a small form of this runtime.
class InputBoxForm : public Form {
 public:
  Label lblPrompt{this};
  TextBox txtEingabe{this};
  CommandButton cmdOK{this};
  CommandButton cmdAbbrechen{this};
  // Set by the OK button and by Enter alone, so a form that goes away in another way counts as
  // cancelled.
  bool ok = false;

  InputBoxForm() {
    Width(6200);
    Height(2400);
    BorderStyle(3);
    StartUpPosition(2);
    ShowInTaskbar(false);
    lblPrompt.Move(120, 120, 4500, 1200);
    txtEingabe.Move(120, 1500, 5800, 330);
    cmdOK.Move(4800, 120, 1200, 375);
    cmdOK.Caption("OK");
    cmdAbbrechen.Move(4800, 600, 1200, 375);
    cmdAbbrechen.Caption("Abbrechen");
    cmdOK.on.Click = [this] {
      ok = true;
      Hide();
    };
    cmdAbbrechen.on.Click = [this] { Hide(); };
    // Enter (13) and Escape (27) act as the two buttons. Zeroing key takes the keystroke away from
    // the edit field.
    txtEingabe.on.KeyPress = [this](int& key) {
      if (key == 13) {
        key = 0;
        ok = true;
        Hide();
      } else if (key == 27) {
        key = 0;
        Hide();
      }
    };
  }
};

class RealResponder : public Responder {
 public:
  Answer answer(const Prompt& p) override {
    Answer a;
    // Null when the calling thread has no active window. File dialogs use it only if the prompt
    // names no owner.
    HWND owner = GetActiveWindow();
    switch (p.kind) {
      case Prompt::MessageBox:
        a.button = MessageBoxA(owner, crlf(p.text).c_str(), p.title.c_str(), static_cast<UINT>(p.buttons) | MB_TASKMODAL);
        a.cancelled = a.button == vbCancel;
        return a;
      case Prompt::InputBox: {
        InputBoxForm f;
        f.Load();
        f.Caption(p.title);
        f.lblPrompt.Caption(crlf(p.text));
        f.txtEingabe.Text(p.default_text);
        f.txtEingabe.SelLength(static_cast<int>(p.default_text.size()));
        f.Show(vbModal);
        // The handlers only hide the form, so its controls still exist here; ok and the typed text
        // have to be read before Unload.
        a.cancelled = !f.ok;
        a.text = f.ok ? f.txtEingabe.Text() : std::string();
        f.Unload();
        return a;
      }
      case Prompt::ColorDialog: {
        // Static because the dialog writes the user's custom colours back into the array, which
        // keeps them for later calls in this process.
        static COLORREF custom[16] = {};
        CHOOSECOLORA cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = owner;
        cc.rgbResult = ResolveColor(p.color);
        cc.lpCustColors = custom;
        cc.Flags = CC_RGBINIT | CC_FULLOPEN;
        a.cancelled = !ChooseColorA(&cc);
        a.color = cc.rgbResult;
        return a;
      }
      case Prompt::OpenFile:
      case Prompt::SaveFile: {
        // The common dialogs want NUL-separated strings closed by a double NUL: "Alle|*.*" becomes
        // Alle, NUL, *.*, NUL, NUL. The string stays alive until the dialog has returned, as the
        // record only points into it.
        std::string filter = p.filter;
        for (char& c : filter)
          if (c == '|') c = '\0';
        filter.append(2, '\0');
        char file[MAX_PATH * 4] = {};
        lstrcpynA(file, p.default_text.c_str(), sizeof file);
        OPENFILENAMEA of{};
        of.lStructSize = sizeof of;
        of.hwndOwner = p.owner ? p.owner : owner;
        // This branch fills the name buffer with blanks, so default_text has no effect here. The
        // caller's flags go through unaltered: existence and overwrite checks happen only if they
        // ask for them.
        if (p.classic_flags) {
          char title_buffer[256];
          std::memset(file, ' ', 254);
          file[254] = '\0';
          std::memset(title_buffer, ' ', 254);
          title_buffer[254] = '\0';
          of.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
          of.hInstance = GetModuleHandleA(nullptr);
          of.lpstrFilter = filter.c_str();
          of.lpstrFile = file;
          of.nMaxFile = 255;
          of.lpstrFileTitle = title_buffer;
          of.nMaxFileTitle = 255;
          of.lpstrInitialDir = p.folder.c_str();
          of.lpstrTitle = p.text.c_str();
          of.Flags = p.classic_flags;
          BOOL ok = p.kind == Prompt::OpenFile ? GetOpenFileNameA(&of) : GetSaveFileNameA(&of);
          a.cancelled = !ok;
          if (ok) {
            // Construction stops at the first NUL, so blanks behind it don't count. Then the ends
            // are trimmed: "  a.txt " has its first non-blank at 2 and its last at 6, giving 5
            // characters. A buffer of blanks alone yields an empty text, not a cancel.
            std::string chosen(file);
            const auto first = chosen.find_first_not_of(' ');
            a.text = first == std::string::npos ? std::string() : chosen.substr(first, chosen.find_last_not_of(' ') + 1 - first);
          }
          return a;
        }
        if (!p.folder.empty()) of.lpstrInitialDir = p.folder.c_str();
        of.lpstrFilter = filter.c_str();
        of.lpstrFile = file;
        of.nMaxFile = sizeof file;
        of.lpstrTitle = p.text.c_str();
        of.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                   (p.kind == Prompt::OpenFile ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
        BOOL ok = p.kind == Prompt::OpenFile ? GetOpenFileNameA(&of) : GetSaveFileNameA(&of);
        a.cancelled = !ok;
        if (ok) a.text = file;
        return a;
      }
    }
    a.cancelled = true;
    return a;
  }
};

// Not owned: whoever installs a responder keeps it alive until another one, or nullptr, has taken
// its place.
Responder* current = nullptr;

}  // namespace

void set_responder(Responder* r) { current = r; }

Responder& responder() {
  static RealResponder real;
  // Decided on each call, so a newly installed responder takes effect with the next prompt.
  return current ? *current : real;
}

ScriptedResponder::ScriptedResponder() = default;
ScriptedResponder::~ScriptedResponder() = default;

ScriptedResponder& ScriptedResponder::expect(Prompt::Kind kind, std::string text_contains, Answer answer) {
  steps_.push_back({kind, std::move(text_contains), std::move(answer)});
  return *this;
}

ScriptedResponder& ScriptedResponder::expect_msgbox(std::string text_contains, int button) {
  Answer a;
  a.button = button;
  a.cancelled = button == vbCancel;
  return expect(Prompt::MessageBox, std::move(text_contains), a);
}

// No value plays a user who cancels; an empty string plays one who presses OK without typing.
ScriptedResponder& ScriptedResponder::expect_input(std::string text_contains, std::optional<std::string> typed) {
  Answer a;
  a.cancelled = !typed;
  a.button = typed ? vbOK : vbCancel;
  a.text = typed.value_or("");
  return expect(Prompt::InputBox, std::move(text_contains), a);
}

Answer ScriptedResponder::answer(const Prompt& p) {
  // Recorded before the match, so seen() also holds the prompts that were not expected.
  seen_.push_back(p);
  // Only the front step is compared. On a mismatch it stays in the queue and keeps waiting for its
  // own prompt.
  if (!steps_.empty() && steps_.front().kind == p.kind &&
      p.text.find(steps_.front().text_contains) != std::string::npos) {
    Answer a = steps_.front().answer;
    steps_.pop_front();
    return a;
  }
  if (on_unexpected) on_unexpected("unexpected prompt: " + p.text);
  Answer a;
  a.cancelled = true;
  a.button = vbCancel;
  return a;
}

int MsgBox(const std::string& text, int buttons, const std::string& title) {
  Prompt p;
  p.kind = Prompt::MessageBox;
  p.text = text;
  p.title = title.empty() ? App().title() : title;
  p.buttons = buttons;
  return responder().answer(p).button;
}

std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                    const std::string& default_text) {
  Prompt p;
  p.kind = Prompt::InputBox;
  p.text = prompt;
  p.title = title.empty() ? App().title() : title;
  p.default_text = default_text;
  Answer a = responder().answer(p);
  // Cancelling and confirming an empty field stay distinct: the first gives no value, the second
  // an empty string.
  if (a.cancelled) return std::nullopt;
  return a.text;
}

std::optional<std::uint32_t> ColorDialog(std::uint32_t preset) {
  Prompt p;
  p.kind = Prompt::ColorDialog;
  p.color = preset;
  Answer a = responder().answer(p);
  if (a.cancelled) return std::nullopt;
  return a.color;
}

namespace {
std::optional<std::string> file_dialog(Prompt::Kind kind, const std::string& title, const std::string& filter,
                                       const std::string& initial) {
  Prompt p;
  p.kind = kind;
  p.text = title;
  p.filter = filter;
  p.default_text = initial;
  Answer a = responder().answer(p);
  if (a.cancelled) return std::nullopt;
  return a.text;
}
}  // namespace

std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& filter,
                                          const std::string& initial) {
  return file_dialog(Prompt::OpenFile, title, filter, initial);
}

std::optional<std::string> SaveFileDialog(const std::string& title, const std::string& filter,
                                          const std::string& initial) {
  return file_dialog(Prompt::SaveFile, title, filter, initial);
}

// Passes the prompt on as it is, so owner, folder and classic_flags reach the responder;
// file_dialog leaves these at their defaults.
std::optional<std::string> FileDialog(const Prompt& prompt) {
  Answer a = responder().answer(prompt);
  if (a.cancelled) return std::nullopt;
  return a.text;
}

void DoEvents() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The quit request is meant for an outer message loop, so it is posted again for that loop
      // to find. Without the break, this loop would fetch the reposted message over and over.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

std::string AppInfo::EXEName() const {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name = path;
  // Takes what follows the last separator, then cuts at the last dot: C:\Tools\my.app.exe gives
  // my.app.exe and then my.app.
  auto cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

AppInfo& App() {
  static AppInfo app;
  return app;
}

// The metrics are pixels of the primary screen; at 15 twips per pixel, 1920 pixels give 28800.
double ScreenInfo::Width() const { return GetSystemMetrics(SM_CXSCREEN) * TwipsPerPixel(); }
double ScreenInfo::Height() const { return GetSystemMetrics(SM_CYSCREEN) * TwipsPerPixel(); }
double ScreenInfo::TwipsPerPixelX() const { return TwipsPerPixel(); }
double ScreenInfo::TwipsPerPixelY() const { return TwipsPerPixel(); }

ScreenInfo& Screen() {
  static ScreenInfo screen;
  return screen;
}

namespace Clipboard {

namespace {
// One holder at a time can have the clipboard open across the whole system, so opening can fail.
// The destructor closes it only if this object opened it.
struct Open {
  bool ok;
  Open() : ok(OpenClipboard(nullptr) != 0) {}
  ~Open() {
    if (ok) CloseClipboard();
  }
};
}  // namespace

bool Clear() {
  Open c;
  return c.ok && EmptyClipboard();
}

bool SetText(const std::string& text) {
  Open c;
  if (!c.ok || !EmptyClipboard()) return false;
  // CF_TEXT needs movable memory and a closing NUL, hence the extra byte: "abc" takes 4. Until
  // SetClipboardData succeeds, the block still belongs to mem.
  base::Global mem(GlobalAlloc(GMEM_MOVEABLE, text.size() + 1));
  if (!mem) return false;
  char* dst = static_cast<char*>(GlobalLock(mem.get()));
  memcpy(dst, text.c_str(), text.size() + 1);
  GlobalUnlock(mem.get());
  if (!SetClipboardData(CF_TEXT, mem.get())) return false;
  mem.release();  // the clipboard owns it now
  return true;
}

std::string GetText() {
  Open c;
  if (!c.ok) return {};
  HANDLE h = GetClipboardData(CF_TEXT);
  if (!h) return {};
  // The handle stays the clipboard's property, so the text is copied out while it is locked and
  // the clipboard is still open; it must not be freed here.
  const char* src = static_cast<const char*>(GlobalLock(h));
  std::string text = src ? src : "";
  GlobalUnlock(h);
  return text;
}

bool SetData(const Picture& picture) {
  if (!picture) return false;
  Picture flat = picture;
  // An icon can't be offered as CF_BITMAP, so it is first drawn onto a white bitmap; its
  // transparent parts turn white.
  if (picture.IsIcon()) {
    const gdi::WindowDC screen;
    const gdi::DC mem(CreateCompatibleDC(screen.get()));
    // Made from the screen DC, because a fresh memory DC holds a monochrome bitmap and would yield
    // another one.
    HBITMAP bmp = CreateCompatibleBitmap(screen.get(), picture.Width(), picture.Height());
    {
      const gdi::Selection mit_bild(mem.get(), bmp);
      RECT r{0, 0, picture.Width(), picture.Height()};
      FillRect(mem.get(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      picture.Draw(mem.get(), 0, 0, picture.Width(), picture.Height());
    }
    flat = Picture::FromBitmap(bmp);
  }
  // The clipboard takes over the handle it receives, so it gets a copy and the picture keeps its
  // own. Copying before the clipboard is emptied means that a failed copy leaves the old contents
  // in place.
  gdi::Bitmap copy(static_cast<HBITMAP>(CopyImage(flat.Bitmap(), IMAGE_BITMAP, 0, 0, 0)));
  if (!copy) return false;
  Open c;
  if (!c.ok || !EmptyClipboard() || !SetClipboardData(CF_BITMAP, copy.get())) return false;
  copy.release();  // the clipboard owns it now
  return true;
}

std::optional<Picture> GetData() {
  Open c;
  if (!c.ok) return std::nullopt;
  HANDLE h = GetClipboardData(CF_BITMAP);
  if (!h) return std::nullopt;
  // The clipboard keeps its own handle, so the returned picture is built on a copy.
  HANDLE copy = CopyImage(h, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (!copy) return std::nullopt;
  return Picture::FromBitmap(static_cast<HBITMAP>(copy));
}

}  // namespace Clipboard

namespace {

std::optional<unsigned long> real_launch(const std::string& command_line, int style) {
  static const WORD show[] = {SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED,
                              SW_SHOWNOACTIVATE, SW_SHOW, SW_SHOWMINNOACTIVE};
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  // Styles 0 to 6 index the table, so 2 gives SW_SHOWMINIMIZED; others, such as -1 or 7, start a
  // normal window. Windows reads this field only because of STARTF_USESHOWWINDOW.
  si.wShowWindow = style >= 0 && style <= 6 ? show[style] : SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  std::string line = command_line;  // CreateProcess may write into it
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return std::nullopt;
  const base::Handle thread(pi.hThread), process(pi.hProcess);
  return pi.dwProcessId;
}

// Starts as an empty function, which Shell takes as the sign to use real_launch.
Launcher& launcher() {
  static Launcher l;
  return l;
}

}  // namespace

void set_launcher(Launcher l) { launcher() = std::move(l); }

std::optional<unsigned long> Shell(const std::string& command_line, int window_style) {
  if (launcher()) return launcher()(command_line, window_style);
  return real_launch(command_line, window_style);
}

}  // namespace forms
