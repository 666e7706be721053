/*
 * Runs the Windows folder browser and the open and save dialogs, and adds a small prompt for a
 * folder path. Open and save follow one course: copy the caller's path to a local buffer, build
 * the type list, fill an OPENFILENAME, run the dialog, and copy the result back only after a
 * choice. While a dialog runs, a hook procedure adjusts it; the save hook reaches its caller's
 * callback and type table through the structure's custom data. All of that data sits in the frames
 * of the calling functions, which works because each dialog call returns only when its dialog has
 * ended.
 */
#include "common/filedialogs.h"

#include <commdlg.h>
#include <shlobj.h>
#include <tchar.h>

#include <cstdio>
#include <memory>
#include <new>

#include "codec/report.h"
#include "common/globals.h"
#include "common/strconv.h"
#include "common/strings.h"
#include "common/wndplace.h"
#include "qfx_ids.h"

namespace {

// A hook takes away the dialog's resizing unless OFN_ENABLESIZING asks for it. OFN_EXPLORER
// decides which kind of hook is called: with it the hook window is a child of the dialog.
constexpr DWORD kOpenFlags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                             OFN_ENABLEHOOK | OFN_HIDEREADONLY;
// A new file name is allowed here, so only the folder must exist, and choosing an existing file
// asks before it is overwritten.
constexpr DWORD kSaveFlags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK |
                             OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
constexpr int kFileNameCombo = 1148;  // cmb13
constexpr int kFileNameEdit = 1152;   // edt1

// The selection can be set only once the browser has been initialised, so it is done from here and
// not before the call. TRUE says that data is a path text and not an item list.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  const TCHAR* start = reinterpret_cast<const TCHAR*>(data);
  if (message == BFFM_INITIALIZED && start && *start) SendMessage(window, BFFM_SETSELECTION, TRUE, data);
  return 0;
}

// Appends text and its zero to the filter; false when it does not fit (one zero stays free for the
// list's end).
bool AppendFilterText(TCHAR* filter, int* used, const TCHAR* text) {
  // n counts the text's own zero, and the extra 1 in the test is the list's end. With 1000
  // characters used, a text of 22 still fits (1000 + 23 + 1 = 1024) and one of 23 does not.
  const int n = static_cast<int>(_tcslen(text)) + 1;
  if (*used + n + 1 > kFileTypeFilterSize) return false;
  _tcscpy(filter + *used, text);
  *used += n;
  return true;
}

// Windows Me and 2000 and later know the structure's last three fields.
DWORD DialogStructSize() {
  const OsVersionInfo& v = CommonGlobals.OsVersionGlobals;
  // Older systems refuse a structure size they do not know, so they get the short one. The
  // comparisons bind before the conditional, which chooses between the two sizes.
  return v.Kind9x > 2 || v.KindNt > 1 ? sizeof(OPENFILENAME) : OPENFILENAME_SIZE_VERSION_400;
}

// Fields shared by both dialogs. The structure is cleared first, so whatever is not set here or by
// the caller is null or zero. It stores the pointers only: filter and file must outlive the
// dialog.
void SetUpCommon(OPENFILENAME* ofn, HWND owner, const TCHAR* title, const TCHAR* initial_folder, const TCHAR* filter,
                 TCHAR* file) {
  *ofn = OPENFILENAME();
  ofn->lStructSize = DialogStructSize();
  ofn->hwndOwner = owner;
  ofn->lpstrFilter = filter;
  // The dialog counts types from 1; 0 would stand for a custom filter, which is not supplied.
  ofn->nFilterIndex = 1;
  ofn->lpstrFile = file;
  ofn->nMaxFile = MAX_PATH;
  ofn->lpstrInitialDir = initial_folder;
  ofn->lpstrTitle = title;
}

// The platform's dialog ended without a choice: a cancel, or an error that ends it the same way
// but is reported.
void ReportDialogError(const char* call) {
  // The code is 0 for a plain cancel. It belongs to the latest common dialog call, so it has to be
  // fetched before another one is made.
  const DWORD code = CommDlgExtendedError();
  if (code == 0) return;
  QfError error;
  error.code = QfErrorCode::kCallFailed;
  error.detail = call;
  error.system_code = code;
  ReportQfError(error);
}

UINT_PTR CALLBACK OpenDialogHook(HWND hook, UINT message, WPARAM, LPARAM) {
  // The hook window is a child, so the dialog that the user sees is its parent.
  if (message == WM_INITDIALOG) SetForegroundWindow(GetParent(hook));
  return 0;
}

// Passes events to the caller's callback and keeps the typed name's extension in step with the
// chosen type. Messages can arrive before WM_INITDIALOG has stored the structure, so the other
// cases check the pointer for null.
UINT_PTR CALLBACK SaveDialogHook(HWND hook, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Stored before the callback runs, so that the callback can already find the structure in
      // the window.
      SetWindowLongPtr(hook, DWLP_USER, lparam);
      const auto* ofn = reinterpret_cast<const OPENFILENAME*>(lparam);
      const auto* data = reinterpret_cast<const SaveDialogData*>(ofn->lCustData);
      if (data && data->Callback) data->Callback(hook, message, wparam, lparam);
      HWND frame = GetParent(hook);
      SetForegroundWindow(frame);
      CenterWindow(frame, 0);
      return 1;
    }
    case WM_NOTIFY: {
      const auto* ofn = reinterpret_cast<const OPENFILENAME*>(GetWindowLongPtr(hook, DWLP_USER));
      const auto* data = ofn ? reinterpret_cast<const SaveDialogData*>(ofn->lCustData) : nullptr;
      // Whatever non-zero value the callback gives is turned into 1.
      LRESULT result = data && data->Callback && data->Callback(hook, message, wparam, lparam) ? 1 : 0;
      const auto* notify = reinterpret_cast<const NMHDR*>(lparam);
      // nFilterIndex counts from 1 and the table from 0, so an index of 0 would read in front of
      // the table.
      if (notify->code == static_cast<UINT>(CDN_TYPECHANGE) && data && data->Types && ofn->nFilterIndex > 0) {
        HWND frame = GetParent(hook);
        HWND name = GetDlgItem(frame, kFileNameCombo);
        // The name field is a combo box in some forms of the dialog and a plain edit field in
        // others.
        if (!name) name = GetDlgItem(frame, kFileNameEdit);
        TCHAR text[MAX_PATH] = {};
        if (name) GetWindowText(name, text, MAX_PATH);
        // An empty field, or no field at all, is left alone; otherwise the user would get a name
        // made of an extension only. With the type txt, "report.pdf" becomes "report.txt" and
        // "bare" becomes "bare.txt".
        if (text[0]) {
          ReplaceExtension(text, data->Types[ofn->nFilterIndex - 1].Extension);
          SetWindowText(name, text);
          result = 1;
        }
      }
      // A dialog procedure's return value says only that the message was handled; the answer
      // itself is read from DWLP_MSGRESULT. Without this line a refusal of CDN_FILEOK would not
      // reach the dialog.
      SetWindowLongPtr(hook, DWLP_MSGRESULT, result);
      return static_cast<UINT_PTR>(result);
    }
    case WM_COMMAND:
    case WM_HSCROLL: {
      const auto* ofn = reinterpret_cast<const OPENFILENAME*>(GetWindowLongPtr(hook, DWLP_USER));
      const auto* data = ofn ? reinterpret_cast<const SaveDialogData*>(ofn->lCustData) : nullptr;
      if (data && data->Callback)
        data->Callback(hook, message, MAKEWPARAM(LOWORD(wparam), HIWORD(wparam)), lparam);
      return 1;
    }
    default:
      return 0;
  }
}

// Lives in InputFolderDialog's frame for as long as the prompt is open. Path is both the text
// shown at first and the buffer for the answer.
struct FolderDialogParams {
  const TCHAR* Title;
  const TCHAR* Label;
  TCHAR* Path;
};

void SelectPath(HWND dialog) {
  HWND edit = GetDlgItem(dialog, IDC_QF_PROMPT_EDIT);
  SetFocus(edit);
  // 0 to -1 selects the whole text, so that typing replaces it.
  SendMessage(edit, EM_SETSEL, 0, -1);
}

INT_PTR CALLBACK FolderDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored it, which is why WM_COMMAND checks it and why
  // WM_INITDIALOG takes the pointer from lparam.
  auto* params = reinterpret_cast<FolderDialogParams*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      params = reinterpret_cast<FolderDialogParams*>(lparam);
      SetWindowLongPtr(dialog, DWLP_USER, lparam);
      if (params->Title) SetWindowText(dialog, params->Title);
      if (params->Label) SetDlgItemText(dialog, IDC_QF_PROMPT_LABEL, params->Label);
      SetDlgItemText(dialog, IDC_QF_PROMPT_EDIT, params->Path);
      SelectPath(dialog);
      return FALSE;  // the focus is set
    case WM_COMMAND:
      if (!params) break;
      switch (LOWORD(wparam)) {
        case IDOK:
          // Writes to the caller's buffer directly; a text longer than MAX_PATH - 1 characters is
          // cut.
          GetDlgItemText(dialog, IDC_QF_PROMPT_EDIT, params->Path, MAX_PATH);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_QF_PROMPT_BROWSE:
          // The browser starts from Path and writes its choice there at once, so a browsed folder
          // stays in the caller's buffer even when the prompt is then cancelled.
          if (BrowseForFolder(dialog, params->Title, params->Path)) {
            SetDlgItemText(dialog, IDC_QF_PROMPT_EDIT, params->Path);
            SelectPath(dialog);
          }
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

int BrowseForFolder(HWND owner, const TCHAR* title, TCHAR* path) {
  BROWSEINFO info = {};
  info.hwndOwner = owner;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  // Comes back as the data argument of BrowseCallback.
  info.lParam = reinterpret_cast<LPARAM>(path);
  LPITEMIDLIST item = SHBrowseForFolder(&info);
  if (!item) return 0;
  TCHAR chosen[MAX_PATH];
  if (SHGetPathFromIDList(item, chosen)) TStrCopyBounded(path, MAX_PATH, chosen);
  // The item list is the caller's to free, with the shell's own allocator, or each choice would
  // leak one. Release balances the reference that SHGetMalloc hands out.
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
    allocator->Free(item);
    allocator->Release();
  }
  return 1;
}

// For the open dialog, jpg;jpeg with "JPEG pictures" gives the text "JPEG pictures (*.jpg;
// *.jpeg)" and the pattern "*.jpg;*.jpeg". The save dialog gets the extension as it stands in the
// table.
void BuildFileTypeFilter(const BrowseFileType* types, int count, bool open_dialog, TCHAR* filter) {
  int used = 0;
  for (int i = 0; i < count; ++i) {
    // Room for the longest expansion: every ";" of a 128-character extension turned into four characters.
    TCHAR text[kFileTypeFilterSize], pattern[kFileTypeFilterSize];
    // At most 128 + 4 + 128 + 1 = 261 characters, below the limit of 300. The zero is set by hand
    // because _sntprintf writes none when the text fills its limit.
    _sntprintf(text, 300, TEXT("%.128s (*.%.128s)"), types[i].Description, types[i].Extension);
    text[299] = 0;
    _sntprintf(pattern, 300, TEXT("*.%.128s"), types[i].Extension);
    pattern[299] = 0;
    if (open_dialog) {
      ReplaceAll(text, TEXT(";"), TEXT("; *."));
      ReplaceAll(pattern, TEXT(";"), TEXT(";*."));
    }
    const int before = used;
    // Text and pattern go in together or not at all, since the dialog reads the list in pairs.
    // Stopping at the first type that does not fit, and not trying later ones, keeps list
    // positions equal to table positions, which the save hook relies on.
    if (!AppendFilterText(filter, &used, text) || !AppendFilterText(filter, &used, pattern)) {
      used = before;
      break;
    }
  }
  // Always has room, since AppendFilterText keeps one character free. It also cuts off a display
  // text whose pattern did not fit, and for an empty table it makes an empty list.
  filter[used] = 0;
}

void SetUpOpenDialog(OPENFILENAME* ofn, HWND owner, const TCHAR* title, const TCHAR* initial_folder,
                     const TCHAR* filter, TCHAR* file) {
  // Has to come first, because it clears the whole structure.
  SetUpCommon(ofn, owner, title, initial_folder, filter, file);
  ofn->Flags = kOpenFlags;
  ofn->lpfnHook = OpenDialogHook;
}

void SetUpSaveDialog(OPENFILENAME* ofn, HWND owner, const TCHAR* title, const TCHAR* initial_folder,
                     const TCHAR* filter, TCHAR* file, const TCHAR* default_extension, HINSTANCE template_instance,
                     const TCHAR* template_name, SaveDialogData* data, const int* filter_index) {
  SetUpCommon(ofn, owner, title, initial_folder, filter, file);
  // The caller counts types from 0 and the dialog from 1: 2 becomes 3.
  ofn->nFilterIndex = filter_index ? static_cast<DWORD>(*filter_index + 1) : 1;
  ofn->lpstrDefExt = default_extension;
  ofn->lCustData = reinterpret_cast<LPARAM>(data);
  ofn->Flags = kSaveFlags;
  ofn->lpfnHook = SaveDialogHook;
  // data is read without a check, so it must not be null, even when there is no callback.
  if (template_instance && template_name && data->Callback) {
    ofn->Flags |= OFN_ENABLETEMPLATE;
    ofn->hInstance = template_instance;
    ofn->lpTemplateName = template_name;
  }
}

namespace {

// The type list on the heap; null (reported) when there is no room for it.
std::unique_ptr<TCHAR[]> NewFileTypeFilter(const BrowseFileType* types, int count, bool open_dialog) {
  std::unique_ptr<TCHAR[]> filter(new (std::nothrow) TCHAR[kFileTypeFilterSize]);
  if (!filter) {
    ReportInternalError("file type list");
    return nullptr;
  }
  BuildFileTypeFilter(types, count, open_dialog, filter.get());
  return filter;
}

}  // namespace

int GetOpenFileNameEx(HWND owner, const TCHAR* title, const TCHAR* initial_folder, const BrowseFileType* types,
                      int count, TCHAR* path) {
  TCHAR file[MAX_PATH];
  // The dialog edits this copy, so path keeps its old text after a cancel or an error.
  TStrCopyBounded(file, MAX_PATH, path);
  std::unique_ptr<TCHAR[]> filter = NewFileTypeFilter(types, count, true);
  if (!filter) return 0;
  OPENFILENAME ofn;
  SetUpOpenDialog(&ofn, owner, title, initial_folder, filter.get(), file);
  if (!GetOpenFileName(&ofn)) {
    ReportDialogError("GetOpenFileName");
    return 0;
  }
  TStrCopyBounded(path, MAX_PATH, file);
  return 1;
}

int GetSaveFileNameEx(HWND owner, const TCHAR* title, const TCHAR* initial_folder, const BrowseFileType* types,
                      int count, const TCHAR* default_extension, HINSTANCE template_instance,
                      const TCHAR* template_name, SaveDialogCallback callback, void* user_data, TCHAR* path,
                      int* filter_index) {
  TCHAR file[MAX_PATH];
  TStrCopyBounded(file, MAX_PATH, path);
  std::unique_ptr<TCHAR[]> filter = NewFileTypeFilter(types, count, false);
  if (!filter) return 0;
  // The hook reads this through a pointer for as long as the dialog runs.
  SaveDialogData data = {user_data, types, callback};
  OPENFILENAME ofn;
  SetUpSaveDialog(&ofn, owner, title, initial_folder, filter.get(), file, default_extension, template_instance,
                  template_name, &data, filter_index);
  if (!GetSaveFileName(&ofn)) {
    ReportDialogError("GetSaveFileName");
    return 0;
  }
  TStrCopyBounded(path, MAX_PATH, file);
  // Back to counting from 0, and only after a choice; a cancel leaves the caller's index alone.
  if (filter_index) *filter_index = static_cast<int>(ofn.nFilterIndex) - 1;
  return 1;
}

void ReplaceExtension(TCHAR* path, const TCHAR* extension) {
  TCHAR drive[_MAX_DRIVE], folder[_MAX_DIR], name[_MAX_FNAME], old_extension[_MAX_EXT];
  // Splits at the last full stop of the file name only: "C:\out.d\report.tar.gz" with xml becomes
  // "C:\out.d\report.tar.xml", and the stop in the folder name is left alone.
  _tsplitpath(path, drive, folder, name, old_extension);
  TCHAR new_extension[_MAX_EXT] = {};
  if (extension && *extension) {
    // One character less than the array holds, so the zero from its initialiser remains even when
    // a long extension is cut.
    _sntprintf(new_extension, _MAX_EXT - 1, extension[0] == '.' ? TEXT("%s") : TEXT(".%s"), extension);
  }
  // Joined in a separate string, so its length has no limit until the copy back cuts it to
  // MAX_PATH.
  tstring joined = tstring(drive) + folder + name + new_extension;
  TStrCopyBounded(path, MAX_PATH, joined.c_str());
}

int InputFolderDialog(HWND owner, const TCHAR* title, const TCHAR* label, TCHAR* path) {
  FolderDialogParams params = {title, label, path};
  const INT_PTR result = DialogBoxParam(CommonGlobals.ResourceModule, MAKEINTRESOURCE(IDD_QF_PROMPT), owner,
                                        FolderDialogProc, reinterpret_cast<LPARAM>(&params));
  // -1 means that the dialog could not be made, for instance because ResourceModule lacks the
  // template. It is reported, and the caller then gets the same 0 as for a cancel.
  if (result == -1) ReportCallFailed("DialogBoxParam");
  return result == IDOK ? 1 : 0;
}
