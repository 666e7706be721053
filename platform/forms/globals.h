// Global helpers of the forms runtime: prompts, DoEvents, App, Screen, clipboard and the launcher.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "picture.h"

namespace forms {

// Message box buttons, icons and answers, numbered as the program numbers them.
enum : int {
  vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
  vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
  vbDefaultButton2 = 256, vbDefaultButton3 = 512,
};
enum : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// One prompt to the user, as the responder sees it.
struct Prompt {
  enum Kind { MessageBox, InputBox, ColorDialog, OpenFile, SaveFile } kind = MessageBox;
  std::string text;   // message, input prompt or dialog title
  std::string title;  // window title (message and input box)
  int buttons = 0;    // message box style
  std::string default_text;     // input box default, file dialog initial name
  std::string filter;           // file dialogs: "Bilder|*.bmp;*.jpg|Alle|*.*"
  std::uint32_t color = 0;      // colour dialog preset
  // File dialogs shown for a given owner window from a start folder. With `classic_flags` set the
  // platform gets the original's record: 76 bytes, a name buffer of 254 blanks (capacity 255),
  // these flags and no other; the answer is the buffer up to its NUL, blanks trimmed.
  HWND owner = nullptr;
  std::string folder;
  unsigned long classic_flags = 0;
};

// The user's answer. Cancelled input boxes, colour and file dialogs have `cancelled` set.
struct Answer {
  int button = vbOK;
  std::string text;
  std::uint32_t color = 0;
  bool cancelled = false;
};

class Responder {
 public:
  virtual ~Responder();
  virtual Answer answer(const Prompt& prompt) = 0;
};

// Real dialogs by default; tests install a script. nullptr restores the real dialogs.
void set_responder(Responder* responder);
Responder& responder();

// A queue of expected prompts and their answers. A prompt that is not the next expected one
// (kind, and `text_contains` within its text) is reported through on_unexpected and cancelled.
class ScriptedResponder : public Responder {
 public:
  struct Step {
    Prompt::Kind kind;
    std::string text_contains;
    Answer answer;
  };
  ScriptedResponder();
  ~ScriptedResponder() override;
  ScriptedResponder& expect(Prompt::Kind kind, std::string text_contains, Answer answer);
  ScriptedResponder& expect_msgbox(std::string text_contains, int button);
  ScriptedResponder& expect_input(std::string text_contains, std::optional<std::string> typed);
  Answer answer(const Prompt& prompt) override;
  bool done() const { return steps_.empty(); }
  const std::vector<Prompt>& seen() const { return seen_; }
  std::function<void(const std::string&)> on_unexpected;

 private:
  std::deque<Step> steps_;
  std::vector<Prompt> seen_;
};

// The title defaults to App.Title. CR alone breaks a line, as CR LF does.
int MsgBox(const std::string& text, int buttons = vbOKOnly, const std::string& title = {});
// Nothing when cancelled.
std::optional<std::string> InputBox(const std::string& prompt, const std::string& title = {},
                                    const std::string& default_text = {});
std::optional<std::uint32_t> ColorDialog(std::uint32_t preset);
std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& filter,
                                          const std::string& initial = {});
std::optional<std::string> SaveFileDialog(const std::string& title, const std::string& filter,
                                          const std::string& initial = {});
// A file dialog as described by the prompt (kind OpenFile or SaveFile), through the responder.
std::optional<std::string> FileDialog(const Prompt& prompt);

// Lets pending window messages run (timers, paints, input). Handlers may re-enter.
void DoEvents();

struct AppInfo {
  std::string Path() const { return App_Path(); }
  std::string EXEName() const;
  std::string Title;  // empty: EXEName
  int Major = 1, Minor = 0, Revision = 0;
  std::string title() const { return Title.empty() ? EXEName() : Title; }
};
AppInfo& App();

struct ScreenInfo {
  double Width() const;   // twips
  double Height() const;  // twips
  double TwipsPerPixelX() const;
  double TwipsPerPixelY() const;
  int MousePointer = 0;
};
ScreenInfo& Screen();

namespace Clipboard {
bool Clear();
bool SetText(const std::string& text);
std::string GetText();
bool SetData(const Picture& picture);
std::optional<Picture> GetData();
}  // namespace Clipboard

// Starts a command line with a window style (0 hidden, 1 normal, 2 minimised with focus,
// 3 maximised, 4 normal without focus, 6 minimised without focus). Returns the process id, or
// nothing when it could not start. Tests replace the launcher.
using Launcher = std::function<std::optional<unsigned long>(const std::string& command_line, int window_style)>;
void set_launcher(Launcher launcher);  // empty: the real one
std::optional<unsigned long> Shell(const std::string& command_line, int window_style = 2);

}  // namespace forms
