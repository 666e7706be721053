// The Settings tab's stored values that every conversion needs, without a window: the PDF level
// (the highest PDF version the writer may use), whether the owner password is shown on the
// Security tab, and whether automatically saved files get unique names. The tab of the conversion
// window shows and edits this object; the window loads it first of all its tabs, since the
// Document info and Security tabs depend on the level.
#pragma once

#include <windows.h>

struct GeneralSettings {
  DWORD pdf_level_index = 0;  // 0 automatic, 1 PDF 1.2, 2 PDF 1.3, 3 PDF 1.4, 4 PDF 1.5
  DWORD show_owner_password = 0;
  DWORD auto_save_name_unique = 1;
  // What the conversion window does with its PDF at close: keep it in the automatic-save folder
  // (with at most the number of sessions' files there), asking first from the size in bytes on.
  DWORD auto_save = 1;
  DWORD auto_save_sessions = 10;
  DWORD ask_auto_save = 1;
  DWORD auto_save_max_size = 10000000;
  DWORD save_settings_on_close = 1;

  // The values of the printer's key; AutoSaveSessions, AutoSaveMaxSize and SaveSettingsOnClose
  // from the product key when the printer's lacks them.
  void LoadSettings(const char* printer);
  // Every value into the printer's key (created); 1 when all were written.
  int SaveSettings(const char* printer) const;
  // The size from which keeping a file is asked, as the Settings tab shows it: whole megabytes
  // of 1000000 bytes, rounded down. Setting it stores megabytes x 1000000; the stored DWORD holds
  // at most kMaxSizeMegabytes, so more is kept as that many rather than wrapping to a small size.
  static constexpr DWORD kMaxSizeMegabytes = 4294;
  DWORD MaxSizeMegabytes() const { return auto_save_max_size / 1000000; }
  void SetMaxSizeMegabytes(DWORD megabytes);
  // The level as the writer takes it (major << 8 | minor), 0 for automatic.
  WORD GetPdfLevel() const;
};
