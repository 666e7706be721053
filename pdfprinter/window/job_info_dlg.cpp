/*
 * Fills a dialog with the facts and fonts of one job file, read through the interface in m_pFile.
 * OnInitDialog first has ReadJobFile turn the facts into strings, then lets the base class bring
 * them into the controls through DoDataExchange, and last has FillFontList fill the list box.
 * Without a job file both reading steps are skipped and the strings stay empty.
 */
#include "window/job_info_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/cursor.h"
#include "common/msgbox.h"
#include "common/strings.h"
#include "common/titles.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(CJobInfoDlg, CDialog)

CJobFileInfo::~CJobFileInfo() = default;

CJobInfoDlg::CJobInfoDlg(HWND parent) : CDialog(kTemplateId, parent) {}
CJobInfoDlg::~CJobInfoDlg() = default;

namespace {

CString JobInfoText(UINT id) {
  char text[512];
  return LoadStringArgs(text, sizeof text, id);
}

}  // namespace

BOOL CJobInfoDlg::OnInitDialog() {
  if (!m_pFile) return CDialog::OnInitDialog();
  CWaitCursor wait;
  ReadJobFile();
  const BOOL result = CDialog::OnInitDialog();
  FillFontList();
  return result;
}

void CJobInfoDlg::ReadJobFile() {
  char text[512];
  m_strFileName = m_pFile->GetFileName();
  if (m_pFile->HasDeletedPages()) {
    // The text's placeholders take total, remaining and deleted pages in this order: 3, 2 and 1
    // for three pages with one deleted.
    std::snprintf(text, sizeof text, JobInfoText(IDS_JOB_PAGES_DELETED), m_pFile->GetNumPages(1),
                  m_pFile->GetNumPages(0), m_pFile->GetDeletedPageCount());
  } else {
    std::snprintf(text, sizeof text, "%d", m_pFile->GetNumPages(1));
  }
  m_strPages = text;
  char size[80];
  m_strSize = FormatByteSize(m_pFile->GetFileSize(), size);
  char module[MAX_PATH] = {};
  m_pFile->GetModuleName(module);
  // A name that fills the whole buffer is cut here, so that the string made from it ends inside
  // the array.
  module[MAX_PATH - 1] = 0;
  m_strModuleName = module;
  m_strJobName = m_pFile->GetJobName();
  const DWORD file_version = m_pFile->GetFileVer();
  m_strFileVersion = file_version ? std::to_string(file_version).c_str() : "";
  const WORD driver_version = m_pFile->GetDriverVer();
  text[0] = 0;
  // 0x0305 is shown as 3.05, the low byte padded to two digits; 0 leaves the text empty.
  if (driver_version) std::snprintf(text, sizeof text, "%d.%02d", HIBYTE(driver_version), LOBYTE(driver_version));
  m_strDriverVersion = text;
  m_strCharset = JobInfoText(m_pFile->IsUnicode() ? IDS_JOB_CHARSET_UNICODE : IDS_JOB_CHARSET_ANSI);
}

void CJobInfoDlg::FillFontList() {
  HWND list = GetDlgItem(kFontListId);
  DWORD count = 0;
  if (!list || !m_pFile->EnumFonts(nullptr, &count) || count == 0) return;
  std::vector<LOGFONTA> fonts;
  try {
    fonts.resize(count);
  } catch (const std::bad_alloc&) {
    return;
  }
  DWORD filled = count;
  if (!m_pFile->EnumFonts(fonts.data(), &filled)) return;
  // The second call returns the number of fonts, not of records copied, so it is capped at the
  // buffer's size.
  fonts.resize(std::min(filled, count));
  // The face names come from the job file: each ends inside its field before they are compared.
  for (LOGFONTA& font : fonts) font.lfFaceName[LF_FACESIZE - 1] = 0;
  SortLogFonts(fonts.data(), static_cast<int>(fonts.size()));
  const CString embedded = JobInfoText(IDS_JOB_FONT_EMBEDDED);
  std::string previous;
  bool added = false;
  for (const LOGFONTA& font : fonts) {
    const std::string face = font.lfFaceName;
    std::string text = face;
    if (font.lfClipPrecision == CLIP_EMBEDDED) {
      char line[512];
      std::snprintf(line, sizeof line, embedded, face.c_str());
      text = line;
    }
    // Looking at the previous entry alone relies on the sort having put equal faces together. The
    // finished texts are compared, so a face both embedded and not gives two entries. The flag
    // lets a first entry with an empty name through, which would otherwise equal the initial value
    // of previous.
    if (added && text == previous) continue;
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    previous = text;
    added = true;
  }
}

void CJobInfoDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, kModuleNameId, m_strModuleName);
  DDX_Text(dx, kCharsetId, m_strCharset);
  DDX_Text(dx, kDriverVersionId, m_strDriverVersion);
  DDX_Text(dx, kFileNameId, m_strFileName);
  DDX_Text(dx, kFileVersionId, m_strFileVersion);
  DDX_Text(dx, kJobNameId, m_strJobName);
  DDX_Text(dx, kPagesId, m_strPages);
  DDX_Text(dx, kSizeId, m_strSize);
}
