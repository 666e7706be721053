// pdf_window_remote: sets up and drives the PDF printer's conversion window from outside, as a
// user would, for the end-to-end check of the window (labels/varo/druck_fenster_test.sh). The
// window lives in the dispatcher's process; this program reaches it only through messages.
//   pdf_window_remote prepare <printer> <output folder>
//       the printer shows its window for every job; the shell opens PDFs with a test viewer that
//       copies the file beside itself (name + ".opened"); the test mail client (fake_mapi.dll
//       beside this program) is the default mail client
//   pdf_window_remote drive <output folder>
//       waits for the window of the printed job: its title names the job and its pages; waits
//       for the finished PDF; saves it as <output folder>/Gespeichert.pdf through the save dialog,
//       views it, sends it, and closes the window; screenshots window_converting.bmp and
//       window_finished.bmp
//   pdf_window_remote three <printer> <output folder>
//       prints three small jobs within a second and waits for one window that shows all three,
//       converted once; screenshot window_three.bmp; closes it
//   pdf_window_remote undo <printer>
//       the viewer, the mail client and the printer's window setting go again
// Exits with 0 when done, else 1 with the reason on stderr. Each wait gives up after two minutes.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/devmode_store.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"
#include "forms/printer.h"
#include "spooler/hosted_printers.h"
#include "tests/program_end.h"
#include "tests/screen.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"

namespace {

constexpr DWORD kPatience = 120000;
// The conversion window's commands.
constexpr UINT kView = 287, kSave = 191, kSend = 288;
const char kMailClient[] = "Quillforge Testpost";
const char kViewerKind[] = "QfWindowE2E.Pdf";

bool WaitFor(const std::function<bool()>& done) {
  const DWORD end = GetTickCount() + kPatience;
  while (!done()) {
    if (static_cast<LONG>(end - GetTickCount()) < 0) return false;
    test::pump(100);
  }
  return true;
}

int Fail(const std::string& reason) {
  std::fprintf(stderr, "pdf_window_remote: %s\n", reason.c_str());
  return 1;
}

std::string TextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Complete(const std::string& pdf) {
  const std::string bytes = Exists(pdf) ? test::read_file(pdf) : std::string();
  return bytes.size() > 64 && bytes.find("%%EOF", bytes.size() - 64) != std::string::npos;
}

// The visible top-level dialog windows whose title begins with the text.
struct Search {
  const char* start;
  HWND owner;
  HWND found;
};
BOOL CALLBACK Collect(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  char name[32] = {};
  GetClassNameA(w, name, sizeof name);
  if (!IsWindowVisible(w) || std::strcmp(name, "#32770") != 0) return TRUE;
  if (s->owner && GetWindow(w, GW_OWNER) != s->owner) return TRUE;
  if (s->start && TextOf(w).rfind(s->start, 0) != 0) return TRUE;
  s->found = w;
  return FALSE;
}
HWND FindDialog(const char* start, HWND owner = nullptr) {
  Search s{start, owner, nullptr};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The window of the package's printer: "Quillforge - <jobs>, <pages>" while it is active.
HWND ConversionWindow() { return FindDialog("Quillforge - "); }
// The finished PDF's size ends the title.
bool Finished(HWND window) {
  const std::string t = TextOf(window);
  return t.find(" KB") != std::string::npos || t.find(" MB") != std::string::npos;
}

void SetShowDialog(const char* printer, WORD show) {
  DriverDevMode block;
  InitDriverDevMode(printer, &block);
  block.dm.dmFields = 0;
  block.priv.ValidFlags = kValidShowDlg | kValidPdfAction;
  block.priv.ShowDlg = show;
  block.priv.PdfAction = 0;  // nothing after the PDF
  SaveUserDriverDevMode(printer, &block);
}

int Prepare(const char* printer, const std::string& out) {
  SetShowDialog(printer, 0);  // the window
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string command = std::string("\"") + system + "\\cmd.exe\" /c copy \"%1\" \"%1.opened\"";
  CRegistryKey kind;
  if (!kind.CreateF(HKEY_CLASSES_ROOT, "%s\\shell\\open\\command", kViewerKind) ||
      !kind.SetDefaultString(command.c_str()))
    return Fail("cannot register the test viewer");
  CRegistryKey extension;
  if (!extension.Create(HKEY_CLASSES_ROOT, ".pdf") || !extension.SetDefaultString(kViewerKind))
    return Fail("cannot associate .pdf with the test viewer");
  WriteProfileStringA("Mail", "MAPI", "1");
  CRegistryKey clients;
  if (!clients.Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail") || !clients.SetDefaultString(kMailClient))
    return Fail("cannot name the test mail client");
  CRegistryKey client;
  if (!client.CreateF(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\%s", kMailClient) ||
      !client.SetString("DllPath", (TestProgramFolder() + "\\fake_mapi.dll").c_str()))
    return Fail("cannot register the test mail client");
  (void)out;
  return 0;
}

int Undo(const char* printer) {
  SetShowDialog(printer, 2);
  DeleteRegistryTree(HKEY_CLASSES_ROOT, kViewerKind);
  CRegistryKey extension;
  if (extension.OpenWriteF(HKEY_CLASSES_ROOT, ".pdf")) extension.DeleteValue(nullptr);
  WriteProfileStringA("Mail", "MAPI", nullptr);
  CRegistryKey clients;
  if (clients.OpenWriteF(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail")) clients.DeleteValue(nullptr);
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\Quillforge Testpost");
  return 0;
}

// The output of a finished window: View, Send, Save, then Close.
int UseFinishedPdf(HWND window, const std::string& out) {
  const std::string saved = out + "\\Gespeichert.pdf";
  const std::string log = out + "\\mapi.log";
  DeleteFileA(saved.c_str());
  const std::string before = Exists(log) ? test::read_file(log) : std::string();
  PostMessageA(window, WM_COMMAND, kSave, 0);
  HWND dialog = nullptr;
  if (!WaitFor([&] { return (dialog = FindDialog(nullptr, window)) != nullptr; }))
    return Fail("Save opened no save dialog");
  // The file name box (a combo box in one style of the dialog, an edit box in the other).
  for (int id : {1148, 1152}) SetDlgItemTextA(dialog, id, saved.c_str());
  PostMessageA(dialog, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  if (!WaitFor([&] { return Complete(saved) && !IsWindow(dialog); })) return Fail("the PDF was not saved as " + saved);
  std::printf("saved %s\n", saved.c_str());
  PostMessageA(window, WM_COMMAND, kView, 0);
  if (!WaitFor([&] { return Complete(saved + ".opened"); })) return Fail("View did not open " + saved);
  std::printf("viewed %s\n", saved.c_str());
  PostMessageA(window, WM_COMMAND, kSend, 0);
  if (!WaitFor([&] {
        const std::string now = Exists(log) ? test::read_file(log) : std::string();
        return now.size() > before.size() && now.find("file=", before.size()) != std::string::npos;
      }))
    return Fail("Send reached no mail client (log " + log + ")");
  const std::string mail = test::read_file(log).substr(before.size());
  if (mail.find(":\"Gespeichert.pdf\"") == std::string::npos) return Fail("the mail's attachment: " + mail);
  std::printf("sent %s", mail.c_str());
  return 0;
}

int Drive(const std::string& out) {
  HWND window = nullptr;
  if (!WaitFor([&] { return (window = ConversionWindow()) != nullptr; })) return Fail("no conversion window came up");
  const std::string first = TextOf(window);
  test::SaveWindowShot(window, out + "\\window_converting.bmp");
  std::printf("shown \"%s\"\n", first.c_str());
  if (first.find(" page") == std::string::npos) return Fail("the title names no pages: " + first);
  if (!WaitFor([&] { return Finished(window); })) return Fail("the conversion did not finish: " + TextOf(window));
  std::printf("finished \"%s\"\n", TextOf(window).c_str());
  test::SaveWindowShot(window, out + "\\window_finished.bmp");
  if (const int failed = UseFinishedPdf(window, out)) return failed;
  PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  if (!WaitFor([&] { return !IsWindow(window); })) return Fail("the window did not close");
  return 0;
}

// One page with a line of text, as a program prints it.
bool PrintJob(forms::PrintDevice& printer, const std::string& name) {
  if (!printer.OpenJob(name)) return false;
  HDC dc = printer.OpenPage(1);
  if (!dc) return false;
  TextOutA(dc, 300, 300, name.c_str(), static_cast<int>(name.size()));
  return printer.ClosePage() && printer.CloseJob();
}

int Three(const char* printer, const std::string& out) {
  forms::set_print_system(&spooler::HostedPrintSystem());
  for (const char* name : {"Brief eins", "Brief zwei", "Brief drei"}) {
    auto device = forms::print_system().Open(printer);
    if (!device || !PrintJob(*device, name)) return Fail(std::string("cannot print ") + name);
  }
  HWND window = nullptr;
  if (!WaitFor([&] {
        window = ConversionWindow();
        return window && TextOf(window).find("3 jobs") != std::string::npos && Finished(window);
      }))
    return Fail("no window with three finished jobs: " + (window ? TextOf(window) : std::string("none")));
  std::printf("three \"%s\"\n", TextOf(window).c_str());
  test::SaveWindowShot(window, out + "\\window_three.bmp");
  PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  if (!WaitFor([&] { return !IsWindow(window); })) return Fail("the window did not close");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 4 && command == "prepare") test::EndProgram(Prepare(argv[2], argv[3]));
  if (argc == 3 && command == "drive") test::EndProgram(Drive(argv[2]));
  if (argc == 4 && command == "three") test::EndProgram(Three(argv[2], argv[3]));
  if (argc == 3 && command == "undo") test::EndProgram(Undo(argv[2]));
  std::fprintf(stderr,
               "usage: pdf_window_remote prepare <printer> <out> | drive <out> | three <printer> <out> | undo <printer>\n");
  test::EndProgram(2);
}
