// The package's message boxes: numbered texts of the resource library with inserts ^1 to ^8, or
// printf-style texts; an optional details part behind an extra button; a Retry/Ignore form; and the
// Silent setting, which answers every box with its default. All wrappers return the id of the
// button pressed (IDOK ... IDNO) or the default answer.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "common/globals.h"

// Low bits of a type word that ask for the package's own Retry/Ignore box.
constexpr UINT MB_QF_RETRYIGNORE = 15;
constexpr int IDC_QF_DETAILS = 3239;

int PackageMessageBox(const TCHAR* text, UINT type);
// The answer a box gives when nothing is shown (Silent, empty text).
int DefaultMsgBoxAnswer(UINT type);

int MsgBoxErrorId(UINT id, ...);
int MsgBoxError(const TCHAR* format, ...);
int MsgBoxErrorNumbers(int a, int b);
int MsgBoxInternalError(const TCHAR* text);
int MsgBoxErrorNoText();
int MsgBoxLastError(const TCHAR* name);
int MsgBoxSystemError(const TCHAR* name, DWORD code);
int MsgBoxInfoId(UINT id, ...);
int MsgBoxInfo(const TCHAR* format, ...);
int MsgBoxInfoOkCancelId(UINT id, ...);
int MsgBoxInfoOkCancel(const TCHAR* format, ...);
int MsgBoxRetryCancelId(UINT id, ...);
int MsgBoxRetryCancel(const TCHAR* format, ...);
int MsgBoxRetryIgnoreId(UINT id, ...);
int MsgBoxRetryIgnore(const TCHAR* format, ...);
int MsgBoxWarningId(UINT id, ...);
int MsgBoxWarning(const TCHAR* format, ...);
int MsgBoxYesNoId(UINT id, ...);
int MsgBoxYesNo(const TCHAR* format, ...);
int MsgBoxYesNoCancelId(UINT id, ...);
int MsgBoxYesNoCancel(const TCHAR* format, ...);

// Details of the next box (freed when it returns or is suppressed).
void SetMsgBoxDetails(const TCHAR* format, ...);
void SetMsgBoxDetailsId(UINT id, ...);

// The numbered text with its inserts (const TCHAR* arguments, one per distinct ^n), cut to size;
// empty when the resource library is not loaded or lacks the text.
TCHAR* LoadStringArgs(TCHAR* dest, int size, UINT id, ...);
TCHAR* LoadStringArgsV(TCHAR* dest, int size, UINT id, va_list args);

// System error texts, in one shared buffer that the next call overwrites. FormatSystemErrorText
// gives ".\n\n" and the platform's text without its trailing line ends and full stop.
const TCHAR* FormatSystemErrorText(DWORD code);
const TCHAR* GetLastErrorText();
void CopyLastErrorText(TCHAR* dest, int size);
const TCHAR* GetLastErrorTextPlain();
const TCHAR* GetSystemErrorTextPlain(DWORD code);

// Owner windows of the package's boxes: the top window's last active popup owns the next box.
class COwnerWindowStack {
 public:
  static void Push(HWND window);
  static void Pop();
  static HWND GetOwner();
};

// Test seam: a responder sees every box the package asks for (also those Silent or an empty text
// suppresses, which get their default answer) and answers the others instead of a real box.
struct MsgBoxCall {
  UINT id = 0;  // text number, 0 for a printf-style text
  std::vector<tstring> inserts;
  tstring text;
  tstring details;
  UINT type = 0;
  bool suppressed = false;
};

class MsgBoxResponder {
 public:
  virtual ~MsgBoxResponder();
  virtual int Answer(const MsgBoxCall& call) = 0;
};

// Null shows real boxes again.
void SetMsgBoxResponder(MsgBoxResponder* responder);
