#include "common/packagehelp.h"

#include <tchar.h>

#include <memory>
#include <new>

#include "common/driverdirectory.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/htmlhelp.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/process.h"
#include "qfx_ids.h"

namespace {

const HelpOpeners* g_openers = nullptr;

// One loader for the whole process, made on the first HTML help. A module that showed help deletes
// it before it is freed (ClosePackageHelp): closing the help windows calls into the help control,
// which must not happen while the system unloads modules.
CHtmlHelp* g_html_help = nullptr;

int ShowHtmlTopic(const TCHAR* path, const TCHAR* topic) {
  if (g_openers && g_openers->show_html_topic) return g_openers->show_html_topic(path, topic);
  if (!g_html_help) g_html_help = new (std::nothrow) CHtmlHelp;
  return g_html_help ? g_html_help->ShowTopic(path, topic) : 0;
}

BOOL CallWinHelp(HWND owner, const TCHAR* path, UINT command) {
  if (g_openers && g_openers->win_help) return g_openers->win_help(owner, path, command, 0);
  return WinHelp(owner, path, command, 0);
}

int OpenWithShell(const TCHAR* path, HWND owner) {
  if (g_openers && g_openers->open_document) return g_openers->open_document(path, owner);
  return OpenDocument(path, owner);
}

bool HasExtension(const TCHAR* path, const TCHAR* extension) {
  const size_t length = _tcslen(path);
  const size_t wanted = _tcslen(extension);
  return length >= wanted && _tcsicmp(path + length - wanted, extension) == 0;
}

}  // namespace

void SetHelpOpenersForTests(const HelpOpeners* openers) { g_openers = openers; }

void ShowPackageHelp(HWND owner) {
  const TCHAR* name = CommonGlobals.HelpFileName;
  if (!name[0]) return;
  TCHAR path[MAX_PATH];
  if (!GetDriverFilePath(name, path) || !FileExists(path, 0)) {
    // Help is asked for by the user at a window (its Help button or F1): the answer is told there.
    MsgBoxErrorId(IDS_FILE_MISSING, name);
    return;
  }
  if (HasExtension(path, TEXT(".chm"))) {
    if (ShowHtmlTopic(path, TEXT("getting_started.html"))) return;
  } else if (HasExtension(path, TEXT(".hlp"))) {
    UINT command = HELP_CONTENTS;
    {
      CDriverDirectory in_driver_folder;
      TCHAR* kind = path + _tcslen(path) - 3;
      _tcscpy(kind, TEXT("cnt"));
      if (FileExists(path, 0)) command = HELP_FINDER;
      _tcscpy(kind, TEXT("hlp"));
    }
    CallWinHelp(owner, path, command);
    return;
  }
  OpenWithShell(path, owner);
}

void ClosePackageHelp() {
  delete g_html_help;
  g_html_help = nullptr;
}
