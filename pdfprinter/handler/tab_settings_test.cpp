// The tabs' stored values without a window, and what every conversion makes of them: values of a
// test printer's key load as the tabs hold them (defaults, the key length below PDF 1.4, the
// permission word, the viewer options, the link style, the heading formats and their marks from
// the documents' fonts), and the handler object's automatic conversion writes them into the PDF.
// Passwords are stored protected, old ones in the clear are stored protected when read, and one
// that cannot be read fails the conversion. The PDFs stay in tab_settings_pdfs, each beside a
// .expect file, for the host check (check_tab_settings.py: pdfinfo, qpdf, pdftotext, Ghostscript,
// mutool).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/protected_text.h"
#include "common/globals.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/convert_fixture.h"
#include "handler/pdf_propsheet.h"
#include "handler/pdf_test_util.h"
#include "handler/pdf_thread.h"
#include "handler/settings_export.h"
#include "jobfile/reader_binding.h"
#include "jobfile/records.h"
#include "tests/fresh_folder.h"
#include "tests/temp_folder.h"

using namespace convert_fixture;

namespace {

const char kPrinter[] = "Quillforge Tab Test";
const std::string kExchange = "tab_settings_pdfs";
const auto* const kFreshExchange = test::EmptiedBeforeTheTests(kExchange);
constexpr WORD kDpi = 720;  // a font height in device units is then one in tenths of a point

std::string Exchange(const std::string& name) {
  CreateDirectoryA(kExchange.c_str(), nullptr);
  return kExchange + "\\" + name;
}

// What the host check holds a PDF against, one "key value" line each (ANSI code page).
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

// An 8-bit run of DejaVu Sans at the advances GDI gives the face (height in device units), so that
// readers see the words and the address as they were printed.
Bytes MeasuredRun(const std::string& text, LONG height, LONG weight, std::int16_t x, std::int16_t y) {
  LOGFONTW face = {};
  face.lfHeight = -height;
  face.lfWeight = weight;
  lstrcpyW(face.lfFaceName, L"DejaVu Sans");
  QfTextRunData run;
  run.flags = kQfRunAnsi;
  run.ansi = text;
  run.position = {x, y};
  run.ansi_advances = GdiWidths(face, std::wstring(text.begin(), text.end()));  // ASCII text
  Bytes body;
  EXPECT_EQ(BuildTextRun(run, &body), 1);
  return body;
}

// A job of one A4 page: a heading in DejaVu Sans 16 points bold and a line of DejaVu Sans 10
// points with an address in it; with `renamed`, the job's name/value pairs say that DejaVu Sans
// stands for "Hausschrift"; with `deleted`, its only page is deleted.
std::string WriteJob(const std::string& path, const std::string& name, bool renamed = false, bool deleted = false) {
  JobPage page;
  page.width = 5953;
  page.length = 8419;
  page.deleted = deleted;
  if (renamed) page.Add(OpNameValues, BuildNameValues({{L"DejaVu Sans", L"Hausschrift"}}, {}, 1));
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

LOGFONTA Format(const char* face, LONG height, LONG weight) {
  LOGFONTA f = {};
  f.lfHeight = height;
  f.lfWeight = weight;
  lstrcpynA(f.lfFaceName, face, LF_FACESIZE);
  return f;
}

// The registry value as it stands, empty when missing.
std::string StoredText(const char* name) {
  CPrinterKey key(kPrinter, 0);
  return key.GetStringPtrDef(name, "");
}

// The owner value (/O) of an encrypted PDF, as it is written.
std::string OwnerEntry(const std::string& path) {
  const pdftest::ParsedPdf pdf = pdftest::ParsePdf(path);
  for (const auto& [number, object] : pdf.objects) {
    const std::size_t at = object.body.find("/Filter /Standard");
    if (at == std::string::npos) continue;
    const std::size_t from = object.body.find("\n/O ", at), to = object.body.find("\n/U ", at);
    if (from != std::string::npos && to != std::string::npos) return object.body.substr(from, to - from);
  }
  return std::string();
}

class TabSettings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1);
    // The job list reads the jobs through the reader library of the build.
    SetQfReaderFolderForTests(TestProgramFolder().c_str());
  }
  void SetUp() override { ClearSettings(); }
  void TearDown() override { ClearSettings(); }
  static void ClearSettings() {
    char path[MAX_PATH];
    DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, path));
    CProductRegistryKey product(1);
    if (product.GetKey()) product.DeleteValue("CustomColors");
  }
  static void SetDword(const char* name, DWORD value) {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetDword(name, value), 1) << name;
  }
  static void SetText(const char* name, const char* text) {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetString(name, text), 1) << name;
  }
  static void SetFormats(const std::vector<LOGFONTA>& formats) {
    CPrinterKey key(kPrinter, 1);
    const DWORD size = static_cast<DWORD>(formats.size() * sizeof(LOGFONTA));
    ASSERT_EQ(key.SetBinary("HeadingFormats", formats.data(), size), 1);
  }
  // Stores the passwords as the Security tab does.
  static void StorePasswords(const char* user, const char* owner) {
    CPdfPropSheet sheet(kPrinter, 0);
    SecuritySettings& security = sheet.SecurityTab();
    security.user_password = security.user_password2 = user;
    security.owner_password = security.owner_password2 = owner;
    ASSERT_EQ(security.SaveSettings(kPrinter), 1);
  }
  // The automatic conversion of the jobs into the exchange folder's file; its result.
  int ConvertJobs(const std::vector<std::string>& jobs, const std::string& pdf) {
    CPdfPropSheet sheet(kPrinter, 0);
    for (const std::string& job : jobs) EXPECT_EQ(sheet.AddJob(job.c_str(), 0), 1) << job;
    return sheet.StartConversion(pdf);
  }

  test::TempFolder folder_;
  MsgBoxRecorder boxes_;
};

// ---- the stored values as the tabs hold them ----

TEST_F(TabSettings, StoredValuesReachTheDocumentSettings) {
  const LOGFONTA builtin = [] {
    LOGFONTA f = Format("Arial", 160, 700);
    f.lfOutPrecision = 1;  // no document uses it
    return f;
  }();
  struct Case {
    const char* what;
    std::function<void()> store;
    std::function<void(CPdfPropSheet&, const CPdfDocSettings&, const LinkStyle*)> check;
  } cases[] = {
      {"nothing stored", [] {},
       [&](CPdfPropSheet& sheet, const CPdfDocSettings& s, const LinkStyle* links) {
         EXPECT_EQ(s.Title, "");
         EXPECT_EQ(s.PdfLevel, 0);
         EXPECT_EQ(s.Security, 0u);
         EXPECT_EQ(s.KeyLength, 0);
         EXPECT_EQ(s.Permissions, 0xFFFFFFFCu);
         EXPECT_EQ(s.OwnerPassword, "");
         EXPECT_EQ(s.OddPagesLeft, 1u);
         EXPECT_EQ(s.OpenPage, 0u);
         EXPECT_EQ(s.ZoomMode, 0u);
         EXPECT_EQ(s.BookmarkEachJob, 0u);
         EXPECT_EQ(s.HeadingFormatCount, 0u);
         EXPECT_EQ(s.OutlineItemsOpen, 1u);
         EXPECT_EQ(s.PasswordUnavailable, 0u);
         ASSERT_NE(links, nullptr);  // automatic links are on unless stored off
         EXPECT_EQ(links->Border, 1u);
         EXPECT_EQ(links->Width, 0u);
         EXPECT_EQ(links->Dashed, 0u);
         EXPECT_EQ(links->Recolor, 0u);
         EXPECT_EQ(links->Color, RGB(0, 0, 255));
         EXPECT_EQ(sheet.SecurityTab().key_length_index, 1);
         EXPECT_EQ(sheet.SettingsTab().auto_save_name_unique, 1u);
         EXPECT_EQ(sheet.FontsTab().embed_all, 0u);
         EXPECT_EQ(sheet.LinksTab().custom_colors[15], 0xFFFFFFu);
         EXPECT_EQ(std::memcmp(&sheet.BookmarksTab().heading_formats[0], &builtin, sizeof builtin), 0);
       }},
      {"128 bit below PDF 1.4",
       [] {
         SetDword("PdfLevel", 2);
         SetDword("Secure", 1);
         SetDword("Encryption", 128);
       },
       [](CPdfPropSheet& sheet, const CPdfDocSettings& s, const LinkStyle*) {
         EXPECT_EQ(s.PdfLevel, 0x0103);
         EXPECT_EQ(s.Security, 1u);
         EXPECT_EQ(s.KeyLength, 40);
         EXPECT_EQ(sheet.SecurityTab().key_length_index, 0);
       }},
      {"128 bit at PDF 1.4",
       [] {
         SetDword("PdfLevel", 3);
         SetDword("Secure", 1);
         SetDword("Encryption", 128);
       },
       [](CPdfPropSheet&, const CPdfDocSettings& s, const LinkStyle*) {
         EXPECT_EQ(s.PdfLevel, 0x0104);
         EXPECT_EQ(s.KeyLength, 128);
       }},
      {"a key length of neither kind, and the permission word",
       [] {
         SetDword("Secure", 1);
         SetDword("Encryption", 56);
         SetDword("Permissions", 0xFFFFFFC0 | 0x8);
       },
       [](CPdfPropSheet&, const CPdfDocSettings& s, const LinkStyle*) {
         EXPECT_EQ(s.KeyLength, 40);
         EXPECT_EQ(s.Permissions, 0xFFFFFFC8u);
         EXPECT_EQ(s.OwnerPassword.size(), 32u);  // hidden: a random one
       }},
      // Each value its own, so that no two can be mixed up on their way.
      {"viewer options and a listed zoom",
       [] {
         const char* const names[] = {"ViewerPageLayout",   "ViewerContinuous",   "ViewerOddLeft",
                                      "ViewerShowPanel",    "ViewerCaption",      "ViewerResizeWindow",
                                      "ViewerCenterWindow", "ViewerFullScreen",   "ViewerHideMenuBar",
                                      "ViewerHideToolbar",  "ViewerHideWindowUI", "ViewerInitialPage"};
         DWORD value = 20;
         for (const char* name : names) SetDword(name, ++value);
         SetDword("ViewerZoomType", 4);
         SetDword("ViewerZoomPct", 150);
       },
       [](CPdfPropSheet& sheet, const CPdfDocSettings& s, const LinkStyle*) {
         const DWORD got[] = {s.PageLayout,   s.Continuous,   s.OddPagesLeft, s.PageMode,    s.DisplayDocTitle,
                              s.FitWindow,    s.CenterWindow, s.FullScreen,   s.HideMenubar, s.HideToolbar,
                              s.HideWindowUI, s.OpenPage,     s.ZoomMode,     s.ZoomValue};
         const DWORD want[] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32 - 1, 4, 150};
         for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
         EXPECT_EQ(sheet.DocInfoTab().zoom_index, 8);
       }},
      {"an own zoom and page 0",
       [] {
         SetDword("ViewerZoomType", 4);
         SetDword("ViewerZoomPct", 125);
         SetDword("ViewerInitialPage", 0);
       },
       [](CPdfPropSheet& sheet, const CPdfDocSettings& s, const LinkStyle*) {
         EXPECT_EQ(sheet.DocInfoTab().zoom_index, 12);
         EXPECT_EQ(sheet.DocInfoTab().custom_zoom, "125");
         EXPECT_EQ(s.ZoomMode, 4u);
         EXPECT_EQ(s.ZoomValue, 125u);
         EXPECT_EQ(static_cast<int>(s.OpenPage), -1);
       }},
      {"a fitting zoom with the last own value",
       [] {
         SetDword("ViewerZoomType", 2);
         SetDword("ViewerFitContent", 1);
         SetDword("ViewerCustomZoom", 80);
       },
       [](CPdfPropSheet& sheet, const CPdfDocSettings& s, const LinkStyle*) {
         EXPECT_EQ(s.ZoomMode, 2u);
         EXPECT_EQ(s.ZoomValue, 1u);
         EXPECT_EQ(sheet.DocInfoTab().custom_zoom, "80");
       }},
      {"a zoom type beyond the list", [] { SetDword("ViewerZoomType", 13); },
       [](CPdfPropSheet&, const CPdfDocSettings& s, const LinkStyle*) {
         EXPECT_EQ(s.ZoomMode, 0u);
         EXPECT_EQ(s.ZoomValue, 0u);
       }},
      {"links off", [] { SetDword("AutoLinks", 0); },
       [](CPdfPropSheet&, const CPdfDocSettings&, const LinkStyle* links) { EXPECT_EQ(links, nullptr); }},
      {"a link style of its own",
       [] {
         SetDword("LinkBorder", 2);
         SetDword("LinkBorderStyle", 1);
         SetDword("LinkBorderSize", 2);
         SetDword("SetLinkColor", 1);
         SetDword("LinkColor", RGB(200, 0, 0));
         COLORREF colors[16];
         for (int i = 0; i < 16; ++i) colors[i] = RGB(i, 0, 0);
         CProductRegistryKey product(1);
         ASSERT_EQ(product.SetBinary("CustomColors", colors, sizeof colors), 1);
       },
       [](CPdfPropSheet& sheet, const CPdfDocSettings&, const LinkStyle* links) {
         ASSERT_NE(links, nullptr);
         const DWORD got[] = {links->Border, links->Width, links->Dashed, links->Recolor, links->Color};
         const DWORD want[] = {2, 2, 1, 1, RGB(200, 0, 0)};
         for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
         EXPECT_EQ(sheet.LinksTab().custom_colors[15], RGB(15, 0, 0));
       }},
      {"bookmarks from nine levels of the table",
       [] {
         SetDword("AutoBookmarks", 1);
         SetDword("MaxBookmarkLevel", 12);
         SetDword("DocFonts", 0);
         SetDword("ExpandBookmarks", 0);
       },
       [](CPdfPropSheet&, const CPdfDocSettings& s, const LinkStyle*) {
         EXPECT_EQ(s.BookmarkEachJob, 1u);
         ASSERT_EQ(s.HeadingFormatCount, 9u);
         EXPECT_EQ(s.OutlineItemsOpen, 0u);
         // Normalised, none marked: the built-in table's character set goes.
         LOGFONTA last = Format("Arial", 110, 400);
         EXPECT_EQ(std::memcmp(&s.HeadingFormats[8], &last, sizeof last), 0);
       }},
      {"stored formats, levels without heading text",
       [] {
         SetDword("AutoBookmarks", 1);
         SetDword("BookmarkEachJob", 0);
         SetDword("BookmarkText", 0);
         SetDword("MaxBookmarkLevel", 2);
         SetFormats({Format("DejaVu Sans", 160, 700), Format("DejaVu Sans", 100, 400)});
       },
       [](CPdfPropSheet& sheet, const CPdfDocSettings& s, const LinkStyle*) {
         EXPECT_EQ(s.BookmarkEachJob, 0u);
         EXPECT_EQ(s.HeadingFormatCount, 0u);
         EXPECT_STREQ(sheet.BookmarksTab().heading_formats[1].lfFaceName, "DejaVu Sans");
         // The levels beyond the stored ones keep the table's.
         EXPECT_STREQ(sheet.BookmarksTab().heading_formats[2].lfFaceName, "Arial");
       }},
      {"embed every font, unique names off",
       [] {
         CRegistryKey fonts;
         char path[MAX_PATH];
         ASSERT_EQ(fonts.CreateF(HKEY_CURRENT_USER, "%s\\Fonts", GetPrinterKeyPath(kPrinter, path)), 1);
         ASSERT_EQ(fonts.SetDword("AlwaysEmbed", 1), 1);
         SetDword("AutoSaveNameUnique", 0);
       },
       [](CPdfPropSheet& sheet, const CPdfDocSettings&, const LinkStyle*) {
         EXPECT_EQ(sheet.FontsTab().embed_all, 1u);
         EXPECT_EQ(sheet.SettingsTab().auto_save_name_unique, 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSettings();
    c.store();
    CPdfPropSheet sheet(kPrinter, 0);
    CPdfDocSettings settings;
    const LinkStyle* links = nullptr;
    sheet.CollectDocSettings(settings, links);
    c.check(sheet, settings, links);
  }
}

// With document fonts chosen, the first heading format the documents do not use and every one
// after it are passed over; the job's name/value pairs rename its fonts first.
TEST_F(TabSettings, HeadingFormatsFollowTheDocumentsFonts) {
  const std::string plain = WriteJob(folder_.path() + "\\plain.qf", "Gliederung");
  const std::string renamed = WriteJob(folder_.path() + "\\renamed.qf", "Gliederung", true);
  const std::vector<LOGFONTA> formats = {Format("DejaVu Sans", 160, 700), Format("DejaVu Sans", 100, 400),
                                         Format("DejaVu Serif", 120, 700), Format("DejaVu Sans", 160, 700)};
  struct Case {
    const char* what;
    DWORD doc_fonts;
    std::vector<std::string> jobs;
    std::vector<LOGFONTA> formats;
    std::vector<BYTE> marks;  // lfOutPrecision of the four levels
  } cases[] = {
      {"no document yet", 1, {}, formats, {1, 1, 1, 1}},
      {"levels 1 and 2 used", 1, {plain}, formats, {0, 0, 1, 1}},
      {"any fonts", 0, {plain}, formats, {0, 0, 0, 0}},
      {"renamed fonts", 1, {renamed}, {Format("Hausschrift", 160, 700), Format("DejaVu Sans", 160, 700)}, {0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSettings();
    SetDword("AutoBookmarks", 1);
    SetDword("MaxBookmarkLevel", 4);
    SetDword("DocFonts", c.doc_fonts);
    SetFormats(c.formats);
    CPdfPropSheet sheet(kPrinter, 0);
    for (const std::string& job : c.jobs) ASSERT_EQ(sheet.AddJob(job.c_str(), 0), 1);
    CPdfDocSettings settings;
    const LinkStyle* links = nullptr;
    sheet.CollectDocSettings(settings, links);
    ASSERT_EQ(settings.HeadingFormatCount, 4u);
    for (std::size_t k = 0; k < c.marks.size(); ++k)
      EXPECT_EQ(settings.HeadingFormats[k].lfOutPrecision, c.marks[k]) << "level " << k + 1;
    EXPECT_EQ(sheet.BookmarksTab().document_fonts.size(), c.doc_fonts && !c.jobs.empty() ? 2u : 0u);
  }
}

// ---- the conversions ----

// The stored texts name the document; without them the one live job names it and its author is
// the user.
TEST_F(TabSettings, TheDocumentInformationComesFromTheStoredTexts) {
  const std::string job = WriteJob(folder_.path() + "\\brief.qf", "Brief an Frau Müller");
  SetText("Title", "Grüße aus Köln");
  SetText("Author", "Jürgen Maß");
  SetText("Subject", "Überblick");
  SetText("Keywords", "Äpfel; Öl");
  const std::string stored = Exchange("stored_texts.pdf");
  ASSERT_EQ(ConvertJobs({job}, stored), 1);
  WriteExpect(stored, {"title Grüße aus Köln", "author Jürgen Maß", "subject Überblick", "keywords Äpfel; Öl"});

  ClearSettings();
  char user[257] = {};
  DWORD size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &size));
  // A job whose pages are all deleted does not count: the live one names the document.
  const std::string gone = WriteJob(folder_.path() + "\\geloescht.qf", "Gelöscht", false, true);
  const std::string named = Exchange("job_named.pdf");
  CPdfPropSheet sheet(kPrinter, 0);
  ASSERT_EQ(sheet.AddJob(gone.c_str(), 0), 1);
  EXPECT_EQ(sheet.DocInfoTab().title, "");
  ASSERT_EQ(sheet.AddJob(job.c_str(), 0), 1);
  EXPECT_EQ(sheet.DocInfoTab().title, "Brief an Frau Müller");
  EXPECT_EQ(sheet.DocInfoTab().author, user);
  // A second live job changes nothing.
  ASSERT_EQ(sheet.AddJob(WriteJob(folder_.path() + "\\zwei.qf", "Zweiter").c_str(), 0), 1);
  EXPECT_EQ(sheet.DocInfoTab().title, "Brief an Frau Müller");
  ASSERT_EQ(sheet.StartConversion(named), 1);
  WriteExpect(named, {"title Brief an Frau Müller", std::string("author ") + user, "subject ", "keywords "});
  EXPECT_TRUE(boxes_.calls.empty());
}

// Encryption as stored: key length, permissions and passwords reach the PDF, which opens with
// each password and with no wrong one.
TEST_F(TabSettings, TheStoredSecurityEncryptsThePdf) {
  const std::string job = WriteJob(folder_.path() + "\\geheim.qf", "Geheim");
  struct Case {
    const char* name;
    DWORD level, encryption, show_owner, permissions;
    const char* user;
    const char* owner;
    int bits;
    const char* denied;
  } cases[] = {
      {"owner_shown_128", 0, 128, 1, 0xFFFFFFFC & ~0x4u & ~0x10u, "offen+1", "Eigner#2", 128, "print copy"},
      {"level_13_gives_40", 2, 128, 1, 0xFFFFFFFC & ~0x8u, "offen+1", "Eigner#2", 40, "change"},
      {"no_open_password", 0, 40, 1, 0xFFFFFFFC & ~0x20u, "", "Eigentümer", 40, "annotate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSettings();
    SetDword("Secure", 1);
    SetDword("PdfLevel", c.level);
    SetDword("Encryption", c.encryption);
    SetDword("ShowMasterPassword", c.show_owner);
    SetDword("Permissions", c.permissions);
    StorePasswords(c.user, c.owner);
    const std::string pdf = Exchange(std::string(c.name) + ".pdf");
    ASSERT_EQ(ConvertJobs({job}, pdf), 1);
    WriteExpect(pdf, {std::string("user ") + c.user, std::string("owner ") + c.owner,
                      "bits " + std::to_string(c.bits), std::string("denied ") + c.denied});
  }

  // The owner password hidden: every conversion gets a random one of its own.
  ClearSettings();
  SetDword("Secure", 1);
  StorePasswords("offen+1", "nie benutzt");
  std::vector<std::string> owners;
  for (const char* name : {"hidden_owner_1", "hidden_owner_2"}) {
    const std::string pdf = Exchange(std::string(name) + ".pdf");
    ASSERT_EQ(ConvertJobs({job}, pdf), 1);
    WriteExpect(pdf, {"user offen+1", "owner-random", "bits 128", "denied "});
    owners.push_back(OwnerEntry(pdf));
    ASSERT_FALSE(owners.back().empty());
  }
  EXPECT_NE(owners[0], owners[1]);
  // The typed one gives the same /O every time: the two above were not made from it.
  SetDword("ShowMasterPassword", 1);
  const std::string typed = Exchange("typed_owner.pdf");
  ASSERT_EQ(ConvertJobs({job}, typed), 1);
  WriteExpect(typed, {"user offen+1", "owner nie benutzt", "bits 128", "denied "});
  EXPECT_NE(OwnerEntry(typed), owners[0]);
  EXPECT_NE(OwnerEntry(typed), owners[1]);
  EXPECT_TRUE(boxes_.calls.empty());
}

TEST_F(TabSettings, ARandomOwnerPasswordIsPrintableAndNeverTheSame) {
  SecuritySettings security;
  security.secure = 1;
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string password;
    ASSERT_EQ(security.GetOwnerPassword(0, &password), 1);
    ASSERT_EQ(password.size(), 32u);
    for (char c : password) EXPECT_TRUE(c >= 32 && c <= 126) << static_cast<int>(c);
    seen.insert(password);
  }
  EXPECT_EQ(seen.size(), 20u);
  // With encryption off there is none; shown, it is the typed one.
  security.owner_password = "getippt";
  std::string password;
  EXPECT_EQ(security.GetOwnerPassword(1, &password), 1);
  EXPECT_EQ(password, "getippt");
  // Hidden, the typed one counts only with the compatibility bit, and only when one was typed.
  const DWORD compatibility = CommonGlobals.Compatibility;
  CommonGlobals.Compatibility |= 0x80;
  EXPECT_EQ(security.GetOwnerPassword(0, &password), 1);
  EXPECT_EQ(password, "getippt");
  security.owner_password.clear();
  EXPECT_EQ(security.GetOwnerPassword(0, &password), 1);
  EXPECT_EQ(password.size(), 32u);
  CommonGlobals.Compatibility = compatibility;
  security.secure = 0;
  EXPECT_EQ(security.GetOwnerPassword(1, &password), 1);
  EXPECT_EQ(password, "");
}

// Passwords are never stored in the clear: what the tab saves is protected, an old value in the
// clear is stored protected once read and still used, and a protected value that cannot be read
// fails the conversion instead of giving an unprotected or password-less PDF.
TEST_F(TabSettings, PasswordsAreStoredProtected) {
  const std::string job = WriteJob(folder_.path() + "\\geheim.qf", "Geheim");
  const char* const values[] = {"UserPassword", "UserPassword2", "OwnerPassword", "OwnerPassword2"};
  {
    SecuritySettings security;
    security.secure = 1;
    security.key_length_index = 0;
    security.use_user_password = 1;
    security.permissions = 0xFFFFFFE8;
    security.user_password = security.user_password2 = "Öffnen!";
    security.owner_password = security.owner_password2 = "Eigner?";
    ASSERT_EQ(security.SaveSettings(kPrinter), 1);
  }
  CPrinterKey stored(kPrinter, 0);
  const char* const dwords[] = {"Secure", "Encryption", "UseUserPassword", "Permissions"};
  const DWORD saved[] = {1, 40, 1, 0xFFFFFFE8};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stored.GetDword(dwords[i], 7), saved[i]) << dwords[i];
  for (const char* name : values) {
    const std::string stored = StoredText(name);
    EXPECT_TRUE(IsProtectedText(stored)) << name;
    EXPECT_EQ(stored.find("ffnen"), std::string::npos) << name;
    EXPECT_EQ(stored.find("Eigner"), std::string::npos) << name;
  }
  {
    CPdfPropSheet sheet(kPrinter, 0);
    EXPECT_EQ(sheet.SecurityTab().user_password, "Öffnen!");
    EXPECT_EQ(sheet.SecurityTab().owner_password2, "Eigner?");
  }

  // Written in the clear by an older version: read, stored protected, and used.
  ClearSettings();
  SetDword("Secure", 1);
  SetDword("ShowMasterPassword", 1);
  SetText("UserPassword", "alt-offen");
  SetText("UserPassword2", "alt-offen");
  SetText("OwnerPassword", "alt-eigner");
  SetText("OwnerPassword2", "alt-eigner");
  const std::string migrated = Exchange("migrated.pdf");
  ASSERT_EQ(ConvertJobs({job}, migrated), 1);
  WriteExpect(migrated, {"user alt-offen", "owner alt-eigner", "bits 128", "denied "});
  for (const char* name : values) {
    const std::string stored = StoredText(name);
    EXPECT_TRUE(IsProtectedText(stored)) << name;
    EXPECT_EQ(stored.find("alt-"), std::string::npos) << name;
  }

  // The export for other machines leaves every password out, protected or not.
  const std::string ini = folder_.path() + "\\qfx2.ini";
  char key_path[MAX_PATH];
  ASSERT_EQ(ExportSettingsValues(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, key_path), "HKCU", ini.c_str(),
                                 nullptr, 0, 1, nullptr),
            1);
  const std::string exported = test::read_file(ini);
  EXPECT_NE(exported.find("\\ShowMasterPassword="), std::string::npos) << exported;
  for (const char* name : values)
    EXPECT_EQ(exported.find(std::string("\\") + name + "="), std::string::npos) << name << " in " << exported;

  // Protected for somebody else (or damaged): a conversion that needs it writes no PDF and shows
  // the writer's message, without any password; saving the settings keeps the stored value for
  // its owner. One that is not needed (the owner password hidden, or encryption off) is no hindrance.
  const std::string foreign = "DPAPI:AQAAANCMnd8BFdERjHoAwE/Cl+s=";
  const struct {
    const char* value;
    DWORD secure, show_owner;
    const char* pdf;  // null: refused
    std::vector<std::string> expect;
  } unreadable[] = {
      {"UserPassword", 1, 1, nullptr, {}},
      {"OwnerPassword", 1, 1, nullptr, {}},
      {"OwnerPassword", 1, 0, "owner_unreadable_hidden.pdf",
       {"user alt-offen", "owner-random", "bits 128", "denied "}},
      {"UserPassword", 0, 1, "not_secured.pdf", {"title Geheim"}},
  };
  for (const auto& u : unreadable) {
    SCOPED_TRACE(std::string(u.value) + (u.pdf ? u.pdf : " refused"));
    boxes_.calls.clear();
    const std::string kept = StoredText(u.value);
    SetText(u.value, foreign.c_str());
    SetDword("Secure", u.secure);
    SetDword("ShowMasterPassword", u.show_owner);
    boxes_.reports.sink().SetUnattended(1);
    const std::string pdf = Exchange(u.pdf ? u.pdf : "refused.pdf");
    {
      CPdfPropSheet sheet(kPrinter, 0);
      ASSERT_EQ(sheet.AddJob(job.c_str(), 0), 1);
      EXPECT_EQ(sheet.StartConversion(pdf), u.pdf ? 1 : 0);
      EXPECT_EQ(sheet.SecurityTab().SaveSettings(kPrinter), 1);
    }
    boxes_.reports.sink().SetUnattended(0);
    EXPECT_EQ(StoredText(u.value), foreign);
    SetText(u.value, kept.c_str());
    if (u.pdf) {
      WriteExpect(pdf, u.expect);
      EXPECT_TRUE(boxes_.calls.empty());
      continue;
    }
    EXPECT_EQ(GetFileAttributesA(pdf.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(boxes_.calls.size(), 1u);
    EXPECT_EQ(boxes_.calls[0].id, 10009u);
    std::string shown = boxes_.calls[0].text + boxes_.calls[0].details;
    for (const std::string& insert : boxes_.calls[0].inserts) shown += insert;
    EXPECT_NE(shown.find("password"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("alt-"), std::string::npos) << shown;
  }
}

// Addresses in the text become links only when the stored switch says so.
TEST_F(TabSettings, LinksFollowTheStoredSwitch) {
  const std::string job = WriteJob(folder_.path() + "\\links.qf", "Preise");
  const std::string linked = Exchange("links_on.pdf");
  ASSERT_EQ(ConvertJobs({job}, linked), 1);
  WriteExpect(linked, {"uris http://www.example.com/preise"});
  SetDword("AutoLinks", 0);
  const std::string plain = Exchange("links_off.pdf");
  ASSERT_EQ(ConvertJobs({job}, plain), 1);
  WriteExpect(plain, {"uris"});
}

// Each conversion says whether links are made: a converter that made them once makes none when
// the next conversion has no style.
TEST_F(TabSettings, EachConversionSwitchesLinksOnOrOff) {
  const std::string job = WriteJob(folder_.path() + "\\links.qf", "Preise");
  CPdfConverter converter(kPrinter);
  const LinkStyle style;
  for (const LinkStyle* given : {&style, static_cast<const LinkStyle*>(nullptr), &style}) {
    const std::string pdf = folder_.path() + "\\switched.pdf";
    ASSERT_EQ(converter.Convert({ConversionJob{job, {}}}, pdf.c_str(), nullptr, CPdfDocSettings(), given), 1);
    EXPECT_EQ(test::read_file(pdf).find("/Subtype /Link") != std::string::npos, given != nullptr);
  }
}

// The worker carries the link style to its converter and reports in its status record whether
// the document is encrypted.
TEST_F(TabSettings, TheWorkerCarriesTheLinkStyleAndReportsEncryption) {
  const std::string job = WriteJob(folder_.path() + "\\worker.qf", "Arbeiter");
  CPdfDocSettings secure;
  secure.Security = 1;
  secure.KeyLength = 40;
  secure.UserPassword = "offen+1";
  LinkStyle style;
  style.Border = 2;
  const struct {
    const char* name;
    const CPdfDocSettings* settings;
    const LinkStyle* style;
    DWORD encrypted;
    bool links;
  } cases[] = {{"worker_secure_links", &secure, &style, 1, true}, {"worker_plain", nullptr, nullptr, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Exchange(std::string(c.name) + ".pdf");
    CPdfThread thread("Quillforge", {ConversionJob{job, {}}}, pdf, c.settings ? *c.settings : CPdfDocSettings(),
                      c.style);
    ASSERT_EQ(thread.MapStatus(), 1);
    ASSERT_EQ(thread.Start(THREAD_PRIORITY_NORMAL, 0, nullptr, nullptr), 1);
    thread.WaitForExit(0);
    ASSERT_EQ(thread.GetResult(), 1);
    const ConversionStatus status = thread.ReadStatus();
    EXPECT_EQ(status.State, static_cast<DWORD>(ConversionDone));
    EXPECT_EQ(status.Encrypted, c.encrypted);
    EXPECT_EQ(test::read_file(pdf).find("/Subtype /Link") != std::string::npos, c.links);
    if (c.encrypted) {
      WriteExpect(pdf, {"user offen+1", "owner ", "bits 40", "denied ",
                        "uris http://www.example.com/preise"});
    } else {
      WriteExpect(pdf, {"uris"});
    }
  }
}

}  // namespace
