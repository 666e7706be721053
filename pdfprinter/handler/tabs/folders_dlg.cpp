/*
 * Lets the user choose the jobs, auto-save and data folders, in one of two modes set at
 * construction. In client mode the texts are read from and written to three values of the product
 * key unchanged. Otherwise they are the folders in force for one printer, and LoadFolders also
 * finds out the defaults they are compared with. OnInitDialog loads first, then disables what the
 * machine-wide key fixes, then compares the printers. Later edits stay in the controls and members
 * until HandleOkCommand has asked its questions and calls OnOK, which stores them.
 */
#include "handler/tabs/folders_dlg.h"

#include <new>
#include <vector>

#include "common/dlgfields.h"
#include "common/dlgitem.h"
#include "common/filedialogs.h"
#include "common/folders.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/packagefolders.h"
#include "common/packageprinters.h"
#include "common/registry.h"
#include "common/wndplace.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(CFoldersDlg, CDialog)

CLASSLIB_BEGIN_MESSAGE_MAP(CFoldersDlg, CDialog)
  OnCommand(IDOK, &CFoldersDlg::HandleOkCommand, BN_CLICKED),
  OnCommand(IDC_QF_JOBS_BROWSE, &CFoldersDlg::HandleBrowse, BN_CLICKED),
  OnCommand(IDC_QF_AUTOSAVE_BROWSE, &CFoldersDlg::HandleBrowse, BN_CLICKED),
  OnCommand(IDC_QF_DATA_BROWSE, &CFoldersDlg::HandleBrowse, BN_CLICKED),
  OnCommand(IDC_QF_DEFAULTS, &CFoldersDlg::HandleDefaults, BN_CLICKED),
  OnNotify(TTN_NEEDTEXTA, &CFoldersDlg::HandleNeedText),
  OnNotify(TTN_NEEDTEXTW, &CFoldersDlg::HandleNeedText),
CLASSLIB_END_MESSAGE_MAP()

namespace {

// Value names used in client mode alone, by LoadFolders and OnOK.
const char kJobsClient[] = "JobsDirClient";
const char kAutoSaveClient[] = "AutoSaveDirClient";
const char kDataClient[] = "DataDirClient";

std::string UserFolder(int (*lookup)(int, char*, int)) {
  // Zeroed, so that a lookup that writes nothing yields an empty text.
  char out[MAX_PATH] = {};
  lookup(0, out, 0);
  return out;
}

// Ignores case, so "C:\Out" and "c:\out" count as the same folder and cause neither a question nor
// a stored value.
bool SameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// The value when it differs from the default, else null (which removes the stored value).
const char* IfNotDefault(const char* value, const std::string& fallback) {
  // Hands back the caller's own pointer, so the text behind it must live until the setter has been
  // called.
  return SameText(value, fallback) ? nullptr : value;
}

}  // namespace

CFoldersDlg::CFoldersDlg(HWND parent, const char* printer, int client_mode)
    : CDialog(IDD_QF_FOLDERS, parent), printer_(printer ? printer : ""), client_mode_(client_mode) {}
CFoldersDlg::~CFoldersDlg() = default;

// Outside client mode, loading also writes: the stored values are removed for a moment to learn
// the defaults, then those that differ are put back. A stored value equal to its default is
// therefore gone after the dialog has opened, even if it is cancelled.
void CFoldersDlg::LoadFolders() {
  try {
    if (client_mode_) {
      CProductRegistryKey key(0);
      m_jobs = key.GetStringPtrDef(kJobsClient, "");
      m_autosave = key.GetStringPtrDef(kAutoSaveClient, "");
      m_data = key.GetStringPtrDef(kDataClient, "");
    } else {
      const char* printer = printer_.c_str();
      // The values in force are read before anything is removed, because afterwards the lookups no
      // longer know them. The printer's folders and the user's are kept apart, since both are
      // removed and put back separately.
      char jobs[MAX_PATH] = {}, autosave[MAX_PATH] = {};
      GetPrinterJobsDir(printer, 0, jobs, 0);
      GetPrinterAutoSaveDir(printer, 0, autosave, 0);
      m_jobs = jobs;
      m_autosave = autosave;
      // HandleOkCommand compares with this to ask only about a folder the user has changed.
      autosave_at_opening_ = autosave;
      const std::string user_jobs = UserFolder(GetJobsDirUser), user_autosave = UserFolder(GetAutoSaveDirUser);
      m_data = UserFolder(GetDataDirUser).c_str();
      // Without any stored value the lookups answer the defaults.
      SetPrinterJobsDir(printer, nullptr);
      SetJobsDir(nullptr);
      SetPrinterAutoSaveDir(printer, nullptr);
      SetAutoSaveDirDefault(nullptr);
      SetDataDir(nullptr);
      char d_jobs[MAX_PATH] = {}, d_autosave[MAX_PATH] = {};
      GetPrinterJobsDir(printer, 0, d_jobs, 0);
      GetPrinterAutoSaveDir(printer, 0, d_autosave, 0);
      default_jobs_ = d_jobs;
      default_autosave_ = d_autosave;
      default_data_ = UserFolder(GetDataDirUser);
      // Only what differs from the defaults is stored again.
      if (const char* v = IfNotDefault(jobs, default_jobs_)) SetPrinterJobsDir(printer, v);
      if (const char* v = IfNotDefault(user_jobs.c_str(), default_jobs_)) SetJobsDir(v);
      if (const char* v = IfNotDefault(autosave, default_autosave_)) SetPrinterAutoSaveDir(printer, v);
      if (const char* v = IfNotDefault(user_autosave.c_str(), default_autosave_)) SetAutoSaveDirDefault(v);
      if (const char* v = IfNotDefault(m_data.c_str(), default_data_)) SetDataDir(v);
    }
  } catch (const std::bad_alloc&) {
    MsgBoxInternalError("CFoldersDlg::LoadFolders");
  }
  // Fills the controls, provided that the window exists.
  if (m_hWnd) UpdateData(FALSE);
}

void CFoldersDlg::ApplyPolicyLocks() {
  // The machine-wide values looked up here concern the normal folders, not the client ones.
  if (client_mode_) return;
  CProductRegistryKeyLM machine(0);
  if (!machine.GetKey()) return;
  const int jobs = machine.ValueExists("JobsDir"), autosave = machine.ValueExists("AutoSaveDir");
  // Disables the run of sibling controls from the label to the browse button in dialog order, so
  // the controls of a group must stay together in the template. The loop also ends when the
  // siblings run out.
  auto lock = [this](int first, int last) {
    HWND end = GetDlgItem(last);
    for (HWND w = GetDlgItem(first); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
      ::EnableWindow(w, FALSE);
      if (w == end) break;
    }
  };
  if (jobs) lock(IDC_QF_JOBS_LABEL, IDC_QF_JOBS_BROWSE);
  if (autosave) lock(IDC_QF_AUTOSAVE_LABEL, IDC_QF_AUTOSAVE_BROWSE);
  if (machine.ValueExists("DataDir")) lock(IDC_QF_DATA_LABEL, IDC_QF_DATA_BROWSE);
  if (jobs && autosave) ::EnableWindow(GetDlgItem(IDC_QF_DEFAULTS), FALSE);
}

void CFoldersDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // One character less than MAX_PATH, which leaves room for the terminator in the MAX_PATH buffers
  // used for paths.
  DDX_Text(dx, IDC_QF_JOBS_DIR, m_jobs, MAX_PATH - 1);
  DDX_Text(dx, IDC_QF_AUTOSAVE_DIR, m_autosave, MAX_PATH - 1);
  DDX_Text(dx, IDC_QF_DATA_DIR, m_data, MAX_PATH - 1);
  DDX_Check(dx, IDC_QF_ALL_PRINTERS, m_all_printers);
}

BOOL CFoldersDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Must precede the comparison of the printers below, which needs the loaded texts.
  LoadFolders();
  ApplyPolicyLocks();
  FormatWindowText(m_hWnd, CommonGlobals.AppTitle);
  FormatDlgItemText(m_hWnd, IDC_QF_ALL_PRINTERS, CommonGlobals.AppTitle);
  CPackagePrinters printers;
  printers.Enumerate();
  const int count = printers.GetSelectedCount();
  // A choice for several printers makes no sense with one printer, and client mode has no printer
  // folders to set.
  if (count <= 1 || client_mode_) {
    ShowDlgItem(m_hWnd, IDC_QF_ALL_PRINTERS, 0, 0);
  } else {
    for (int i = 0; i < count; ++i) {
      const CEnumPrinters::Entry* e = printers.GetSelectedEntry(i);
      if (!e) continue;
      char jobs[MAX_PATH] = {}, autosave[MAX_PATH] = {};
      GetPrinterJobsDir(e->printer.c_str(), 0, jobs, 0);
      GetPrinterAutoSaveDir(e->printer.c_str(), 0, autosave, 0);
      // One printer with another jobs or auto-save folder is enough to clear the check box, so
      // that OK does not by default give the same folders to printers that differ.
      if (!SameText(jobs, m_jobs.c_str()) || !SameText(autosave, m_autosave.c_str())) {
        m_all_printers = 0;
        break;
      }
    }
    UpdateData(FALSE);
  }
  static const DialogTip kTips[] = {{0, 0}};
  tool_tips_.Attach(this, kTips);
  SetDlgItemFocus(m_hWnd, IDC_QF_JOBS_DIR, 1);
  // FALSE tells the dialog manager to leave the focus where it was just set.
  return FALSE;
}

INT_PTR CFoldersDlg::OnToolHitTest(POINT point, TOOLINFOA* info) const { return tool_tips_.HitTest(point, info); }

bool CFoldersDlg::HandleNeedText(Message& m) { return tool_tips_.AnswerNeedText(m); }

bool CFoldersDlg::HandleOkCommand(Message& m) {
  m.result = 0;
  // Client mode skips the questions and leaves reading the controls to OnOK.
  if (!client_mode_) {
    if (!UpdateData(TRUE)) return true;
    const std::string autosave = m_autosave.c_str();
    // An unchanged folder raises no question, even if it is empty or not the default. After a
    // change, an empty text and a folder other than the default have a question each; going back
    // to the default has none.
    if (!SameText(autosave, autosave_at_opening_)) {
      int answer = IDYES;
      if (autosave.empty()) {
        answer = MsgBoxYesNoId(IDS_EMPTY_AUTOSAVE_FOLDER);
      } else if (!SameText(autosave, default_autosave_)) {
        answer = MsgBoxYesNoId(IDS_OTHER_AUTOSAVE_FOLDER, autosave.c_str());
      }
      if (answer != IDYES) return true;  // the dialog stays open
    }
  }
  OnOK();
  return true;
}

void CFoldersDlg::OnOK() {
  // Reads the controls again, since in client mode nobody has done so yet; on failure the dialog
  // stays open and nothing is stored.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
  if (client_mode_) {
    CProductRegistryKey key(1);
    // Stored as typed, without comparing with a default, so an empty text is written as well.
    key.SetString(kJobsClient, m_jobs.c_str());
    key.SetString(kAutoSaveClient, m_autosave.c_str());
    key.SetString(kDataClient, m_data.c_str());
    return;
  }
  const char* printer = printer_.c_str();
  const bool all = m_all_printers != 0 && IsWindowVisible(GetDlgItem(IDC_QF_ALL_PRINTERS));
  if (all) {
    CPackagePrinters printers;
    printers.Enumerate();
    for (int i = 0; i < printers.GetSelectedCount(); ++i) {
      if (const CEnumPrinters::Entry* e = printers.GetSelectedEntry(i)) {
        SetPrinterJobsDir(e->printer.c_str(), nullptr);
        SetPrinterAutoSaveDir(e->printer.c_str(), nullptr);
      }
    }
  }
  // A folder that differs from its default is created first and stored only when that worked.
  const char* jobs = IfNotDefault(m_jobs.c_str(), default_jobs_);
  const char* autosave = IfNotDefault(m_autosave.c_str(), default_autosave_);
  if (all) {
    SetJobsDir(jobs);
    SetAutoSaveDirDefault(autosave);
  } else {
    SetPrinterJobsDir(printer, jobs);
    SetPrinterAutoSaveDir(printer, autosave);
  }
  SetDataDir(IfNotDefault(m_data.c_str(), default_data_));
}

bool CFoldersDlg::HandleBrowse(Message& m) {
  m.result = 0;
  const int button = LOWORD(m.wparam);
  const int edit = button == IDC_QF_JOBS_BROWSE ? IDC_QF_JOBS_DIR
                   : button == IDC_QF_AUTOSAVE_BROWSE ? IDC_QF_AUTOSAVE_DIR
                                                      : IDC_QF_DATA_DIR;
  // Takes in the other fields too; the UpdateData(FALSE) after a choice rewrites them and would
  // otherwise discard what was typed there.
  UpdateData(TRUE);
  CString& text = edit == IDC_QF_JOBS_DIR ? m_jobs : edit == IDC_QF_AUTOSAVE_DIR ? m_autosave : m_data;
  char path[MAX_PATH] = {};
  // The variables are expanded in a copy, so a text such as %USERPROFILE%\Jobs stays as typed when
  // the user cancels.
  ExpandEnvironmentStringsA(text.c_str(), path, MAX_PATH);
  // Done before browsing, so that the folder dialog can start in a folder that does not exist yet;
  // an empty path is left out.
  if (path[0]) CreateDirectoryPath(path, 0);
  if (BrowseForFolder(m_hWnd, nullptr, path)) {
    text = path;
    UpdateData(FALSE);
  }
  SetDlgItemFocus(m_hWnd, edit, 1);
  return true;
}

// Changes the members and controls only; the defaults take effect with OK, which then still runs
// its check of the auto-save folder.
bool CFoldersDlg::HandleDefaults(Message& m) {
  m.result = 0;
  m_jobs = default_jobs_.c_str();
  m_autosave = default_autosave_.c_str();
  m_data = default_data_.c_str();
  UpdateData(FALSE);
  SetDlgItemFocus(m_hWnd, IDC_QF_JOBS_DIR, 1);
  return true;
}
