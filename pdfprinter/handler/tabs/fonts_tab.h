// The Fonts tab of the conversion window and the printer's settings sheets: which fonts the PDF
// embeds. Two lists of face names (not embedded, always embedded) and a switch that embeds every
// font; the lists hold the fonts of the window's documents or the installed fonts. Every change is
// written to the printer's key at once, where the converter reads it, and restarts the conversion.
//
// CFontList is the list of installed fonts (TrueType and device fonts), enumerated once.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "handler/fonts_settings.h"
#include "window/qfs_property_sheet.h"

class CFontList {
 public:
  CFontList(int accept_truetype, int accept_device);
  ~CFontList();
  CFontList(const CFontList&) = delete;
  CFontList& operator=(const CFontList&) = delete;

  // Builds the lists once (every character set of the screen's fonts); 1 when there are names.
  int Enumerate();
  // 0 for a name ending in ".tmp" (a job's font installed for display); otherwise whether the
  // face is installed (compared without regard to case), 1 for every name when the fonts could not
  // be enumerated.
  int Contains(const char* face);
  // An entry, null beyond the end.
  const char* GetName(int index);
  const LOGFONTA* GetStyle(int index);
  // Forward walks; the first call enumerates when needed; null at the end.
  const char* FirstName();
  const char* NextName();
  const LOGFONTA* FirstStyle();
  const LOGFONTA* NextStyle();
  int GetNameCount();
  int GetStyleCount();

 private:
  static int CALLBACK Found(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM self);
  void Add(const LOGFONTA& font, DWORD type);

  int accept_truetype_;
  int accept_device_;
  int enumerated_ = 0;  // 1 built, -1 failed
  CStringArray names_;
  std::vector<LOGFONTA> styles_;
  std::set<std::string> seen_names_;   // upper case
  std::set<std::string> seen_styles_;  // the records' bytes
  int name_cursor_ = 0;
  int style_cursor_ = 0;
};

class CPdfPropSheet;

class CFontsTab : public CQfsPropertyPage {
  CLASSLIB_DECLARE_RUNTIME(CFontsTab)
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  explicit CFontsTab(CPdfPropSheet& sheet);
  ~CFontsTab() override;
  CFontsTab(const CFontsTab&) = delete;
  CFontsTab& operator=(const CFontsTab&) = delete;

  // Whether every font is embedded, from the printer's key.
  void LoadSettings();
  // Rebuilds both lists (from the documents or the installed fonts); a tab that is not shown
  // rebuilds them when it is next shown, unless forced. 0 when the documents' fonts cannot be read.
  int RefreshFontLists(int force);
  int IsRefreshPending() const { return refresh_pending_; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  SIZE OnSizeDelta(int dx, int dy) override;

  bool HandleMove(Message& m);
  bool HandleListNotice(Message& m);
  bool HandleShowFonts(Message& m);
  bool HandleEmbedAll(Message& m);

 private:
  FontsSettings& Settings();
  CFontList& Installed();
  void UpdateControls();
  // The lists as they are now, to the printer's key's Fonts sub-key.
  void SaveFonts();
  // Moves items between the lists around a stop and a start of the conversion.
  void MoveFonts(int from, int to, int all);
  void SendToSheet(UINT message);
  void FillLists(const std::vector<std::string>& embedded, const std::vector<std::string>& available);
  // Whether the Fonts sub-key has a non-zero value of the face, or the embedded list shows it.
  bool ChosenBefore(const std::string& face, const std::string& fonts_key_path);

  // The controls of the template.
  enum : int {
    kAvailable = 289, kEmbedded = 290, kMoveSelected = 291, kReturnSelected = 292, kMoveAll = 293, kReturnAll = 294,
    kListGroup = 306, kDocumentFonts = 307, kInstalledFonts = 308, kAvailableLabel = 3023, kEmbeddedLabel = 3024,
    kEmbedAll = 3025
  };

  CPdfPropSheet& sheet_;
  int refresh_pending_ = 1;
  int height_rest_ = 0;  // the part of the height changes the lists did not take yet
  CFontList installed_{1, 1};  // enumerated the first time it is needed
};
