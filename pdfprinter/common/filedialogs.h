// Picking a file or a folder: the folder browser, open and save dialogs whose type lists come from
// a small table of file types, and a small dialog that asks for a folder path with a Browse
// button. Both builds (the wide one uses the UTF-16 dialogs, all sizes in characters).
// The platform's dialogs run their own modal loops; a caller that runs them must have initialised
// OLE on its thread (the folder browser's new style needs it).
#pragma once

#include <windows.h>

#include <commdlg.h>

// One file type of a dialog's type list.
struct BrowseFileType {
  DWORD Unused;
  TCHAR Extension[128];  // without "*." and full stop, e.g. pdf; the open dialog takes jpg;jpeg
  TCHAR Description[128];
};

// Receives WM_INITDIALOG (lParam: the dialog structure), WM_NOTIFY, WM_COMMAND and WM_HSCROLL of
// the save dialog's hook window; the answer counts only for WM_NOTIFY (non-zero answers it with 1,
// e.g. to refuse a name on CDN_FILEOK).
using SaveDialogCallback = LRESULT(CALLBACK*)(HWND hook, UINT message, WPARAM wparam, LPARAM lparam);

// Handed to the save dialog's hook through the dialog structure's custom data.
struct SaveDialogData {
  void* UserData;
  const BrowseFileType* Types;
  SaveDialogCallback Callback;
};

// path (MAX_PATH): the starting selection when not empty; receives the chosen folder. 0 when cancelled.
int BrowseForFolder(HWND owner, const TCHAR* title, TCHAR* path);
// path (MAX_PATH): the starting name; receives the chosen file. 1 when a file was chosen.
int GetOpenFileNameEx(HWND owner, const TCHAR* title, const TCHAR* initial_folder, const BrowseFileType* types,
                      int count, TCHAR* path);
// filter_index (0-based, may be null) selects the starting type and receives the chosen one. The
// template is used when instance, name and callback are all given.
int GetSaveFileNameEx(HWND owner, const TCHAR* title, const TCHAR* initial_folder, const BrowseFileType* types,
                      int count, const TCHAR* default_extension, HINSTANCE template_instance,
                      const TCHAR* template_name, SaveDialogCallback callback, void* user_data, TCHAR* path,
                      int* filter_index);
// Gives the path (MAX_PATH) the extension: none for null or empty, ".pdf" and "pdf" alike.
void ReplaceExtension(TCHAR* path, const TCHAR* extension);
// The folder-path dialog of the resource library; 1 when closed with OK (path then holds the text).
int InputFolderDialog(HWND owner, const TCHAR* title, const TCHAR* label, TCHAR* path);

// How the open and save dialogs are set up, apart from running them.
constexpr int kFileTypeFilterSize = 1024;  // characters, the closing zeros included
// Writes the type list of the table into filter (kFileTypeFilterSize): per type its display text
// and its pattern, each closed with a zero, then one more zero. For the open dialog several
// extensions of one type are spelt out in both. Types that no longer fit are left out.
void BuildFileTypeFilter(const BrowseFileType* types, int count, bool open_dialog, TCHAR* filter);
// The dialog structures; file (MAX_PATH) and filter stay the caller's, as does data.
void SetUpOpenDialog(OPENFILENAME* ofn, HWND owner, const TCHAR* title, const TCHAR* initial_folder,
                     const TCHAR* filter, TCHAR* file);
void SetUpSaveDialog(OPENFILENAME* ofn, HWND owner, const TCHAR* title, const TCHAR* initial_folder,
                     const TCHAR* filter, TCHAR* file, const TCHAR* default_extension, HINSTANCE template_instance,
                     const TCHAR* template_name, SaveDialogData* data, const int* filter_index);
