// The job information dialog of the jobs list: file name, pages (with the deleted ones), size,
// printing application, job name, file and driver versions, character set and the fonts of one
// job file.
#pragma once

#include <windows.h>

#include "classlib/dialog.h"

// What the dialog reads of a job file: the operations of the job list's job file (the reader
// library's view of it) that it uses. The job list's job file class implements it; the names
// are that class's.
class CJobFileInfo {
 public:
  virtual ~CJobFileInfo();
  // Pages: all with 1, only those not deleted with 0.
  virtual int GetNumPages(int all) = 0;
  virtual int HasDeletedPages() = 0;
  virtual int GetDeletedPageCount() = 0;
  virtual CString GetFileName() = 0;
  virtual DWORD GetFileSize() = 0;
  // The printing application's name into a buffer of 260 characters, emptied first.
  virtual void GetModuleName(char* name) = 0;
  virtual CString GetJobName() = 0;
  virtual DWORD GetFileVer() = 0;
  // High byte major, low byte minor.
  virtual WORD GetDriverVer() = 0;
  virtual int IsUnicode() = 0;
  // Without a buffer: the number of fonts into count. With one: at most count (the buffer's size
  // on entry) records are filled and count becomes the number of fonts. 0 on failure.
  virtual int EnumFonts(LOGFONTA* fonts, DWORD* count) = 0;
};

class CJobInfoDlg : public CDialog {
  CLASSLIB_DECLARE_RUNTIME(CJobInfoDlg)

 public:
  static constexpr UINT kTemplateId = 56;
  enum : int {
    kJobNameId = 236,
    kModuleNameId = 237,
    kPagesId = 185,
    kSizeId = 186,
    kFileNameId = 282,
    kFileVersionId = 283,
    kDriverVersionId = 284,
    kCharsetId = 285,
    kFontListId = 286,
  };

  explicit CJobInfoDlg(HWND parent);
  ~CJobInfoDlg() override;

  // Set by the caller before DoModal; without one the dialog shows empty texts.
  CJobFileInfo* m_pFile = nullptr;

  CString m_strModuleName, m_strCharset, m_strDriverVersion, m_strFileName, m_strFileVersion, m_strJobName,
      m_strPages, m_strSize;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void ReadJobFile();
  void FillFontList();
};
