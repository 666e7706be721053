// varo: the label program. Its start-up window is the main window, whose load handler does the
// whole start-up; the program ends when the main window is closed.
#include <windows.h>

#include <vector>

#include "designer/designer_InfoText.h"
#include "designer/designer_datei.h"
#include "forms/globals.h"
#include "foundation/Programm_Update.h"
#include "patients/Input1.h"
#include "queue/frmlabel_queue1.h"
#include "spooler/hosted_printers.h"

namespace {

// App.Major, Minor and Revision come from the program's own version resource.
void version_lesen() {
  char path[MAX_PATH];
  if (!GetModuleFileNameA(nullptr, path, MAX_PATH)) return;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path, 0, size, data.data())) return;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &len) || !info) return;
  forms::App().Major = HIWORD(info->dwFileVersionMS);
  forms::App().Minor = LOWORD(info->dwFileVersionMS);
  forms::App().Revision = LOWORD(info->dwFileVersionLS);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  version_lesen();
  forms::App().Title = "varo";
  // Printers whose drivers the system cannot load itself are printed on through our engine.
  forms::set_print_system(&spooler::HostedPrintSystem());
  auto& hauptfenster = forms::Instance<frmlabel_queue1>();
  // The automatic update check of the start-up runs in the hidden update window.
  hauptfenster.Updatepruefung = [] { forms::Loaded<Programm_Update>().Command1_Click(); };
  hauptfenster.Entwurf_zeigen = designer_zeigen;
  // The information button shows the current layout's information lines and the help pages.
  hauptfenster.Info_zeigen = [] {
    auto& info = forms::Instance<designer_InfoText>();
    info.mainfenster = "frmlabel_queue1";
    info.Show(forms::vbModal);
  };
  Datenkarte_anbinden(hauptfenster);
  hauptfenster.Load();
  hauptfenster.Show();
  MSG msg;
  while (hauptfenster.Loaded() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
