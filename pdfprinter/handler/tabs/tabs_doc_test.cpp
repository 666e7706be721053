// The Document info, Security, Links and Fonts tabs of the conversion window, driven by real
// window messages while the window converts a job: each control shows the printer's stored value
// (or the default), a change made through the control restarts the conversion, is saved to the
// printer's key, and the PDF converted after it shows it. The PDFs stay in tabs_doc_pdfs, each
// beside a .expect file, for the host check (check_tabs_doc.py: pdfinfo, qpdf, pdffonts), with a
// screenshot of each tab. The password check before a document is finished, and that nothing is
// asked only while a window keeps its PDF at close, run without a window.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/packagefolders.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/convert_fixture.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_thread.h"
#include "handler/testdata/window_fixture.h"
#include "handler/testdata/window_script.h"
#include "jobfile/reader_binding.h"
#include "jobfile/records.h"
#include "qfx_ids.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"

using namespace convert_fixture;

namespace {

using windowtest::FullPath;
using windowtest::WindowText;

const char kPrinter[] = "Quillforge Reiter Test";
const std::string kExchange = "tabs_doc_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
constexpr WORD kDpi = 720;

void WriteExpect(const std::string& pdf, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  test::write_file(pdf + ".expect", text);
}

Bytes TextAttr(QfResourceId font) {
  QfTextAttr a;
  a.flags = kQfTextFont | kQfTextColor | kQfTextBackMode;
  a.font_id = font;
  a.text_color = RGB(0, 0, 0);
  a.back_mode = TRANSPARENT;
  return BuildTextAttr(a);
}

Bytes MeasuredRun(const std::string& text, LONG height, LONG weight, std::int16_t x, std::int16_t y) {
  LOGFONTW face = {};
  face.lfHeight = -height;
  face.lfWeight = weight;
  lstrcpyW(face.lfFaceName, L"DejaVu Sans");
  QfTextRunData run;
  run.flags = kQfRunAnsi;
  run.ansi = text;
  run.position = {x, y};
  run.ansi_advances = GdiWidths(face, std::wstring(text.begin(), text.end()));
  Bytes body;
  EXPECT_EQ(BuildTextRun(run, &body), 1);
  return body;
}

// A job of one A4 page in DejaVu Sans: a heading and a line with a web address in it.
std::string WriteJob(const std::string& path, const std::string& name) {
  JobPage page;
  page.width = 5953;
  page.length = 8419;
  page.Add(OpFont, play_fixture::FontRecord(1, L"DejaVu Sans", 160, 700));
  page.Add(OpFont, play_fixture::FontRecord(2, L"DejaVu Sans", 100, 400));
  page.Add(OpTextAttr, TextAttr(1));
  page.Add(OpTextRun, MeasuredRun("Einleitung", 160, 700, 720, 1000));
  page.Add(OpTextAttr, TextAttr(2));
  page.Add(OpTextRun, MeasuredRun("Siehe www.example.com/preise heute", 100, 400, 720, 1400));
  EXPECT_EQ(WriteConvertJob(path, {page}, kDpi), 1);
  CQfFile file;
  EXPECT_EQ(file.Open(path.c_str(), 1, 0, nullptr), 1);
  EXPECT_EQ(file.SetJobName(name.c_str()), 1);
  return path;
}

using windowtest::Script;

// One control of a tab: what it shows first and what the test makes of it, as text (edits) or
// as a number (checks: 0/1; lists: the item index; radio buttons: 1 for the one chosen).
struct Control {
  enum Kind { kEdit, kCheck, kList, kRadio };
  int id;
  Kind kind;
  std::string shown;
  std::string changed;
};

std::string Shown(HWND page, const Control& c) {
  HWND w = GetDlgItem(page, c.id);
  if (!w) return "(missing)";
  switch (c.kind) {
    case Control::kEdit:
      return WindowText(w);
    case Control::kCheck:
    case Control::kRadio:
      return std::to_string(SendMessageA(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    default:
      return std::to_string(SendMessageA(w, CB_GETCURSEL, 0, 0));
  }
}

// The change as the user makes it: the control's new state, then the notification its dialog gets.
void Change(HWND page, const Control& c) {
  HWND w = GetDlgItem(page, c.id);
  ASSERT_NE(w, nullptr) << c.id;
  UINT code = BN_CLICKED;
  switch (c.kind) {
    case Control::kEdit:
      SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.changed.c_str()));
      code = EN_CHANGE;
      break;
    case Control::kRadio: {
      // The other buttons of the group lose their mark, as a click does.
      HWND first = w;
      while (!(GetWindowLongA(first, GWL_STYLE) & WS_GROUP) && GetWindow(first, GW_HWNDPREV))
        first = GetWindow(first, GW_HWNDPREV);
      for (HWND b = first; b; b = GetWindow(b, GW_HWNDNEXT)) {
        if (b != first && (GetWindowLongA(b, GWL_STYLE) & WS_GROUP)) break;
        SendMessageA(b, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      SendMessageA(w, BM_SETCHECK, BST_CHECKED, 0);
      break;
    }
    case Control::kCheck:
      SendMessageA(w, BM_SETCHECK, std::atoi(c.changed.c_str()) ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case Control::kList:
      SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(std::atoi(c.changed.c_str())), 0);
      code = CBN_SELCHANGE;
      break;
  }
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(c.id, code), reinterpret_cast<LPARAM>(w));
}

class DocTabs : public windowtest::WindowFixture {
 protected:
  static void SetUpTestSuite() { SetUpWindowSuite(kExchange); }
  void SetUp() override {
    ClearSettings();
    SetUpPrinter(kPrinter);
    SetDword("AutoSave", 0);
  }
  void TearDown() override { ClearSettings(); }
  static void ClearSettings() {
    ClearPrinterKey(kPrinter);
    DeleteRegistryTree(HKEY_CURRENT_USER, QF_PRODUCT_KEY "\\AutoSave");
  }
  static void SetDword(const char* name, DWORD value) {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetDword(name, value), 1) << name;
  }
  static void SetText(const char* name, const char* text) {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetString(name, text), 1) << name;
  }
  static DWORD StoredDword(const char* name, DWORD missing) {
    CPrinterKey key(kPrinter, 0);
    return key.GetDword(name, missing);
  }
  static std::string StoredText(const char* name) {
    CPrinterKey key(kPrinter, 0);
    return key.GetStringPtrDef(name, "(missing)");
  }
  QfJob Job(const std::string& title) {
    const std::string path = JobPath(title);
    WriteJob(path, title);
    return ShownJob(kPrinter, path);
  }
  static bool Done(CPdfPropSheet& sheet) {
    ConversionStatus status;
    return sheet.m_hWnd && IsWindowVisible(sheet.m_hWnd) && sheet.GetThread() &&
           sheet.GetConversionStatus(&status) && status.State == ConversionDone && !sheet.GetThread()->IsRunning() &&
           WindowText(sheet.m_hWnd).find(" page") != std::string::npos;
  }
  // Shows the page (through the sheet's own message) and answers its window.
  static HWND Show(CPdfPropSheet& sheet, CPropertyPage& page) {
    const int index = sheet.GetPageIndex(&page);
    EXPECT_GE(index, 0);
    SendMessageA(sheet.m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    EXPECT_EQ(sheet.GetActivePage(), &page);
    return page.m_hWnd;
  }
  // The finished PDF of the window, kept for the host check under the name.
  static void Keep(CPdfPropSheet& sheet, const std::string& name, const std::vector<std::string>& expect) {
    const std::string kept = exchange_ + "\\" + name;
    EXPECT_TRUE(CopyFileA(sheet.GetOutputFile().c_str(), kept.c_str(), FALSE)) << sheet.GetOutputFile();
    WriteExpect(kept, expect);
  }
  // Every control shows its value; then each is changed in turn.
  static void CheckAndChange(HWND page, const std::vector<Control>& controls) {
    for (const Control& c : controls) EXPECT_EQ(Shown(page, c), c.shown) << "control " << c.id;
    for (const Control& c : controls) Change(page, c);
    for (const Control& c : controls) EXPECT_EQ(Shown(page, c), c.changed) << "control " << c.id << " after the change";
  }
};

// The Document info tab shows the stored texts and viewer values (defaults where none is stored),
// a burst of changes restarts the conversion once after its quiet spell, the PDF then carries the
// new texts and viewer preferences, and Apply writes them to the printer's key.
TEST_F(DocTabs, DocumentInfoTabShowsChangesRestartsOnceAndSaves) {
  SetText("Title", "Gespeicherter Titel");
  SetText("Subject", "Alter Betreff");
  SetDword("ViewerZoomType", 4);
  SetDword("ViewerZoomPct", 150);
  const std::vector<Control> controls = {
      {295, Control::kEdit, "Gespeicherter Titel", "Neuer Titel"},
      {296, Control::kEdit, "Alter Betreff", "Anderer Betreff"},
      {298, Control::kEdit, "", "eins zwei"},
      {3169, Control::kEdit, "1", "1"},
      {3172, Control::kCheck, "0", "1"},
      {3184, Control::kCheck, "1", "1"},
      {3181, Control::kList, "0", "2"},
      {3167, Control::kList, "8", "9"},  // 150 %, then 200 %
      {3164, Control::kList, "0", "1"},
  };
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Bericht");
  int starts = 0;
  HWND page = nullptr;
  Script script(&sheet, {
      [&] { return Done(sheet); },
      [&] {
        page = Show(sheet, sheet.DocInfoPage());
        EXPECT_NE(page, nullptr);
        if (!page) return true;
        starts = sheet.GetConversionStarts();
        CheckAndChange(page, controls);
        // Continuous is offered with two columns, the fitting of content not with a percentage.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 3183)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 3186)));
        // The own value after the 200 % item starts as 200, shown with its edit.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 3179)));
        Change(page, {3167, Control::kList, "", "12"});
        EXPECT_EQ(Shown(page, {3179, Control::kEdit, "", ""}), "200");
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 3179)));
        // The burst stopped the conversion; it starts again once, when the quiet spell ends.
        EXPECT_EQ(sheet.GetThread(), nullptr);
        EXPECT_EQ(sheet.GetConversionStarts(), starts);
        SendMessageA(page, WM_TIMER, CConversionRestart::kTimerId, 0);
        EXPECT_EQ(sheet.GetConversionStarts(), starts + 1);
        return true;
      },
      [&] { return Done(sheet); },
      [&] {
        EXPECT_EQ(sheet.GetConversionStarts(), starts + 1);
        Shot(sheet.m_hWnd, "docinfo_tab");
        Keep(sheet, "docinfo_tab.pdf",
             {"title Neuer Titel", "subject Anderer Betreff", "keywords eins zwei", "catalog /PageLayout /TwoPageLeft",
              "catalog /PageMode /UseOutlines", "viewer /CenterWindow true"});
        // In the conversion window only Apply writes the tab's values: saving at close does not.
        sheet.SaveAllPages(0, 0);
        EXPECT_EQ(StoredText("Title"), "Gespeicherter Titel");
        EXPECT_EQ(StoredDword("ViewerZoomPct", 9), 150u);
        SendMessageA(sheet.m_hWnd, PSM_APPLY, 0, 0);
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(StoredText("Title"), "Neuer Titel");
  EXPECT_EQ(StoredText("Subject"), "Anderer Betreff");
  EXPECT_EQ(StoredText("Keywords"), "eins zwei");
  EXPECT_EQ(StoredDword("ViewerCenterWindow", 9), 1u);
  EXPECT_EQ(StoredDword("ViewerPageLayout", 9), 2u);
  EXPECT_EQ(StoredDword("ViewerShowPanel", 9), 1u);
  EXPECT_EQ(StoredDword("ViewerZoomType", 9), 4u);
  EXPECT_EQ(StoredDword("ViewerZoomPct", 9), 200u);
  EXPECT_EQ(StoredDword("ViewerCustomZoom", 9), 200u);
  EXPECT_TRUE(boxes_.calls.empty());
}

// The Security tab shows the stored encryption (40 bits, an open password, printing denied),
// each click restarts the conversion at once, and the PDF is encrypted as changed: 128 bits, the
// new open password, printing and copying denied, an owner password nobody knows. A repetition
// that differs keeps View from finishing the document, with the message and the focus on the
// repetition; Apply writes the values, the switch itself included.
TEST_F(DocTabs, SecurityTabShowsChangesChecksRepeatsAndSaves) {
  {
    CPdfPropSheet seed(kPrinter, 1);
    SecuritySettings& s = seed.SecurityTab();
    s.secure = 1;
    s.key_length_index = 0;
    s.use_user_password = 1;
    s.user_password = s.user_password2 = "offen";
    s.permissions = 0xFFFFFFFC & ~0x4u;
    ASSERT_EQ(s.SaveSettings(kPrinter), 1);
  }
  const std::vector<Control> controls = {
      {3016, Control::kCheck, "1", "1"},
      {3006, Control::kRadio, "0", "1"},
      {3018, Control::kCheck, "1", "1"},
      {3007, Control::kEdit, "offen", "geheim+1"},
      {3009, Control::kEdit, "offen", "geheim+1"},
      {3012, Control::kCheck, "1", "1"},
      {3013, Control::kCheck, "0", "0"},
      {3014, Control::kCheck, "0", "1"},
  };
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Geheim");
  int starts = 0;
  HWND page = nullptr;
  Script script(&sheet, {
      [&] { return Done(sheet); },
      [&] {
        page = Show(sheet, sheet.SecurityPage());
        EXPECT_NE(page, nullptr);
        if (!page) return true;
        EXPECT_EQ(Shown(page, {3005, Control::kRadio, "", ""}), "1");
        // The owner password is not shown to the user: its edits are hidden.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 3008)));
        EXPECT_TRUE(GetWindowLongA(GetDlgItem(page, 3007), GWL_STYLE) & ES_PASSWORD);
        starts = sheet.GetConversionStarts();
        CheckAndChange(page, controls);
        // Clicks restart at once; the typed passwords after their quiet spell.
        EXPECT_GT(sheet.GetConversionStarts(), starts);
        SendMessageA(page, WM_TIMER, CConversionRestart::kTimerId, 0);
        return true;
      },
      [&] { return Done(sheet); },
      [&] {
        Shot(sheet.m_hWnd, "security_tab");
        Keep(sheet, "security_tab.pdf", {"user geheim+1", "owner-random", "bits 128", "denied print copy"});
        // A repetition that differs: View does not finish the document.
        Change(page, {3009, Control::kEdit, "", "anders"});
        boxes_.calls.clear();
        SendMessageA(sheet.m_hWnd, WM_COMMAND, MAKEWPARAM(CPdfPropSheet::kViewButton, BN_CLICKED), 0);
        EXPECT_EQ(boxes_.calls.size(), 1u);
        if (!boxes_.calls.empty()) {
          EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_USER_PASSWORD_REPEAT));
        }
        EXPECT_EQ(GetFocus(), GetDlgItem(page, 3009));
        EXPECT_EQ(sheet.GetOutputState(), 0);
        Change(page, {3009, Control::kEdit, "", "geheim+1"});
        SendMessageA(sheet.m_hWnd, PSM_APPLY, 0, 0);
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(StoredDword("Secure", 9), 1u);
  EXPECT_EQ(StoredDword("Encryption", 9), 128u);
  EXPECT_EQ(StoredDword("Permissions", 9), 0xFFFFFFFC & ~0x14u);
  SecuritySettings stored;
  stored.LoadSettings(kPrinter, 0);
  EXPECT_EQ(stored.user_password, "geheim+1");
  EXPECT_EQ(stored.user_password2, "geheim+1");
  // Never in the clear.
  EXPECT_EQ(StoredText("UserPassword").find("geheim"), std::string::npos);
}

// Keeping the PDF at close asks nothing, not even about repetitions that differ; afterwards the
// check asks again, in the same window and in the next one of the process.
TEST_F(DocTabs, NothingIsAskedOnlyWhileTheWindowKeepsItsPdf) {
  const std::string path = WriteJob(folder_.path() + "\\ruhig.qf", "Ruhig");
  SetDword("AutoSave", 1);
  SetDword("AskAutoSave", 0);
  auto mismatch = [](CPdfPropSheet& sheet) {
    SecuritySettings& s = sheet.SecurityTab();
    s.secure = 1;
    s.use_user_password = 1;
    s.user_password = "eins";
    s.user_password2 = "zwei";
  };
  CPdfPropSheet sheet(kPrinter, 0);
  ASSERT_EQ(sheet.AddJob(path.c_str(), 0), 1);
  mismatch(sheet);
  EXPECT_EQ(sheet.FinishConversion(nullptr), 0);
  ASSERT_EQ(boxes_.calls.size(), 1u);
  EXPECT_EQ(boxes_.calls[0].id, static_cast<UINT>(IDS_USER_PASSWORD_REPEAT));

  EXPECT_EQ(CPdfPropSheet::AsksNothing(), 0);
  sheet.AutoSaveOnClose();
  EXPECT_EQ(boxes_.calls.size(), 1u);  // nothing asked while keeping
  EXPECT_EQ(sheet.GetOutputState(), 1);
  EXPECT_EQ(GetFileAttributesA(sheet.GetOutputFile().c_str()) != INVALID_FILE_ATTRIBUTES, true);
  EXPECT_EQ(CPdfPropSheet::AsksNothing(), 0);

  EXPECT_EQ(sheet.FinishConversion(nullptr), 0);
  EXPECT_EQ(boxes_.calls.size(), 2u);
  // A job file belongs to one window (which may edit its pages): the next window gets a copy.
  const std::string copy = path + ".next.qf";
  ASSERT_TRUE(CopyFileA(path.c_str(), copy.c_str(), FALSE));
  CPdfPropSheet next(kPrinter, 0);
  ASSERT_EQ(next.AddJob(copy.c_str(), 0), 1);
  mismatch(next);
  EXPECT_EQ(next.FinishConversion(nullptr), 0);
  EXPECT_EQ(boxes_.calls.size(), 3u);
}

// The Links tab shows the stored style (box, links on by default), a change restarts at once and
// the PDF links the address; switched off, the next PDF has no link; Apply writes the values.
TEST_F(DocTabs, LinksTabShowsChangesRestartsAndSaves) {
  SetDword("LinkBorder", 2);
  const std::vector<Control> controls = {
      {3032, Control::kCheck, "1", "1"},
      {3037, Control::kList, "2", "2"},
      {3035, Control::kList, "0", "1"},
      {3034, Control::kList, "0", "2"},
      {3152, Control::kCheck, "0", "1"},
  };
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Preise");
  int starts = 0;
  HWND page = nullptr;
  Script script(&sheet, {
      [&] { return Done(sheet); },
      [&] {
        page = Show(sheet, sheet.LinksPage());
        EXPECT_NE(page, nullptr);
        if (!page) return true;
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 3036)));  // no colour of its own yet
        starts = sheet.GetConversionStarts();
        CheckAndChange(page, controls);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 3036)));
        EXPECT_GE(sheet.GetConversionStarts(), starts + 1);  // at once
        // The sample as a thick solid box: three nested frames in the link colour around it.
        Change(page, {3035, Control::kList, "", "0"});
        HWND sample = GetDlgItem(page, 3043);
        RECT r;
        GetClientRect(sample, &r);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
        HGDIOBJ old = SelectObject(dc, bitmap);
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_STATIC;
        item.CtlID = 3043;
        item.hwndItem = sample;
        item.hDC = dc;
        item.rcItem = r;
        EXPECT_EQ(SendMessageA(page, WM_DRAWITEM, 3043, reinterpret_cast<LPARAM>(&item)), TRUE);
        const COLORREF link = sheet.LinksTab().link_color, back = GetPixel(dc, r.right / 2, 3);
        for (int i = 0; i < 3; ++i) {
          EXPECT_EQ(GetPixel(dc, r.right / 2, i), link) << "top line " << i;
          EXPECT_EQ(GetPixel(dc, r.right / 2, r.bottom - 1 - i), link) << "bottom line " << i;
          EXPECT_EQ(GetPixel(dc, i, r.bottom / 2), link) << "left line " << i;
          EXPECT_EQ(GetPixel(dc, r.right - 1 - i, r.bottom / 2), link) << "right line " << i;
        }
        EXPECT_NE(back, link);  // a fourth frame is not drawn
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return true;
      },
      [&] { return Done(sheet); },
      [&] {
        Shot(sheet.m_hWnd, "links_tab");
        Keep(sheet, "links_tab_on.pdf", {"uris http://www.example.com/preise"});
        starts = sheet.GetConversionStarts();
        Change(page, {3032, Control::kCheck, "", "0"});
        EXPECT_EQ(sheet.GetConversionStarts(), starts + 1);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 3037)));
        return true;
      },
      [&] { return Done(sheet); },
      [&] {
        Keep(sheet, "links_tab_off.pdf", {"uris"});
        SendMessageA(sheet.m_hWnd, PSM_APPLY, 0, 0);
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(StoredDword("AutoLinks", 9), 0u);
  EXPECT_EQ(StoredDword("LinkBorder", 9), 2u);
  EXPECT_EQ(StoredDword("LinkBorderStyle", 9), 0u);
  EXPECT_EQ(StoredDword("LinkBorderSize", 9), 2u);
  EXPECT_EQ(StoredDword("SetLinkColor", 9), 1u);
  EXPECT_TRUE(boxes_.calls.empty());
}

// The Fonts tab lists the document's font among those not embedded; moving it to the embedded
// list writes the choice at once, restarts the conversion, and the PDF embeds the font. The
// window's font-scan message rebuilds the lists from the documents and the stored choice.
TEST_F(DocTabs, FontsTabListsTheDocumentsFontsAndEmbedsAChosenOne) {
  CPdfPropSheet sheet(kPrinter, 0);
  QfJob job = Job("Schrift");
  int starts = 0;
  HWND page = nullptr;
  auto items = [](HWND list) {
    std::vector<std::string> names;
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[LF_FACESIZE + 1] = {};
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      names.push_back(text);
    }
    return names;
  };
  const std::vector<std::string> face = {"DejaVu Sans"};
  Script script(&sheet, {
      [&] { return Done(sheet); },
      [&] {
        Keep(sheet, "fonts_tab_plain.pdf", {"not-embedded DejaVu Sans"});
        page = Show(sheet, sheet.FontsPage());
        EXPECT_NE(page, nullptr);
        if (!page) return true;
        EXPECT_EQ(Shown(page, {307, Control::kRadio, "", ""}), "1");
        EXPECT_EQ(Shown(page, {3025, Control::kCheck, "", ""}), "0");
        HWND available = GetDlgItem(page, 289), embedded = GetDlgItem(page, 290);
        EXPECT_EQ(items(available), face);
        EXPECT_TRUE(items(embedded).empty());
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 291)));  // nothing selected yet
        SendMessageA(available, LB_SETSEL, TRUE, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(289, LBN_SELCHANGE), reinterpret_cast<LPARAM>(available));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 291)));
        starts = sheet.GetConversionStarts();
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(291, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 291)));
        EXPECT_EQ(items(embedded), face);
        EXPECT_TRUE(items(available).empty());
        EXPECT_EQ(sheet.GetConversionStarts(), starts + 1);
        // Rebuilt from the documents and the stored choice: the same.
        EXPECT_EQ(SendMessageA(sheet.m_hWnd, CPdfPropSheet::MessageId(CPdfPropSheet::kScanFonts), 0, 0), 1);
        EXPECT_EQ(items(embedded), face);
        return true;
      },
      [&] { return Done(sheet); },
      [&] {
        Shot(sheet.m_hWnd, "fonts_tab");
        Keep(sheet, "fonts_tab_embedded.pdf", {"embedded DejaVu Sans"});
        // Every font embedded: the lists stay and cannot be used; switched off again, they are
        // rebuilt from the documents and the stored choice.
        HWND all = GetDlgItem(page, 3025);
        SendMessageA(all, BM_SETCHECK, BST_CHECKED, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(3025, BN_CLICKED), reinterpret_cast<LPARAM>(all));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 289)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 290)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 290)));
        EXPECT_EQ(sheet.FontsTab().embed_all, 1u);
        SendMessageA(all, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(3025, BN_CLICKED), reinterpret_cast<LPARAM>(all));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 290)));
        EXPECT_EQ(items(GetDlgItem(page, 290)), face);
        PostMessageA(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  });
  int result = 0, release = 0;
  sheet.OnEndDoc(&job, &result, &release);
  EXPECT_TRUE(script.Finished());
  char path[MAX_PATH];
  CRegistryKey fonts;
  ASSERT_EQ(fonts.OpenReadF(HKEY_CURRENT_USER, "%s\\Fonts", GetPrinterKeyPath(kPrinter, path)), 1);
  EXPECT_EQ(fonts.GetDword("DejaVu Sans", 0), 1u);
  EXPECT_EQ(fonts.GetDword("AlwaysEmbed", 9), 0u);
  EXPECT_TRUE(boxes_.calls.empty());
}

// The installed fonts: a face of the system is known whatever its case, an unknown one is not;
// names are listed once, in order, and styles without sizes.
TEST_F(DocTabs, TheInstalledFontListKnowsItsFaces) {
  CFontList fonts(1, 1);
  EXPECT_EQ(fonts.Enumerate(), 1);
  EXPECT_EQ(fonts.Contains("DejaVu Sans"), 1);
  EXPECT_EQ(fonts.Contains("dejavu sans"), 1);
  EXPECT_EQ(fonts.Contains("Keine Solche Schrift"), 0);
  ASSERT_GT(fonts.GetNameCount(), 0);
  EXPECT_EQ(fonts.GetName(fonts.GetNameCount()), nullptr);
  int names = 0;
  for (const char* name = fonts.FirstName(), *previous = nullptr; name; previous = name, name = fonts.NextName()) {
    if (previous) { EXPECT_LT(lstrcmpiA(previous, name), 0) << previous << " " << name; }
    ++names;
  }
  EXPECT_EQ(names, fonts.GetNameCount());
  ASSERT_GT(fonts.GetStyleCount(), 0);
  for (const LOGFONTA* style = fonts.FirstStyle(); style; style = fonts.NextStyle()) {
    EXPECT_EQ(style->lfHeight, 0);
    EXPECT_EQ(style->lfQuality, 0);
  }
}

// The tabs' texts are all in the resource library; a tab removed by its Compatibility bit or
// policy value is not added.
TEST_F(DocTabs, TextsArePresentAndTabsFollowTheirSwitches) {
  for (unsigned id : kQfTabsDocTextIds) {
    char text[256] = {};
    EXPECT_GT(LoadStringA(CommonGlobals.ResourceModule, id, text, sizeof text), 0) << id;
  }
  {
    CPdfPropSheet sheet(kPrinter, 0);
    for (CPropertyPage* page : {static_cast<CPropertyPage*>(&sheet.FontsPage()), static_cast<CPropertyPage*>(&sheet.DocInfoPage()),
                                static_cast<CPropertyPage*>(&sheet.SecurityPage()), static_cast<CPropertyPage*>(&sheet.LinksPage())})
      EXPECT_GE(sheet.GetPageIndex(page), 0);
    // In the table's order.
    EXPECT_LT(sheet.GetPageIndex(&sheet.FontsPage()), sheet.GetPageIndex(&sheet.DocInfoPage()));
    EXPECT_LT(sheet.GetPageIndex(&sheet.DocInfoPage()), sheet.GetPageIndex(&sheet.SecurityPage()));
    EXPECT_LT(sheet.GetPageIndex(&sheet.SecurityPage()), sheet.GetPageIndex(&sheet.LinksPage()));
  }
  {
    CRegistryKey policy;
    char path[MAX_PATH];
    ASSERT_EQ(policy.CreateF(HKEY_CURRENT_USER, "%s\\CustomSettings", GetPrinterKeyPath(kPrinter, path)), 1);
    policy.SetDword("NoSecurityTab", 1);
  }
  const DWORD saved = CommonGlobals.Compatibility;
  CommonGlobals.Compatibility = 0x8;  // no Links tab
  {
    CPdfPropSheet sheet(kPrinter, 0);
    EXPECT_LT(sheet.GetPageIndex(&sheet.SecurityPage()), 0);
    EXPECT_LT(sheet.GetPageIndex(&sheet.LinksPage()), 0);
    EXPECT_GE(sheet.GetPageIndex(&sheet.DocInfoPage()), 0);
  }
  CommonGlobals.Compatibility = saved;
  CPdfPropSheet about_only(kPrinter, 2);
  EXPECT_LT(about_only.GetPageIndex(&about_only.FontsPage()), 0);
}

}  // namespace
