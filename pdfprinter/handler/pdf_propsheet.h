// CPdfPropSheet, the handler object that the handler library's exports drive: one per printer,
// holding the job list that its jobs join, and the conversion window that shows them. Without a
// window it converts at once on the calling thread (automatic output); with one it converts in the
// background on a worker, shows the progress in its title and status bar, and saves, opens or
// mails the PDF from its button bar. Each settings tab keeps its stored values in a settings
// object below, which its page shows and edits; every conversion takes them from there, so a
// window whose policy leaves a tab out still converts with that tab's values. The Preview tab
// shows the pages of the job list.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/handle.h"
#include "common/qfjob.h"
#include "handler/pdf_converter.h"
#include "handler/bookmarks/bookmarks_mini_tab.h"
#include "handler/bookmarks/bookmarks_tab.h"
#include "handler/bookmarks/preview_bookmarks.h"
#include "handler/bookmarks_settings.h"
#include "handler/docinfo_settings.h"
#include "handler/fonts_settings.h"
#include "handler/general_settings.h"
#include "handler/links_settings.h"
#include "handler/pdf_settings.h"
#include "handler/security_settings.h"
#include "handler/tabs/docinfo_tab.h"
#include "handler/tabs/fonts_tab.h"
#include "handler/tabs/links_tab.h"
#include "handler/tabs/security_tab.h"
#include "handler/tabs/about_tab.h"
#include "handler/tabs/customize_tab.h"
#include "handler/tabs/settings_tab.h"
#include "handler/preview/preview_tab.h"
#include "window/bitmap_button.h"
#include "window/qfs_property_sheet.h"

class CPdfThread;
class CProgressWindow;
class CSpoolFileList;

// What the conversion window's title says, from what the window knows: its name (the printer's
// or the application's), its live jobs and their pages, whether it is the active window, the
// conversion's status (null when none is known) and the finished PDF's size.
struct WindowTitleFacts {
  std::string name;
  int jobs = 0;
  std::string first_job;  // the first live job's name
  int pages = 0;
  bool active = true;
  const ConversionStatus* status = nullptr;
  std::string size_text;
  std::string printer;  // appended to an inactive window's title when the package has several
  bool several_printers = false;
};
std::string ComposeWindowTitle(const WindowTitleFacts& facts);

class CPdfPropSheet : public CQfsPropertySheet,
                      public CBookmarkWindow,
                      private DocumentFontSource,
                      private CPreviewBookmarksHost,
                      private PreviewTabBookmarks {
  CLASSLIB_DECLARE_RUNTIME(CPdfPropSheet)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  // The tabs load their stored values for the printer at once.
  CPdfPropSheet(const char* printer, int mode, HWND parent = nullptr);
  ~CPdfPropSheet() override;
  CPdfPropSheet(const CPdfPropSheet&) = delete;
  CPdfPropSheet& operator=(const CPdfPropSheet&) = delete;

  // The end-of-document entry: see the handler library's OnEndDocA.
  void OnEndDoc(QfJob* job, int* result, int* release);
  int IsActive() const;
  HWND GetBookmarkHandle() const override { return m_hWnd; }
  void OfferBookmark(const CBookmarkItem* item) override;
  const std::string& GetPrinterName() const { return printer_; }

  // The window's job list: 1 when the file was taken (a job file or a packed container). The
  // first live job names the document and its author, unless the stored texts do; the Bookmarks
  // tab reads the documents' fonts again.
  int AddJob(const char* path, int temporary);
  // Converts every job of the list into the file, on this thread, with the tabs' settings; 1
  // success.
  int StartConversion(const std::string& output);
  // The background conversion of the window: nothing to do or started, 1; 0 when it could not
  // start. A conversion that runs already and still has its file goes on.
  int StartConversion();
  // Ends a running conversion, waiting for the worker; with delete_output the PDF goes unless the
  // user saved it.
  void StopConversion(int delete_output);
  void PauseConversion();
  // Converts to the end, behind a progress window when the worker still runs; 1 when the output
  // file is complete. The name is the one the progress window shows (null: the output file's).
  int FinishConversion(const char* name);
  // The worker's status record; 1 when one was copied.
  int GetConversionStatus(ConversionStatus* status);
  void RefreshStatus();

  // The window: the title and status bar from a status record (or without one), the status bar's
  // parts laid out up to the last one.
  void UpdateStatus() override;
  void UpdateStatusFrom(const ConversionStatus* status);
  void UpdateStatusBar(int last_part, int force);
  void SetStatusTexts(const ConversionStatus* status);
  CPropertyPageExt* GetHomePage() override;
  void SaveAllPages(int flag, int export_settings) override;
  // The Settings tab's button: a new printer with a copy of the settings, which the window then
  // shows.
  int OnCopySettings() override;
  CQfsPropertyPage* GetCustomizeTab() override { return &customize_page_; }
  void ResizeBy(int dx, int dy) override;
  BOOL OnInitDialog() override;
  // The Preview tab's page display and rebar: the printer whose settings its printing uses, its
  // tip, and the widths of the rebar's bands, which the window keeps with its placement.
  void SetHomeDisplayPrinter(const char* printer) override;
  void HideHomeDisplayTip() override;
  bool GetHomeRebarBands(std::vector<DWORD>* bands) override;
  void SetHomeRebarBands(const std::vector<DWORD>& bands) override;
  // Shows the window: modal for the dispatcher (returns when closed), modeless for a test window.
  void ShowWindowForJobs();

  // The output commands of the button bar.
  void OnView();
  void OnSave();
  void OnSend();
  void OnExec();
  // The pages of the window's jobs on a real printer, after the print dialog.
  void OnPrint();
  int CopyOutputToClipboard(int flash);
  void OfferClipboardRefresh();
  // The PDF at close: kept in the automatic-save folder or deleted.
  void AutoSaveOnClose();

  // What the window shows and keeps, for its callers and tests.
  const std::string& GetOutputFile() const { return output_file_; }
  const std::string& GetSavedName() const { return saved_name_; }
  int GetOutputState() const { return output_state_; }
  int GetStartupCounter() const { return startup_counter_; }
  CPdfThread* GetThread() const { return thread_; }
  HWND GetStatusBar() const { return status_bar_; }
  int GetConversionStarts() const { return conversion_starts_; }
  // The job list when it reads its files through the reader library, else null.
  CSpoolFileList* JobList() const { return list_bound_ ? list_.get() : nullptr; }
  // While a window keeps its PDF at close nobody is asked anything (process-wide): neither the
  // conversion nor the Security tab's check of the repeated passwords.
  static int AsksNothing();
  // The window's registered messages (registered once per process).
  static UINT MessageId(int which);
  // The timers of the window: polling the worker's status, and starting a little after a job came.
  static constexpr UINT_PTR kPollTimer = 100;
  static constexpr UINT_PTR kStartTimer = 101;
  static constexpr UINT kPollMs = 250;
  static constexpr UINT kStartDelayMs = 2000;
  static constexpr UINT kStatusBarId = 3027;
  // The display's changes the window follows: copies, scroll position or selection, recount,
  // sheet height, a finished redraw.
  static constexpr DWORD kDisplayChanges = 0x53;
  // The commands of the button bar.
  static constexpr UINT kViewButton = 287;
  static constexpr UINT kSaveButton = 191;
  static constexpr UINT kSendButton = 288;
  static constexpr UINT kPrintButton = 155;
  static constexpr UINT kExecCommand = 3211;
  enum RegisteredMessage {
    kAddBookmark, kCancelConversion, kPauseConversion, kScanFonts, kScrollChanged, kStartConversion,
    kPrivate, kPageDisplayChanged, kRegisteredMessageCount
  };
  // The document settings of a conversion from the tabs, and the Links tab's style when automatic
  // links are on (null otherwise).
  void CollectDocSettings(CPdfDocSettings& settings, const LinkStyle*& link_style);
  // The name of the first job file of the list (its title), empty without one.
  std::string FirstJobName() const;
  // The entries of the job list (the members of a packed job file count one by one).
  DWORD GetJobCount() const;

  // The command the window runs by itself after a delay, then the second one (the window's timer
  // 1 posts them). Without a window it is only kept, for the window to start when it is made.
  struct AutoCommand {
    DWORD minutes = 0;
    UINT first = 0;
    UINT second = 0;
    std::string text;
  };
  void SetAutoCommand(DWORD minutes, UINT first, UINT second, const std::string& text);
  const AutoCommand& GetAutoCommand() const { return auto_command_; }
  // Where the window's background conversion writes when the name is usable; empty for none.
  const std::string& GetOutputName() const { return output_name_; }

  // The tabs' stored values, loaded in the window's order.
  GeneralSettings& SettingsTab() { return settings_tab_; }
  DocInfoSettings& DocInfoTab() { return docinfo_tab_; }
  FontsSettings& FontsTab() { return fonts_tab_; }
  SecuritySettings& SecurityTab() { return security_tab_; }
  LinksSettings& LinksTab() { return links_tab_; }
  BookmarksSettings& BookmarksTab() { return bookmarks_tab_; }
  // The pages that show and edit them.
  CFontsTab& FontsPage() { return fonts_page_; }
  CDocInfoTab& DocInfoPage() { return docinfo_page_; }
  CSecurityTab& SecurityPage() { return security_page_; }
  CLinksTab& LinksPage() { return links_page_; }
  CSettingsTab& SettingsPage() { return settings_page_; }
  CAboutTab& AboutPage() { return about_page_; }
  CCustomizeTab& CustomizePage() { return customize_page_; }
  // The Preview tab with the page display of the job list.
  CPreviewTab& PreviewTab() { return preview_tab_; }
  // The job list (null until the first job came).
  CSpoolFileList* GetJobList() const { return list_.get(); }
  // The bookmarks of the Preview tab: the worker's bookmarks reach their tree.
  CPreviewBookmarks& PreviewBookmarks() { return preview_bookmarks_; }
  // The process-wide permission to start background conversions (bookmark editing clears it).
  static void SetConversionsAllowed(int allowed);
  // The Bookmarks tab's heading formats follow the documents' fonts.
  void ScanDocumentFonts();
  CBookmarksTab& BookmarksPage() { return bookmarks_page_; }

 protected:
  bool OnWndMsg(Message& m) override;
  bool HandleCreate(Message& m);
  bool HandleSize(Message& m);
  bool HandleTimer(Message& m);
  bool HandleExitMenuLoop(Message& m);
  bool HandleView(Message& m);
  bool HandleSave(Message& m);
  bool HandleSend(Message& m);
  bool HandleClose(Message& m);
  bool HandleOk(Message& m);
  bool HandlePrint(Message& m);
  bool HandleExec(Message& m);

 private:
  void AddTabs();
  void CreateButtonBar();
  void CenterButtonRow();
  // The pages of the live jobs, their number, and a line per job with its name and pages.
  int LiveJobPages(int* jobs, std::string* summary) const;
  std::string WindowName() const;
  // The output file's size as the window shows it (kilobytes or megabytes).
  std::string OutputSizeText() const;
  int EnumDocumentFonts(std::vector<LOGFONTA>* fonts) override;
  void GetEmbFaceNames(std::map<std::string, std::string>* names) override;
  HWND GetConversionWindow() override { return m_hWnd; }
  void FinishConversionForBookmarks() override;
  void StartConversionForBookmarks() override;
  void AllowConversions(int allowed) override;
  int IsConversionRunning() override;
  void ShowBookmarksMiniTab(int wait) override;
  void BringBookmarksMiniTabForward() override;
  void ScrollPageIntoView(int page_index) override;
  // The Preview tab's bookmark half: the bookmarks mini tab with its tree, and the bookmark
  // list behind it.
  int AddBookmarksTab(CMiniPropertySheet* sheet) override;
  int AddBookmark(const CBookmarkItem& item, int mode) override;
  void ShiftPageRefs(int position) override;
  void ClearBookmarkTree(BOOL keep_tree) override;
  void OnTabKillActive() override;
  // The job files not deleted as a whole.
  int CountLiveJobs() const;
  // The page of the PDF that the page of the job becomes (CPreviewBookmarks::OutputPageOf).
  int OutputPageOf(const std::string& job, int page) const;
  struct LiveJob {
    std::string path;
    std::string name;
    int pages = 0;
  };
  // The job files not deleted as a whole, in list order: what is converted, counted and named.
  std::vector<LiveJob> LiveJobs() const;

  // The files as they were handed over: without the reader library they are the job list itself.
  struct Job {
    std::string path;
    int temporary = 0;
    int converted = 0;  // a temporary file is deleted with the list only once it went into a PDF
  };
  std::string printer_;
  std::vector<Job> jobs_;
  // The job list, made with the first job; list_bound_ is 1 when it could bind the reader library.
  std::unique_ptr<CSpoolFileList> list_;
  int list_bound_ = 0;
  CPreviewTab preview_tab_;
  int startup_counter_ = 0;  // non-zero while the window initialises
  std::string output_file_;     // the PDF the conversion writes
  std::string saved_name_;      // the last name the user saved to
  std::string clipboard_name_;  // the name last placed on the clipboard
  CPdfThread* thread_ = nullptr;
  int output_state_ = 0;  // 0 not complete, 1 complete, 2 saved by the user
  int stop_guard_ = 0;
  CBitmapButtonEx* print_button_ = nullptr;
  int pending_start_ = 0;
  int conversion_starts_ = 0;
  int window_shown_ = 0;  // the window took its jobs
  int closing_ = 0;
  HWND status_bar_ = nullptr;
  base::Icon small_icon_;
  std::vector<int> status_widths_;
  // The one bookmark the worker offers before it sends it; a message that names another address
  // (from another process, say) is not read.
  CRITICAL_SECTION offer_lock_;
  const CBookmarkItem* offered_ = nullptr;
  AutoCommand auto_command_;
  // The user's bookmarks as the running conversion reads them.
  std::vector<CBookmarkItem> conversion_bookmarks_;
  std::string output_name_;
  GeneralSettings settings_tab_;
  DocInfoSettings docinfo_tab_;
  FontsSettings fonts_tab_;
  SecuritySettings security_tab_;
  LinksSettings links_tab_;
  BookmarksSettings bookmarks_tab_;
  CFontsTab fonts_page_{*this};
  CDocInfoTab docinfo_page_{*this};
  CSecurityTab security_page_{*this};
  CLinksTab links_page_{*this};
  // The tabs' pages.
  CSettingsTab settings_page_{*this, settings_tab_};
  CAboutTab about_page_;
  CCustomizeTab customize_page_{*this};
  CPreviewBookmarks preview_bookmarks_{this};
  CBookmarksMiniTab bookmarks_mini_tab_;
  CBookmarksTab bookmarks_page_{this};
};

// The Exec command of the printer's stored settings (the user's, then the printer key's
// overrides), empty when none is stored. A job's own command is never used.
std::string StoredExecCommand(const char* printer);

// The PDFs that conversion windows kept in the automatic-save folder (only those: a folder the
// user chose keeps the PDFs of its own): their total size, and deleting them all.
DWORD AutoSavedFilesSize(const char* folder);
void DeleteAutoSavedFiles(const char* folder);
