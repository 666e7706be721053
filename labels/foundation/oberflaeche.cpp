/*
 * Paints and drives the program's windows through GDI and the shell. Painting takes two routes:
 * some functions draw into the persistent image of a container or box passed in, others return a
 * finished picture built by a callback that receives a device context. The online layouts open
 * through the replaceable function Oeffnen, while the backup asks, checks its target and then
 * starts a command line. The font functions work as a pair: one fills the list of names, the other
 * reads the chosen name and fills the list of sizes.
 */
#include "foundation/oberflaeche.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "base/gdi.h"
#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/helfer.h"
#include "foundation/programm_bezeichnungen.h"

namespace oberflaeche {

// Both limits are included: 0 to 255 gives 256 bands of two units and fills the 512 units exactly,
// while 100 to 300 gives 201 bands, reaches unit 402 and stays white from step 255 on. With `von`
// above `bis` nothing is painted. The drawing settings and the scale remain on the container
// afterwards.
void Grauverlauf_malen(forms::Container& f, int von, int bis) {
  f.AutoRedraw(true);
  f.DrawStyle(6);  // inside solid
  f.DrawMode(13);  // copy pen
  f.DrawWidth(2);
  f.ScaleMode(forms::vbPixels);
  f.ScaleHeight(512);
  double y = 0;
  for (int v = von; v <= bis; ++v) {
    int g = std::min(v, 255);
    f.Line(0, y, f.ScaleWidth(), y + 2, static_cast<std::uint32_t>(RGB(g, g, g)), forms::LineKind::FilledBox);
    y += 2;
  }
}

void Knopfbild_malen(forms::PictureBox& knopf, const std::string& text) {
  knopf.AutoRedraw(true);
  knopf.BackColor(0x00E0E0E0);
  knopf.Cls();
  HDC dc = knopf.hDC();
  if (!dc) return;
  // The box's own pixels: its Width and Height count in its container's scale, which a gradient
  // painted into the container has set to pixels or to 512 units over the height.
  RECT r{};
  GetClientRect(knopf.hWnd(), &r);
  SetBkMode(dc, TRANSPARENT);
  // DT_VCENTER works only together with DT_SINGLELINE. The length -1 makes the text end at its
  // first null character, and an "&" underlines the next character instead of being shown.
  DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  knopf.Refresh();
}

forms::Picture Verlauf(int breite, int hoehe, COLORREF oben, COLORREF unten) {
  return forms::Picture::Drawn(breite, hoehe, [&](HDC dc) {
    for (int y = 0; y < hoehe; ++y) {
      // Multiplying before dividing keeps the integer steps fine: from 64 to 200 over 36 rows, row
      // 17 gives 64 + 136 * 17 / 35 = 130 and row 35 exactly 200. A height of 1 takes the upper
      // colour and avoids a division by zero.
      auto mix = [&](int a, int b) { return hoehe > 1 ? a + (b - a) * y / (hoehe - 1) : a; };
      gdi::Brush pinsel(CreateSolidBrush(RGB(mix(GetRValue(oben), GetRValue(unten)),
                                             mix(GetGValue(oben), GetGValue(unten)),
                                             mix(GetBValue(oben), GetBValue(unten)))));
      const RECT zeile{0, y, breite, y + 1};
      FillRect(dc, &zeile, pinsel.get());
    }
  });
}

forms::Picture Streifenbild(int breite, int hoehe) {
  return Verlauf(breite, hoehe, RGB(64, 64, 64), RGB(200, 200, 200));
}

forms::Picture Schliessbild(int breite, int hoehe) {
  return forms::Picture::Drawn(breite, hoehe, [&](HDC dc) {
    const RECT alles{0, 0, breite, hoehe};
    gdi::Brush rot(CreateSolidBrush(RGB(200, 40, 40)));
    FillRect(dc, &alles, rot.get());
    gdi::Pen weiss(CreatePen(PS_SOLID, 2, RGB(255, 255, 255)));
    // Declared after the pen and therefore destroyed before it, since a pen must not be deleted
    // while it is selected into a device context.
    gdi::Selection stift(dc, weiss.get());
    // LineTo leaves out its end point, so the ends are set one pixel further: at 20 x 20 the
    // strokes run from 3,3 to 16,16 and from 16,3 to 3,16.
    MoveToEx(dc, 3, 3, nullptr);
    LineTo(dc, breite - 3, hoehe - 3);
    MoveToEx(dc, breite - 4, 3, nullptr);
    LineTo(dc, 2, hoehe - 3);
  });
}

void Fenster_abrunden(forms::Form& form, int radius) {
  helfer::Fenster_abrunden(form.hWnd(), form.Width(), form.Height(), radius);
}

void Fenster_ziehen(forms::Control& objekt) { helfer::Fenster_ziehen(objekt.alive() ? objekt.hWnd() : nullptr); }

std::function<bool(const std::string&)> Oeffnen = [](const std::string& ziel) {
  auto r = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", ziel.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecute reports success by a value above 32; smaller values are error codes. True means
  // that the open was started, not that the target has finished loading.
  return r > 32;
};

std::function<std::chrono::year_month_day()> Heute = [] {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return std::chrono::year_month_day{std::chrono::year{t.wYear}, std::chrono::month{t.wMonth}, std::chrono::day{t.wDay}};
};

void Datensicherung_starten() {
  using namespace einstellungen;
  std::string ziel = Einstellung_roh(txt_dasi_ziel_verz);
  if (forms::MsgBox("Datensicherung der Orvessa Tablavis Einstellungen jetzt nach " + ziel + " starten?",
                    forms::vbYesNo, "Datensicherung") != forms::vbYes)
    return;
  // Read again because the setting can change while the question is open; the checks and the
  // command use this later value.
  ziel = Einstellung_roh(txt_dasi_ziel_verz);
  if (ziel.empty()) {
    forms::MsgBox("Erst Zielverzeichnis in den Einstellungen wählen! Abbruch der Datensicherung.", forms::vbOKOnly);
    return;
  }
  CreateDirectoryA(ziel.c_str(), nullptr);  // one level; an existing folder is fine
  auto befehl = helfer::Datensicherung_Befehlszeile(forms::App().Path(), ziel);
  if (!befehl) {
    forms::MsgBox("Der Pfad der Datensicherung darf keine Anführungszeichen enthalten. Abbruch der Datensicherung.",
                  forms::vbOKOnly);
    return;
  }
  forms::Shell(*befehl, 6);  // minimised without focus, not waited for
}

void Online_Layouts_suchen() {
  namespace pb = programm_bezeichnungen;
  if (pb::Edition == "ORVESSA") {
    forms::MsgBox(
        "Es wird nun auf Online Server die aktuellste Sammlung der Layout Vorlagen geöffnet. Laden Sie das "
        "selbstentpackende Archiv layouts.exe herunter und lassen Sie nach dem anschließenden Aufruf den Inhalt nach " +
            forms::App().Path() + " oder einen anderen Ort Ihrer Wahl entpacken",
        forms::vbInformation, "Neue Vorlagen online suchen");
    Oeffnen(std::string(pb::Downloadserver_ORVESSA) + "/orvessadrucker/layouts/");
  } else {
    forms::MsgBox("Für diese Edition sind keine Layout Vorlagen online verfügbar.", forms::vbInformation, " ");
  }
}

namespace {
// Returning 1 keeps the enumeration going. A font arrives once for each character set it supports,
// so known names are skipped; names starting with "@" are the variants for vertical writing.
int CALLBACK schrift_gefunden(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM data) {
  auto* namen = reinterpret_cast<std::vector<std::string>*>(data);
  std::string name = lf->lfFaceName;
  if (!name.empty() && name[0] != '@' && std::find(namen->begin(), namen->end(), name) == namen->end())
    namen->push_back(name);
  return 1;
}
}  // namespace

void Schriftarten_auflisten(forms::ComboBox& ziel) {
  std::vector<std::string> namen;
  {
    const gdi::WindowDC bildschirm;
    LOGFONTA lf{};
    // With this character set and the empty face name, fonts of every character set are
    // enumerated.
    lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(bildschirm.get(), &lf, schrift_gefunden, reinterpret_cast<LPARAM>(&namen), 0);
  }
  ziel.Clear();
  for (auto& n : namen) ziel.AddItem(n);
}

// Without a selection the probe keeps its present font, and the sizes listed are those of that
// font. The probe is left at the last size tried, 60.
void Schriftart_anwenden(forms::Form& probe, forms::ComboBox& schriftart, forms::ComboBox& groessen) {
  if (schriftart.ListIndex() >= 0) {
    if (auto name = schriftart.List(schriftart.ListIndex())) probe.FontName(*name);
  }
  groessen.Clear();
  double letzte = 0;
  for (int i = 5; i <= 60; ++i) {
    probe.FontSize(i);
    double echt = probe.FontSize();
    // The size read back is what the font really delivers. If 5, 6 and 7 all come back as 8.25,
    // only one entry 8.25 is added, because a size must exceed the last one listed.
    if (echt > letzte) {
      groessen.AddItem(vb::CStr(echt));
      letzte = echt;
    }
    groessen.Text("8");
  }
}

}  // namespace oberflaeche
