/*
 * Checks the helpers and the holiday table against fixed examples, and the week number also
 * against a second calculation. File and window tests use real Windows objects, while the
 * connection test replaces the query function and puts it back. The lock on window dragging lasts
 * for the whole process, so the order of the steps in that test matters.
 */
#include "foundation/helfer.h"

#include <gtest/gtest.h>

#include <wininet.h>

#include "foundation/feiern.h"
#include "tests/temp_folder.h"

namespace {

using namespace std::chrono;

// ISO week by another route: the week of the Thursday, counted within the Thursday's year.
int iso_week(year_month_day d) {
  // Dividing the Thursday's own distance from 1 January needs no weekday correction, which keeps
  // this independent of the tested formula. For 1 January 2021 the Thursday is 31 December 2020,
  // day 365, and 365 / 7 + 1 = 53.
  sys_days s{d};
  int wd = static_cast<int>(weekday{s}.iso_encoding());  // Monday = 1 ... Sunday = 7
  sys_days thursday = s + days{4 - wd};
  sys_days jan1{year_month_day{year_month_day{thursday}.year(), January, day{1}}};
  return static_cast<int>((thursday - jan1).count()) / 7 + 1;
}

TEST(Kalenderwoche, MatchesIsoWeeks) {
  // Dates around the turn of the year, where the week can belong to the neighbouring year, plus an
  // ordinary week in December.
  struct Case { year_month_day d; int week; } cases[] = {
      {2021y / January / 1, 53},  {2021y / January / 4, 1},   {2014y / December / 29, 1},
      {2020y / December / 31, 53}, {2026y / December / 14, 51}, {2016y / January / 3, 53},
  };
  for (const auto& c : cases) EXPECT_EQ(helfer::Kalenderwoche(c.d), c.week) << static_cast<int>(c.d.year());
  // Goes through every day of 70 years, which covers each weekday as 1 January in both leap and
  // common years. ASSERT stops at the first mismatch instead of reporting thousands.
  for (sys_days d = sys_days{1990y / January / 1}; d < sys_days{2060y / January / 1}; d += days{1})
    ASSERT_EQ(helfer::Kalenderwoche(year_month_day{d}), iso_week(year_month_day{d})) << (d - sys_days{}).count();
}

TEST(Farbe, SplitsIntoBytes) {
  // The input has blue in the high byte and the text has red first, so 0x123456 has to come out as
  // "563412".
  struct Case { std::int32_t c; int r, g, b; const char* hex; } cases[] = {
      {0xC0E0FF, 255, 224, 192, "FFE0C0"}, {0, 0, 0, 0, "000000"}, {0xFFC0C0, 192, 192, 255, "C0C0FF"},
      {0x123456, 0x56, 0x34, 0x12, "563412"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(helfer::Farbe_zerlegen(c.c), c.hex);
    EXPECT_EQ(helfer::Farbe_Rot, c.r);
    EXPECT_EQ(helfer::Farbe_Gruen, c.g);
    EXPECT_EQ(helfer::Farbe_Blau, c.b);
  }
}

TEST(Dateizeit, FormatsTheLastWriteTimeAndNeverBlocksOthers) {
  test::TempFolder dir;
  EXPECT_EQ(helfer::Datei_Aenderungszeit(dir.path() + "\\fehlt.xml"), "30.12.1899 00:00:00");

  std::string path = dir.path() + "\\label_queue.xml";
  test::write_file(path, "<x/>");
  // Another program keeps the file open for writing, sharing it as writers usually do.
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // The third value is the weekday, which SystemTimeToFileTime ignores. The time is meant as local
  // and converted to UTC for the file, the reverse of what the helper does.
  SYSTEMTIME local{2014, 12, 3, 24, 18, 30, 5, 0};
  FILETIME lft, ft;
  ASSERT_TRUE(SystemTimeToFileTime(&local, &lft));
  ASSERT_TRUE(LocalFileTimeToFileTime(&lft, &ft));
  ASSERT_TRUE(SetFileTime(writer, nullptr, nullptr, &ft));
  EXPECT_EQ(helfer::Datei_Aenderungszeit(path), "24.12.2014 18:30:05");
  CloseHandle(writer);
}

TEST(Datensicherung, CommandLineQuotesBothPaths) {
  // The target "D:\" is the special case: its closing backslash is doubled so that it does not
  // escape the quotation mark.
  struct Case { const char* src; const char* dst; const char* want; } cases[] = {
      {"C:\\varo", "D:\\Sicherung", "xcopy /E /Y \"C:\\varo\" \"D:\\Sicherung\""},
      {"C:\\Program Files\\varo", "D:\\Meine Sicherung", "xcopy /E /Y \"C:\\Program Files\\varo\" \"D:\\Meine Sicherung\""},
      {"C:\\varo", "D:\\", "xcopy /E /Y \"C:\\varo\" \"D:\\\\\""},
      {"C:\\varo", "/Q", "xcopy /E /Y \"C:\\varo\" \"/Q\""},
  };
  for (const auto& c : cases) EXPECT_EQ(helfer::Datensicherung_Befehlszeile(c.src, c.dst), c.want) << c.dst;
  EXPECT_FALSE(helfer::Datensicherung_Befehlszeile("C:\\varo", "D:\\a\" /Q \"b"));
  EXPECT_FALSE(helfer::Datensicherung_Befehlszeile("C:\\va\"ro", "D:\\b"));
}

TEST(Online, ProxyFlagCountsWhateverTheConnectionSays) {
  auto saved = helfer::Verbindung_abfragen;
  // Not connected, yet with the proxy flag: the two functions must read separate fields of the
  // answer.
  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{false, INTERNET_CONNECTION_PROXY}; };
  EXPECT_FALSE(helfer::Online_pruefen());
  EXPECT_TRUE(helfer::Online_ueber_Proxy());
  helfer::Verbindung_abfragen = [] { return helfer::Verbindung{true, INTERNET_CONNECTION_LAN}; };
  EXPECT_TRUE(helfer::Online_pruefen());
  EXPECT_FALSE(helfer::Online_ueber_Proxy());
  helfer::Verbindung_abfragen = saved;
}

TEST(Fenster, RoundingAndDraggingWindows) {
  HWND w = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // 3000 x 1500 twips match the 200 x 100 pixel window at 96 dpi.
  helfer::Fenster_abrunden(w, 200 * 15, 100 * 15, 0);  // 0 means 20 pixels
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(w, rgn), ERROR);
  // The corner circle has its centre at 10, 10 and a radius of 10. Point 1, 1 is 9 away in both
  // directions, and 81 + 81 = 162 exceeds 100, so it is cut off; 3, 1 gives 49 + 81 = 130 and is
  // outside too. From column 10 on the edge is straight, which keeps 12, 1 inside.
  EXPECT_FALSE(PtInRegion(rgn, 1, 1)) << "corner cut off";
  EXPECT_TRUE(PtInRegion(rgn, 12, 1)) << "a 20-pixel ellipse leaves this point inside";
  EXPECT_FALSE(PtInRegion(rgn, 3, 1));
  EXPECT_TRUE(PtInRegion(rgn, 100, 50));
  RECT box;
  GetRgnBox(rgn, &box);
  EXPECT_GE(box.right, 199);  // the whole window, give or take the platform's last pixel
  EXPECT_GE(box.bottom, 99);
  DeleteObject(rgn);
  DestroyWindow(w);

  EXPECT_FALSE(helfer::Fenster_ziehen_gesperrt());
  // The failing drag comes last because the lock it sets cannot be undone; later drags in this
  // process would do nothing.
  helfer::Fenster_ziehen(nullptr);  // an object without a window
  EXPECT_TRUE(helfer::Fenster_ziehen_gesperrt());
}

TEST(Feiertage, OnlyTheListedDatesShowPictures) {
  auto xmas = feiern::Feiertag_am(2014y / December / 24);
  ASSERT_TRUE(xmas);
  EXPECT_EQ(xmas->bild, feiern::Bild::weihnachten);
  EXPECT_EQ(feiern::Tooltip(*xmas, 2014y / December / 24),
            "Frohe Weihnachten 2014 ... Klick auf das Feld damit es wieder verschwindet (-;  ");
  EXPECT_EQ(feiern::Feiertag_am(2011y / April / 24)->bild, feiern::Bild::Ostern);
  EXPECT_EQ(feiern::Feiertag_am(2015y / December / 31)->bild, feiern::Bild::Silvester);
  // Near misses: Silvester one year after its last row, an Easter Sunday without a row, 24
  // December one year too late, and the day after a listed one.
  for (auto none : {2016y / December / 31, 2012y / April / 8, 2017y / December / 24, 2014y / December / 25})
    EXPECT_FALSE(feiern::Feiertag_am(none)) << static_cast<int>(none.year());
}

}  // namespace
