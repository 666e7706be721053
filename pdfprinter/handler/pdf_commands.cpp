// The output commands of the conversion window: View, Save, Send, the printer's stored command,
// the clipboard copy, and what becomes of the PDF when the window closes.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/arraytext.h"
#include "common/file.h"
#include "common/filedialogs.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/process.h"
#include "common/registry.h"
#include "common/serverexists.h"
#include "common/titles.h"
#include "handler/mapi_mail.h"
#include "handler/pdf_propsheet.h"
#include "handler/printing/print_pages_dlg.h"
#include "handler/printing/print_run.h"
#include "jobfile/spool_file_list.h"
#include "qfx_ids.h"

namespace {

// The PDFs that windows kept in an automatic-save folder are listed under this sub-key of the
// product key (value name: the file's full path); pruning deletes only files listed there, so a
// folder the user chose never loses PDFs of its own. The settings export leaves the key out.
const char kWrittenFilesKey[] = "AutoSave";

bool SameFolder(const std::string& path, const char* folder) {
  char directory[MAX_PATH] = {};
  GetPathDirectory(path.c_str(), directory);
  std::string a = directory, b = folder;
  while (!a.empty() && a.back() == '\\') a.pop_back();
  while (!b.empty() && b.back() == '\\') b.pop_back();
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

void RecordWrittenFile(const std::string& path) {
  CRegistryKey key;
  if (key.CreateF(HKEY_CURRENT_USER, QF_PRODUCT_KEY "\\%s", kWrittenFilesKey)) key.SetDword(path.c_str(), 1);
}

// Deletes the oldest of the listed PDFs in the folder until at most keep are left; entries whose
// files are gone are dropped from the list.
void PruneWrittenFiles(const char* folder, DWORD keep) {
  CRegistryKey key;
  if (!key.CreateF(HKEY_CURRENT_USER, QF_PRODUCT_KEY "\\%s", kWrittenFilesKey)) return;
  std::vector<std::string> listed;
  for (int i = 0;; ++i) {
    const char* name = key.EnumValue(i);
    if (!name) break;
    listed.emplace_back(name);
  }
  struct Found {
    std::string path;
    FILETIME written;
  };
  std::vector<Found> files;
  for (const std::string& path : listed) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      key.DeleteValue(path.c_str());
      continue;
    }
    const std::size_t n = path.size();
    if (SameFolder(path, folder) && n > 4 && lstrcmpiA(path.c_str() + n - 4, ".pdf") == 0)
      files.push_back({path, data.ftLastWriteTime});
  }
  std::sort(files.begin(), files.end(),
            [](const Found& a, const Found& b) { return CompareFileTime(&a.written, &b.written) < 0; });
  for (std::size_t i = 0; i + keep < files.size(); ++i) {
    if (DeleteFileQuiet(files[i].path.c_str(), 1)) key.DeleteValue(files[i].path.c_str());
  }
}


// Set while a window keeps its PDF at close.
int g_asks_nothing = 0;

class NothingAsked {
 public:
  NothingAsked() : saved_(g_asks_nothing) { g_asks_nothing = 1; }
  ~NothingAsked() { g_asks_nothing = saved_; }
  NothingAsked(const NothingAsked&) = delete;
  NothingAsked& operator=(const NothingAsked&) = delete;

 private:
  int saved_;
};

}  // namespace

DWORD AutoSavedFilesSize(const char* folder) {
  CRegistryKey key;
  if (!key.OpenReadF(HKEY_CURRENT_USER, QF_PRODUCT_KEY "\\%s", kWrittenFilesKey)) return 0;
  unsigned long long total = 0;
  for (int i = 0;; ++i) {
    const char* name = key.EnumValue(i);
    if (!name) break;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (SameFolder(name, folder) && GetFileAttributesExA(name, GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      total += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(total);
}

void DeleteAutoSavedFiles(const char* folder) { PruneWrittenFiles(folder, 0); }

bool CPdfPropSheet::HandleView(Message& m) {
  OnView();
  m.result = 0;
  return true;
}
bool CPdfPropSheet::HandleSave(Message& m) {
  OnSave();
  m.result = 0;
  return true;
}
bool CPdfPropSheet::HandleSend(Message& m) {
  OnSend();
  m.result = 0;
  return true;
}
bool CPdfPropSheet::HandleExec(Message& m) {
  OnExec();
  m.result = 0;
  return true;
}

void CPdfPropSheet::OnView() {
  if (CountLiveJobs() == 0 || !FinishConversion(nullptr)) return;
  HWND button = GetDlgItem(static_cast<int>(kViewButton));
  if (button) ::EnableWindow(button, FALSE);
  OpenDocument(output_file_.c_str(), m_hWnd);
  if (button) ::EnableWindow(button, TRUE);
}

void CPdfPropSheet::OnSend() {
  if (CountLiveJobs() == 0 || !FinishConversion(nullptr)) return;
  // The Settings tab's values: a change in the e-mail dialog counts before the tab is saved.
  const EmailSettings& mail = settings_page_.GetEmailSettings();
  SendFileByMail(output_file_.c_str(), m_hWnd, mail, mail.view_message ? 1 : 0);
}

void CPdfPropSheet::OnExec() {
  if (output_file_.empty()) return;
  // The command is the printer's stored one, never one that came with a job.
  RunExecCommand(GetAutoText(), output_file_.c_str());
}

void CPdfPropSheet::OnPrint() {
  if (IsTestWindow() || !list_ || !list_bound_) return;
  CPrintPagesDialog dialog(m_hWnd, printer_.c_str());
  if (dialog.DoModal() != IDOK) return;
  // The pages are printed as the Preview tab's display maps and draws them; what the run changes
  // on the display comes back afterwards.
  CPageDisplayEx& display = preview_tab_.Display();
  const std::string destination = dialog.GetDestination();
  display.PushState(0xFFFFFFFF);
  display.SetSourcePrinter(printer_);
  if (!display.ApplyPrinterSettings(destination.c_str())) display.SetDestinationPrinter(destination);
  {
    // Two-sided printing as the destination's DEVMODE says.
    CPrinterAppKey pair(printer_.c_str(), destination.c_str(), 1);
    pair.SetDword("Duplex", 0xFFFFFFFF);
  }
  display.SetOrientationMode(-1);
  display.SetLayout(0);
  display.SetCopies(dialog.GetCopies());
  display.PrintToPrinter(1, 1, nullptr, 0, 0x7FFFFFFF, 0);
  display.PopState();
}

void CPdfPropSheet::OnSave() {
  if (CountLiveJobs() == 0 || !StartConversion()) return;
  char folder[MAX_PATH] = {};
  char path[MAX_PATH] = {};
  if (saved_name_.empty()) {
    GetCurDir(folder, MAX_PATH);
    char safe[MAX_PATH] = {};
    MakeFileNameFromTitle(FirstJobName().c_str(), safe);
    lstrcpynA(path, safe, MAX_PATH - 4);
    lstrcatA(path, ".pdf");
  } else {
    GetPathDirectory(saved_name_.c_str(), folder);
    lstrcpynA(path, saved_name_.c_str(), MAX_PATH);
  }
  BrowseFileType type = {};
  lstrcpynA(type.Extension, "pdf", sizeof type.Extension);
  LoadStringArgs(type.Description, sizeof type.Description, IDS_PDF_FILES);
  const int chosen = GetSaveFileNameEx(m_hWnd, CommonGlobals.AppTitleFull, folder, &type, 1, "pdf", nullptr, nullptr,
                                       nullptr, nullptr, path, nullptr);
  if (chosen) {
    char chosen_folder[MAX_PATH] = {};
    SetCurDir(GetPathDirectory(path, chosen_folder));
    if (FinishConversion(path)) {
      bool saved = true;
      if (lstrcmpiA(path, output_file_.c_str()) != 0) {
        saved = CopyFileWithProgress(output_file_.c_str(), path, "Vo2Ruz_ProgressWndClass", IDS_WRITING_FILE) != 0;
        if (saved) {
          if (output_state_ < 2) DeleteFileQuiet(output_file_.c_str(), 1);
          output_file_ = path;
          OfferClipboardRefresh();
          output_state_ = 2;
          saved_name_ = output_file_;
        }
      }
      RefreshStatus();
    }
  }
  // No folder the user chose stays in use by the process.
  char system[MAX_PATH] = {};
  if (GetSystemDirectoryA(system, MAX_PATH)) SetCurrentDirectoryA(system);
}

int CPdfPropSheet::CopyOutputToClipboard(int flash) {
  if (output_file_.empty() || !CopyFileToClipboard(output_file_.c_str())) return 0;
  clipboard_name_ = output_file_;
  if (flash && m_hWnd) FlashWindow(m_hWnd, TRUE);
  return 1;
}

void CPdfPropSheet::OfferClipboardRefresh() {
  if (clipboard_name_.empty() || lstrcmpiA(clipboard_name_.c_str(), output_file_.c_str()) == 0) return;
  if (MsgBoxYesNoId(IDS_REFRESH_CLIPBOARD) == IDYES) CopyOutputToClipboard(0);
}

int CPdfPropSheet::AsksNothing() { return g_asks_nothing; }

void CPdfPropSheet::AutoSaveOnClose() {
  const GeneralSettings& settings = settings_tab_;
  if (!settings.auto_save) {
    StopConversion(1);
    return;
  }
  char folder[MAX_PATH] = {};
  if (!GetPrinterAutoSaveDir(printer_.c_str(), 1, folder, 1) || !folder[0]) {
    StopConversion(1);
    return;
  }
  PruneWrittenFiles(folder, settings.auto_save_sessions);
  if (settings.auto_save_sessions == 0) {
    StopConversion(1);
    return;
  }
  // Keeping the PDF asks nothing of the conversion and the password check, for this close only:
  // a later window of the same long-lived process asks again.
  NothingAsked quiet;
  if (!FinishConversion(nullptr)) return;
  DWORD size = 0;
  GetFileSizeChecked(output_file_.c_str(), &size);
  const unsigned long long limit = static_cast<unsigned long long>(settings.auto_save_max_size / 1000000) * 1000000;
  if (settings.ask_auto_save && size >= limit) {
    char size_text[80] = {};
    FormatByteSize(size, size_text);
    if (MsgBoxYesNoId(IDS_KEEP_LARGE_PDF, size_text, CommonGlobals.AppTitle) != IDYES) {
      StopConversion(1);
      return;
    }
  }
  // Only a file that the window made in the folder joins the list that pruning may touch.
  if (output_state_ < 2 && SameFolder(output_file_, folder)) RecordWrittenFile(output_file_);
  PruneWrittenFiles(folder, settings.auto_save_sessions);
}
