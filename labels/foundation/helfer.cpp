/*
 * Gathers independent helpers for files, windows, colours and dates, most of them thin layers over
 * Windows calls. Failures come back as a value: a fixed zero date, an empty optional or false.
 * State is kept in a few places: the lock that ends window dragging after a failure, the three
 * colour globals filled by Farbe_zerlegen, and the replaceable function behind both connection
 * tests.
 */
#include "foundation/helfer.h"

#include <wininet.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/gdi.h"
#include "base/handle.h"
#include "base/vb_convert.h"

namespace helfer {

// ---------------------------------------------------------------- file times

namespace {
// The three results are complete only when this returns true; a failure halfway through the loop
// leaves the later ones untouched.
bool Dateizeiten_lesen(const std::string& pfad, SYSTEMTIME& erstellt, SYSTEMTIME& zugriff, SYSTEMTIME& geschrieben) {
  FILETIME t[3];
  {
    // Sharing read, write and delete lets the open succeed while another program is writing, and
    // hinders nobody during the short time the handle exists. The block closes it before the
    // conversion.
    const base::File h(CreateFileA(pfad.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h || !GetFileTime(h.get(), &t[0], &t[1], &t[2])) return false;
  }
  SYSTEMTIME* ziel[3] = {&erstellt, &zugriff, &geschrieben};
  for (int i = 0; i < 3; ++i) {
    FILETIME lokal;
    if (!FileTimeToLocalFileTime(&t[i], &lokal) || !FileTimeToSystemTime(&lokal, ziel[i])) return false;
    ziel[i]->wMilliseconds = 0;
  }
  return true;
}
}  // namespace

std::string Datei_Aenderungszeit(const std::string& pfad) {
  SYSTEMTIME e{}, z{}, g{};
  if (!Dateizeiten_lesen(pfad, e, z, g)) return "30.12.1899 00:00:00";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04u %02u:%02u:%02u", g.wDay, g.wMonth, g.wYear, g.wHour, g.wMinute, g.wSecond);
  return buf;
}

// ---------------------------------------------------------------- backup

namespace {
// Quotes one argument so that the program receives it whole: backslashes before a closing quote
// are doubled, since "C:\Ziel\" would otherwise swallow the quote.
std::string quoted(const std::string& arg) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
    } else {
      backslashes = 0;
    }
    out += c;
  }
  out.append(backslashes, '\\');
  out += '"';
  return out;
}
}  // namespace

std::optional<std::string> Datensicherung_Befehlszeile(const std::string& programmordner, const std::string& ziel) {
  // This check has to precede quoted(), which does not escape quotation marks inside the argument.
  if (programmordner.find('"') != std::string::npos || ziel.find('"') != std::string::npos) return std::nullopt;
  return "xcopy /E /Y " + quoted(programmordner) + " " + quoted(ziel);
}

// ---------------------------------------------------------------- internet

std::function<Verbindung()> Verbindung_abfragen = [] {
  DWORD flags = 0;
  bool ok = InternetGetConnectedState(&flags, 0) != FALSE;
  return Verbindung{ok, flags};
};

bool Online_pruefen() { return Verbindung_abfragen().verbunden; }
// Looks at the flag alone, so a configured proxy counts even when the system reports no
// connection.
bool Online_ueber_Proxy() { return (Verbindung_abfragen().flags & INTERNET_CONNECTION_PROXY) != 0; }

// ---------------------------------------------------------------- windows

namespace {
LONG_PTR gespeicherte_Fensterprozedur = 0;  // nothing in the program saves one
bool ziehen_gesperrt = false;

// A twip is 1/1440 inch, so 96 dpi gives 15 twips per pixel. The same 96 dpi is assumed when the
// screen cannot be asked.
double twips_pro_pixel(int achse) {
  const gdi::WindowDC bildschirm;
  const int dpi = bildschirm.get() ? GetDeviceCaps(bildschirm.get(), achse) : 96;
  return 1440.0 / (dpi > 0 ? dpi : 96);
}
}  // namespace

void Fensterprozedur_wiederherstellen(HWND fenster) {
  if (gespeicherte_Fensterprozedur != 0) SetWindowLongPtrA(fenster, GWLP_WNDPROC, gespeicherte_Fensterprozedur);
}

void Fenster_ziehen(HWND fenster) {
  if (ziehen_gesperrt) return;
  // The capture must be given up first, or the pressed control would go on receiving the mouse
  // instead of the system's move loop.
  ReleaseCapture();
  if (!fenster || !IsWindow(fenster)) {
    // A null or dead handle sets the lock, and nothing in this code clears it again.
    ziehen_gesperrt = true;
    return;
  }
  SendMessageA(fenster, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

bool Fenster_ziehen_gesperrt() { return ziehen_gesperrt; }

void Fenster_abrunden(HWND fenster, double breite_twips, double hoehe_twips, int radius) {
  int w = static_cast<int>(vb::RoundHalfEven(breite_twips / twips_pro_pixel(LOGPIXELSX)));
  int h = static_cast<int>(vb::RoundHalfEven(hoehe_twips / twips_pro_pixel(LOGPIXELSY)));
  // The value is the width and height of the corner ellipse, so 20 cuts a curve with a radius of
  // 10 pixels.
  int r = radius == 0 ? 20 : radius;
  gdi::Region rgn(CreateRoundRectRgn(0, 0, w, h, r, r));
  // A region the window took is the system's from then on.
  if (rgn && SetWindowRgn(fenster, rgn.get(), TRUE)) rgn.release();
}

// ---------------------------------------------------------------- colours

std::int16_t Farbe_Rot = 0;
std::int16_t Farbe_Gruen = 0;
std::int16_t Farbe_Blau = 0;

std::int16_t Rotanteil(std::int32_t farbe) { return static_cast<std::int16_t>(farbe & 255); }
std::int16_t Gruenanteil(std::int32_t farbe) { return static_cast<std::int16_t>((farbe / 256) & 255); }
std::int16_t Blauanteil(std::int32_t farbe) { return static_cast<std::int16_t>((farbe / 65536) & 255); }

// Red sits in the lowest byte: 0xC0E0FF splits into 255, 224 and 192 and returns "FFE0C0". The
// globals are overwritten by every call.
std::string Farbe_zerlegen(std::int32_t farbe) {
  Farbe_Rot = Rotanteil(farbe);
  Farbe_Gruen = Gruenanteil(farbe);
  Farbe_Blau = Blauanteil(farbe);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", Farbe_Rot, Farbe_Gruen, Farbe_Blau);
  return buf;
}

// ---------------------------------------------------------------- dies_und_das

void Warten_Sekunden(float sekunden) {
  double ms = vb::RoundHalfEven(static_cast<double>(sekunden) * 1000.0);
  // Zero and negative times return at once. Sleep blocks the calling thread, so its windows handle
  // no messages meanwhile.
  if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

int Kalenderwoche(std::chrono::year_month_day datum) {
  using namespace std::chrono;
  // Weekday counted from Sunday = 1 to Saturday = 7.
  auto wd = [](sys_days x) { return static_cast<int>(weekday{x}.c_encoding()) + 1; };
  sys_days d{datum};
  // The Thursday decides which year the week belongs to: Friday, 1 January 2021 moves back one day
  // and is counted within 2020.
  sys_days t = d + days{(8 - wd(d)) % 7 - 3};  // the Thursday of d's week
  sys_days j{year_month_day{year_month_day{t}.year(), January, day{1}}};
  int tage = static_cast<int>((d - j).count());
  // The weekday term makes the sum 0 on the Monday of week 1, so it is not negative even if that
  // Monday lies in December. For 1 January 2021: tage = 366, 1 January 2020 was a Wednesday (4),
  // and (366 - 3 + 5) / 7 + 1 = 53.
  return (tage - 3 + (wd(j) + 1) % 7) / 7 + 1;
}

// ---------------------------------------------------------------- file names from outside

bool Dateiname_zulaessig(const std::string& name) {
  // Also guards the back() and front() calls below, which need a non-empty name.
  if (name.empty() || name.size() > 200) return false;
  for (unsigned char c : name)
    if (c < 32 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) return false;
  // Refused anywhere in the name, so "a..b.txt" fails as well.
  if (name.find("..") != std::string::npos) return false;
  // Windows drops trailing dots and blanks, which would turn the name into another one.
  if (name.back() == '.' || name.back() == ' ' || name.front() == ' ') return false;
  // Device names stay devices whatever extension follows them.
  std::string stamm = name.substr(0, name.find('.'));
  // The stem ends at the first dot, is compared in capitals and loses trailing blanks:
  // "nul.tar.gz" and "con .txt" are both refused.
  for (char& c : stamm) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!stamm.empty() && stamm.back() == ' ') stamm.pop_back();
  static const char* geraete[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* g : geraete)
    if (stamm == g) return false;
  // Exactly four characters with a digit at the end: "com1.txt" is refused, "COM10" and "COMA"
  // pass.
  if (stamm.size() == 4 && (stamm.rfind("COM", 0) == 0 || stamm.rfind("LPT", 0) == 0) && stamm[3] >= '0' &&
      stamm[3] <= '9')
    return false;
  return true;
}

}  // namespace helfer
