// CPdfPropSheet, the handler object that the handler library's exports drive: one per printer,
// holding the job list that its jobs join and the automatic output of finished jobs. The
// conversion window that the object will show does not exist yet: what the job intake needs of it
// is here without a window (the job list, the automatic conversion on the calling thread, the
// window's start-up counter, and the stored values of its tabs, which every conversion gets). A
// job meant for the window joins the list and is not converted (its automatic command and output
// name are kept for the window); its file is left for the dispatcher's house-keeping.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "common/qfjob.h"
#include "handler/bookmarks_settings.h"
#include "handler/docinfo_settings.h"
#include "handler/fonts_settings.h"
#include "handler/general_settings.h"
#include "handler/links_settings.h"
#include "handler/pdf_settings.h"
#include "handler/security_settings.h"

class CPdfPropSheet : private DocumentFontSource {
 public:
  // The tabs load their stored values for the printer at once.
  CPdfPropSheet(const char* printer, int mode);
  virtual ~CPdfPropSheet();
  CPdfPropSheet(const CPdfPropSheet&) = delete;
  CPdfPropSheet& operator=(const CPdfPropSheet&) = delete;

  // The end-of-document entry: see the handler library's OnEndDocA.
  void OnEndDoc(QfJob* job, int* result, int* release);
  // Stops a running conversion; the automatic conversion runs on the caller's thread, so there is
  // never one running when another entry is called.
  void StopConversion(int delete_output);
  int IsActive() const;
  int GetMode() const { return mode_; }
  const std::string& GetPrinter() const { return printer_; }

  // The window's job list: 1 when the file was taken (a job file or a packed container). The
  // first live job names the document and its author, unless the stored texts do; the Bookmarks
  // tab reads the documents' fonts again.
  int AddJob(const char* path, int temporary);
  // Converts every job of the list into the file, on this thread, with the tabs' settings; 1
  // success.
  int StartConversion(const std::string& output);
  // The document settings of a conversion from the tabs, and the Links tab's style when automatic
  // links are on (null otherwise).
  void CollectDocSettings(CPdfDocSettings& settings, const LinkStyle*& link_style);
  // The name of the first job file of the list (its title), empty without one.
  std::string FirstJobName() const;
  DWORD GetJobCount() const { return static_cast<DWORD>(jobs_.size()); }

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

 private:
  int EnumDocumentFonts(std::vector<LOGFONTA>* fonts) override;
  void GetEmbFaceNames(std::map<std::string, std::string>* names) override;
  // The job files not deleted as a whole.
  int CountLiveJobs() const;

  struct Job {
    std::string path;
    int temporary = 0;
    int converted = 0;  // a temporary file is deleted with the list only once it went into a PDF
  };
  std::string printer_;
  int mode_ = 0;
  std::vector<Job> jobs_;
  int startup_counter_ = 0;  // non-zero while the window initialises
  AutoCommand auto_command_;
  std::string output_name_;
  GeneralSettings settings_tab_;
  DocInfoSettings docinfo_tab_;
  FontsSettings fonts_tab_;
  SecuritySettings security_tab_;
  LinksSettings links_tab_;
  BookmarksSettings bookmarks_tab_;
};

// The Exec command of the printer's stored settings (the user's, then the printer key's
// overrides), empty when none is stored. A job's own command is never used.
std::string StoredExecCommand(const char* printer);
