#include "handler/pdf_propsheet.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/handle.h"
#include "base/byte_cursor.h"
#include "common/devmode_store.h"
#include "common/dll.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/process.h"
#include "common/registry.h"
#include "common/serverexists.h"
#include "handler/mapi_mail.h"
#include "handler/output_name.h"
#include "handler/pdf_converter.h"
#include "jobfile/qffile.h"
#include "jobfile/spool_file_list.h"
#include "qfx_ids.h"

namespace {

const char kCollectJobs[] = "CollectJobs";

// The action word's low bits, the automatic-command bit and its delay field (minutes - 1).
enum { kShowWindow = 1, kSaveAutomatically = 2, kAutoCommandBit = 8 };
constexpr int kAutoDelayShift = 4;
constexpr DWORD kAutoDelayMask = 0xFFF;
// The window's commands that an automatic command posts.
enum : UINT { kCommandClose = 2, kCommandView = 287, kCommandSend = 288, kCommandRunExec = 3211 };

// A text field of the job record as a string that ends within the field.
std::string Field(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// CollectJobs of the printer's key when it has the value, else of the product key; where it was
// found goes to key (0 nowhere, 1 printer, 2 product).
LONG ReadCollectJobs(const char* printer, int* key) {
  *key = 0;
  CPrinterKey printer_key(printer, 0);
  if (printer_key.GetKey() && printer_key.ValueExists(kCollectJobs)) {
    *key = 1;
    return static_cast<LONG>(printer_key.GetDword(kCollectJobs, 0));
  }
  CProductRegistryKey product_key(0);
  if (product_key.GetKey() && product_key.ValueExists(kCollectJobs)) {
    *key = 2;
    return static_cast<LONG>(product_key.GetDword(kCollectJobs, 0));
  }
  return 0;
}

void WriteCollectJobs(const char* printer, int key, DWORD value) {
  if (key == 1) {
    CPrinterKey printer_key(printer, 1);
    if (printer_key.GetKey()) printer_key.SetDword(kCollectJobs, value);
  } else if (key == 2) {
    CProductRegistryKey product_key(1);
    if (product_key.GetKey()) product_key.SetDword(kCollectJobs, value);
  }
}

// The job-file signatures: a plain job file or a packed container.
int HasJobFileSignature(const char* path) {
  base::File h(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return 0;
  BYTE signature[4] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(h.get(), signature, 4, &read, nullptr);
  if (!ok || read != 4) return 0;
  DWORD value;
  std::memcpy(&value, signature, 4);
  return value == kQfSignature || value == kQfPackedSignature;
}

// A job file that is not deleted as a whole: it has pages left, or it never had any.
int IsLiveJob(const CQfFile& file) { return file.GetNumPages(0) > 0 || file.GetNumPages(1) == 0; }

// A font height of a job file (device units of its resolution) in tenths of a point, rounded up.
LONG TenthsOfPoint(LONG height, WORD resolution) {
  const long long tenths = (std::llabs(height) * 720 + resolution - 1) / resolution;
  return static_cast<LONG>(std::min<long long>(tenths, std::numeric_limits<LONG>::max()));
}

}  // namespace

std::string StoredExecCommand(const char* printer) {
  DriverDevMode block;
  LoadUserDriverDevMode(TEXT(""), printer, kLoadOnlyFound, &block);
  if (!(block.priv.ValidFlags & kValidExec)) return std::string();
  return Field(block.priv.Exec, sizeof block.priv.Exec);
}

CPdfPropSheet::CPdfPropSheet(const char* printer, int mode, HWND parent)
    : CQfsPropertySheet(printer ? printer : "", CommonGlobals.AppTitle, parent, mode, 0),
      printer_(printer ? printer : "") {
  InitializeCriticalSection(&offer_lock_);
  SetPrinter(printer_.c_str());
  preview_tab_.SetConversionWindow(this);
  preview_tab_.SetBookmarks(this);
  AddTabs();
  small_icon_.reset(static_cast<HICON>(LoadImageA(CommonGlobals.ResourceModule, MAKEINTRESOURCEA(IDI_QF_WINDOW_SMALL),
                                                IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0)));
  // The Settings tab first: the levels the others offer depend on its PDF level.
  settings_page_.LoadSettings();  // with the e-mail values the window mails with
  docinfo_tab_.LoadSettings(printer_.c_str());
  fonts_tab_.LoadSettings(printer_.c_str());
  security_tab_.LoadSettings(printer_.c_str(), settings_tab_.GetPdfLevel());
  links_tab_.LoadSettings(printer_.c_str());
  bookmarks_tab_.LoadSettings(printer_.c_str());
}

CPdfPropSheet::~CPdfPropSheet() {
  preview_tab_.Display().CancelRedraw();
  preview_bookmarks_.SetBookmarkEditing(0, 0);
  StopConversion(0);
  if (m_hWnd) DestroyWindow();
  DeleteCriticalSection(&offer_lock_);
  // The reader library lets go of the files before they are deleted.
  list_.reset();
  // The list closes with the object: temporary files that went into a PDF or were shown go with it.
  for (const Job& job : jobs_) {
    if (job.temporary && (job.converted || window_shown_)) DeleteFileQuiet(job.path.c_str(), 1);
  }
}

void CPdfPropSheet::SetAutoCommand(DWORD minutes, UINT first, UINT second, const std::string& text) {
  auto_command_.minutes = minutes;
  auto_command_.first = first;
  auto_command_.second = second;
  auto_command_.text = text;
  CQfsPropertySheet::SetAutoCommand(minutes, first, second, text.c_str());
}

int CPdfPropSheet::IsActive() const { return m_hWnd || CountLiveJobs() > 0 ? 1 : 0; }

DWORD CPdfPropSheet::GetJobCount() const {
  return static_cast<DWORD>(list_bound_ ? list_->GetSize() : static_cast<int>(jobs_.size()));
}

int CPdfPropSheet::AddJob(const char* path, int temporary) {
  // A conversion of the previous list is abandoned, its unsaved output deleted.
  StopConversion(1);
  if (!path || !*path || !HasJobFileSignature(path)) {
    MsgBoxErrorId(IDS_NOT_A_JOB_FILE, path ? path : "");
    return 0;
  }
  // The list binds the reader library while it lives; a window that never gets a job (a settings
  // page) does not load it.
  if (!list_) {
    list_.reset(new (std::nothrow) CSpoolFileList());
    if (!list_) {
      MsgBoxInternalError("could not create CSpoolFileList");
      return 0;
    }
    list_bound_ = QfReader() ? 1 : 0;
  }
  // The list never deletes a handed-over file itself: a temporary one goes with the window only
  // once it went into a PDF or was shown. Without the reader library the list cannot open files;
  // the window then converts the files as they were handed over.
  // The page display reads the list on its redraw worker: it stops before the list changes. The
  // files are opened for writing where they can be, so that page edits reach the converted file.
  preview_tab_.Display().CancelRedraw();
  if (list_bound_ && !list_->AddFile(path, 1, 0, nullptr) && !list_->AddFile(path, 0, 0, nullptr)) return 0;
  if (list_bound_) preview_tab_.Display().SetSpoolDocument(list_.get());
  Job job;
  job.path = path;
  job.temporary = temporary;
  jobs_.push_back(job);
  // The one document names itself and its author, unless the stored texts do.
  if (CountLiveJobs() == 1) {
    if (docinfo_tab_.title.empty()) docinfo_tab_.title = FirstJobName();
    if (docinfo_tab_.author.empty()) docinfo_tab_.author = static_cast<const char*>(GetUserNameCS());
  }
  // The Fonts tab's lists and the Bookmarks tab's heading formats follow the documents' fonts.
  if (bookmarks_page_.m_hWnd) {
    bookmarks_page_.FillFontList();
  } else {
    bookmarks_tab_.ScanFonts(this);
  }
  fonts_page_.RefreshFontLists(0);
  if (m_hWnd) {
    UpdateStatusFrom(nullptr);
    // Jobs that arrive together are converted once, a little after the last.
    SetTimer(kStartTimer, kStartDelayMs);
  }
  return 1;
}

int CPdfPropSheet::CountLiveJobs() const {
  if (list_bound_) return list_->GetFileCount(0);
  return static_cast<int>(LiveJobs().size());
}

std::vector<CPdfPropSheet::LiveJob> CPdfPropSheet::LiveJobs() const {
  std::vector<LiveJob> live;
  if (list_bound_) {
    for (int i = 0; i < list_->GetSize(); ++i) {
      const CSpoolFile* file = list_->GetFile(i);
      if (file->IsFileDeleted()) continue;
      live.push_back(LiveJob{file->GetFileName(), file->GetJobName(), file->GetNumPages(0)});
    }
    return live;
  }
  for (const Job& job : jobs_) {
    CQfFile file;
    if (!file.Open(job.path.c_str(), 0, 0, nullptr) || !IsLiveJob(file)) continue;
    // The pages are the reader library's to count; without it they count as none.
    live.push_back(LiveJob{job.path, file.GetJobName(), 0});
  }
  return live;
}

std::string CPdfPropSheet::FirstJobName() const {
  // A file whose pages are all deleted does not name the document.
  const std::vector<LiveJob> live = LiveJobs();
  return live.empty() ? std::string() : live.front().name;
}

int CPdfPropSheet::EnumDocumentFonts(std::vector<LOGFONTA>* fonts) {
  fonts->clear();
  for (const LiveJob& job : LiveJobs()) {
    CQfFile file;
    if (!file.Open(job.path.c_str(), 0, 0, nullptr)) return 0;
    const WORD resolution = file.GetResolution();
    DWORD count = 0;
    if (!resolution || !file.EnumFonts(nullptr, &count)) return 0;
    // The page table's count sizes the array; the font table may hold more.
    std::vector<LOGFONTA> found(std::max<DWORD>(count, 1));
    count = static_cast<DWORD>(found.size());
    if (!file.EnumFonts(found.data(), &count)) {
      if (count <= found.size()) return 0;
      found.resize(count);
      if (!file.EnumFonts(found.data(), &count)) return 0;
    }
    found.resize(count);
    for (LOGFONTA& font : found) font.lfHeight = TenthsOfPoint(font.lfHeight, resolution);
    fonts->insert(fonts->end(), found.begin(), found.end());
  }
  return 1;
}

void CPdfPropSheet::GetEmbFaceNames(std::map<std::string, std::string>* names) {
  for (const LiveJob& job : LiveJobs()) {
    CQfFile file;
    // The pairs are found where the resources are read.
    if (!file.Open(job.path.c_str(), 0, 0, nullptr) || !file.ParseObjects()) continue;
    base::Global owned(file.GetEmbFaceNames());
    HGLOBAL block = owned.get();
    if (!block) continue;
    const DWORD size = static_cast<DWORD>(GlobalSize(block));
    if (const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block))) {
      // Texts ended by a zero, in pairs (name, face), until an empty one; a text cut off by the
      // block's end ends them too.
      ByteCursor cursor(bytes, size);
      auto next = [&cursor] {
        std::string text;
        for (BYTE c = cursor.U8(); cursor.ok() && c != 0; c = cursor.U8()) text.push_back(static_cast<char>(c));
        return text;
      };
      for (;;) {
        const std::string name = next();
        const std::string face = name.empty() ? std::string() : next();
        if (name.empty() || !cursor.ok()) break;
        (*names)[name] = face;
      }
      GlobalUnlock(block);
    }
  }
}

void CPdfPropSheet::ScanDocumentFonts() { bookmarks_tab_.ScanFonts(this); }

void CPdfPropSheet::CollectDocSettings(CPdfDocSettings& settings, const LinkStyle*& link_style) {
  // The shown tabs' controls hold the latest values.
  docinfo_page_.TakeControls();
  links_page_.TakeControls();
  security_page_.TakeControls();
  const DocInfoSettings& info = docinfo_tab_;
  settings.Title = info.title;
  settings.Subject = info.subject;
  settings.Author = info.author;
  settings.Keywords = info.keywords;
  settings.PageLayout = info.page_layout;
  settings.Continuous = info.continuous;
  settings.OddPagesLeft = info.odd_pages_left;
  settings.PageMode = info.panel;
  settings.FullScreen = info.full_screen;
  settings.DisplayDocTitle = info.caption;
  settings.HideMenubar = info.hide_menu_bar;
  settings.HideToolbar = info.hide_tool_bar;
  settings.HideWindowUI = info.hide_window_controls;
  settings.CenterWindow = info.center_window;
  settings.FitWindow = info.resize_window;
  settings.OpenPage = static_cast<DWORD>(info.GetInitialPageIndex());
  int zoom_type = 0, zoom_value = 0;
  info.GetZoom(&zoom_type, &zoom_value);
  settings.ZoomMode = static_cast<DWORD>(zoom_type);
  settings.ZoomValue = static_cast<DWORD>(zoom_value);

  link_style = links_tab_.auto_links ? links_tab_.GetLinkStyle() : nullptr;

  const BookmarksSettings& marks = bookmarks_tab_;
  settings.BookmarkEachJob = marks.auto_bookmarks && marks.bookmark_each_job ? 1 : 0;
  settings.HeadingFormatCount = 0;
  std::memset(settings.HeadingFormats, 0, sizeof settings.HeadingFormats);
  if (marks.auto_bookmarks && marks.bookmark_text) {
    settings.HeadingFormatCount = marks.GetLevelCount();
    std::memcpy(settings.HeadingFormats, marks.heading_formats, settings.HeadingFormatCount * sizeof(LOGFONTA));
  }
  settings.OutlineItemsOpen = marks.expand_bookmarks;

  const SecuritySettings& security = security_tab_;
  settings.Security = security.secure;
  settings.KeyLength = static_cast<WORD>(security_page_.GetKeyLength());
  settings.Permissions = security.permissions;
  const int have_owner = security_page_.GetOwnerPassword(&settings.OwnerPassword);
  const int have_user = security.GetUserPassword(&settings.UserPassword);
  settings.PasswordUnavailable = security.secure && !(have_owner && have_user) ? 1 : 0;

  settings.PdfLevel = settings_tab_.GetPdfLevel();
}

int CPdfPropSheet::StartConversion(const std::string& output) {
  std::vector<ConversionJob> list;
  for (const LiveJob& job : LiveJobs()) list.push_back(ConversionJob{job.path, {}});
  CPdfDocSettings settings;
  const LinkStyle* link_style = nullptr;
  CollectDocSettings(settings, link_style);
  CPdfConverter converter(printer_);
  const int ok = converter.Convert(list, output.c_str(), nullptr, settings, link_style);
  if (ok) {
    for (Job& job : jobs_) job.converted = 1;
  }
  return ok;
}

void CPdfPropSheet::OnEndDoc(QfJob* job, int* result, int* release) {
  const int has_window = m_hWnd != nullptr;
  if (startup_counter_) {
    *result = 0;
    *release = 0;
    return;
  }
  *result = 1;
  *release = has_window ? 0 : 1;
  // The rich-edit library for the controls of the window and its dialogs, held for this call only;
  // a system without it still shows the window.
  CDll rich_edit(TEXT("riched32.dll"), 1);
  // The exact values 3 and 4 are shorthands of an automatic save.
  if (job->action == 3) {
    job->action = kSaveAutomatically;
    job->pdf_action = kPdfActionMail;
  } else if (job->action == 4) {
    job->action = kSaveAutomatically;
    job->pdf_action = 0;
  }
  const DWORD mode = job->action & 7;
  const std::string printer = job->printer_name[0] ? Field(job->printer_name, sizeof job->printer_name) : printer_;
  const std::string path = Field(job->job_file, sizeof job->job_file);
  const int temporary = job->end_value2 != 0;
  int collect_key = 0;
  const LONG count = mode == kSaveAutomatically ? ReadCollectJobs(printer.c_str(), &collect_key) : 0;
  if (count < 0) {
    if (temporary) DeleteFileQuiet(path.c_str(), 1);
  } else if (!AddJob(path.c_str(), temporary)) {
    if (temporary) DeleteFileQuiet(path.c_str(), 1);
    return;
  }
  const OutputFileSetting setting = GetOutputFileSetting(printer.c_str());
  if (mode <= kShowWindow) {
    if (job->action & kAutoCommandBit) {
      UINT first = kCommandClose;
      if (job->pdf_action == kPdfActionOpen) first = kCommandView;
      else if (job->pdf_action == kPdfActionMail) first = kCommandSend;
      else if (job->pdf_action == kPdfActionExec) first = kCommandRunExec;
      // The command to run is the printer's stored one, never the one that came with the job.
      SetAutoCommand(((job->action >> kAutoDelayShift) & kAutoDelayMask) + 1, first, kCommandClose,
                     StoredExecCommand(printer.c_str()));
    }
    if (has_window) return;  // the job joined the open window's list
    output_name_ = setting.path;
    ShowWindowForJobs();
    if (NotifiesOnClose()) {
      *release = 0;
    } else {
      DeleteOneShotOutputFile(printer.c_str(), setting);
    }
    return;
  }
  if (mode != kSaveAutomatically) return;
  if (count > 1) {
    WriteCollectJobs(printer.c_str(), collect_key, static_cast<DWORD>(count - 1));
    *release = 0;
    return;
  }
  int ok = 0;
  std::string output;
  if (!jobs_.empty()) {
    const int unique = settings_tab_.auto_save_name_unique ? 1 : 0;
    output = MakeOutputFileName(printer.c_str(), setting.path, FirstJobName().c_str(), unique);
    ok = StartConversion(output);
  }
  DeleteOneShotOutputFile(printer.c_str(), setting);
  WriteCollectJobs(printer.c_str(), collect_key, 0);
  if (!ok) return;
  switch (job->pdf_action) {
    case kPdfActionOpen:
      OpenDocument(output.c_str(), nullptr);
      break;
    case kPdfActionExec:
      // Only the printer's stored command runs, never one that came with the job.
      RunExecCommand(StoredExecCommand(printer.c_str()).c_str(), output.c_str());
      break;
    case kPdfActionMail: {
      // No owner window: the dispatcher's thread has none to offer the client's windows.
      const EmailSettings mail = LoadEmailSettings(printer.c_str());
      SendFileByMail(output.c_str(), nullptr, mail, mail.view_message ? 1 : 0);
      break;
    }
    default:
      break;
  }
}
