// Rendering the preview for 1,000 records in a row: a layout of 40 objects (data fields, fixed
// texts, combination fields, data and fixed-text barcodes) and two pictures (one from a file named
// by the record, one from the record's picture field), moved through by the grid as the user does.
// Prints records per second for the preview and for the label painter alone (the share that no
// window costs), beside a reference measured in the same run: the same bound content (texts in
// their fonts, barcodes as their bars, pictures) drawn with plain GDI into a memory bitmap. Needs a
// display: run it through tools/benchmark.sh.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "forms/app.h"
#include "forms/datagrid.h"
#include "forms/globals.h"
#include "layoutfile/layout_format.h"
#include "render/cBarCode.h"
#include "render/etikettenmaler.h"
#include "render/etikettenvorschau.h"

namespace {

int kSaetze = 1000;  // the records moved through; the first argument may ask for fewer or more
namespace ld = layoutdatei;
using ld::Art;

class Messfenster : public forms::Form, public Etikettenvorschau {
 public:
  forms::DataGrid grid{this};
  forms::PictureBox Statusleiste{this};
  db::Recordset rs;
  std::string pfad, name = "Mess", anbindung = "SQL";
  double bilder_quelle = 0, konvertieren = 0, debug = 0;

  Messfenster() : Etikettenvorschau(this) {
    Move(0, 0, 15000, 11000);
    grid.Move(120, 7100, 14500, 2000);
    Statusleiste.Move(0, 10000, 15000, 255);
    Vorschau_anschliessen({&rs, &grid, &Statusleiste, &pfad, &name, &anbindung, &bilder_quelle, &konvertieren, &debug});
    grid.on.RowColChange = [this](long, int) { grid_RowColChange(); };
  }
};

std::string bmp(int w, int h, COLORREF c) {
  const int zeile = (w * 3 + 3) / 4 * 4;
  std::string b(54 + zeile * h, '\0');
  auto put = [&](int at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 255);
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(10, 54, 4), put(14, 40, 4), put(18, w, 4), put(22, h, 4), put(26, 1, 2), put(28, 24, 2);
  for (int i = 54; i < static_cast<int>(b.size()); i += 3)
    b[i] = static_cast<char>(GetBValue(c)), b[i + 1] = static_cast<char>(GetGValue(c)), b[i + 2] = static_cast<char>(GetRValue(c));
  return b;
}

void schreiben(const std::string& pfad, const std::string& bytes) {
  HANDLE h = CreateFileA(pfad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

double sekunden_seit(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kSaetze = std::max(1, std::atoi(argv[1]));
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string ordner = std::string(tmp) + "varo_render_benchmark";
  CreateDirectoryA(ordner.c_str(), nullptr);
  CreateDirectoryA((ordner + "\\bilder").c_str(), nullptr);
  forms::App_Path_umlenken(ordner);
  for (int i = 0; i < 10; ++i) schreiben(ordner + "\\bilder\\" + std::to_string(i) + ".bmp", bmp(64, 64, RGB(20 * i, 0, 255)));

  // The layout: 10 data fields, 10 fixed texts, 12 combination fields, 4 data barcodes, 4 fixed
  // barcodes, 2 pictures.
  const std::string layout = ordner + "\\Mess.lay";
  DeleteFileA(layout.c_str());
  {
    ld::Layoutdatei d(layout, "Mess");
    d.Name_schreiben("Mess");
    auto mm = [](double v) { return ld::Ortszahl_schreiben(v); };
    d.schreiben(ld::ebene::Combo_varo_hoehe, "10,5*14,80 cm (Hochformat)");
    d.schreiben(ld::ebene::Felder, "10");
    d.schreiben(ld::ebene::LBL_Felder, "10");
    d.schreiben(ld::ebene::Kombi_Felder, "12");
    d.schreiben(ld::ebene::picBarCode, "4");
    d.schreiben(ld::ebene::lbl_picBarCode, "4");
    d.schreiben(ld::ebene::Bilder_GESAMT_Datenpfad, "2");
    auto platz = [&](Art art, int i, double top, double left, double w, double h) {
      d.schreiben(art, ld::eig::TOP, i, mm(top));
      d.schreiben(art, ld::eig::LEFT, i, mm(left));
      d.schreiben(art, ld::eig::WIDTH, i, mm(w));
      d.schreiben(art, ld::eig::HEIGHT, i, mm(h));
    };
    const char* spalten[] = {"Name", "Vorname", "aMedikation", "bMedikation", "cMedikation"};
    for (int i = 1; i <= 10; ++i) {
      d.schreiben(Art::txtFields, ld::eig::Inhalt, i, spalten[i % 5]);
      platz(Art::txtFields, i, 5 * i, 2, 45, 5);
      d.schreiben(Art::Lbl_txtfields, ld::eig::Inhalt, i, "Fester Text " + std::to_string(i));
      platz(Art::Lbl_txtfields, i, 5 * i, 50, 40, 5);
    }
    for (int i = 1; i <= 12; ++i) {
      d.schreiben(Art::Kombi_txtFields, ld::eig::Inhalt, i, "<<Name>>, <<Vorname>>: <<aMedikation>> (<<Menge>>)");
      platz(Art::Kombi_txtFields, i, 60 + 5 * i, 2, 90, 5);
    }
    for (int i = 1; i <= 4; ++i) {
      d.schreiben(Art::picBarCode, ld::eig::Inhalt, i, i % 2 ? "id" : "PZN");
      platz(Art::picBarCode, i, 125, 2 + 48 * ((i - 1) % 2), 45, 10);
      d.schreiben(Art::picBarCode, ld::eig::PICBAR_Hoehe, i, "25");
      d.schreiben(Art::picBarCode, ld::eig::PICBAR_Breite, i, "1");
      d.schreiben(Art::lbl_picBarCode, ld::eig::Inhalt, i, "CHARGE-" + std::to_string(i));
      platz(Art::lbl_picBarCode, i, 137, 2 + 48 * ((i - 1) % 2), 45, 10);
      d.schreiben(Art::lbl_picBarCode, ld::eig::PICBAR_Hoehe, i, "25");
      d.schreiben(Art::lbl_picBarCode, ld::eig::PICBAR_Breite, i, "1");
    }
    d.schreiben(Art::Img_eigene_Datenpfad, ld::eig::PFAD, 1, "*APLICATION_PATH*\\bilder\\<<Bildnr>>.bmp");
    platz(Art::Img_eigene_Datenpfad, 1, 2, 150, 20, 20);
    d.schreiben(Art::Img_eigene_Datenpfad, ld::eig::PFAD, 2, "{BLOB{<<aBild_Daten>>}}");
    platz(Art::Img_eigene_Datenpfad, 2, 25, 150, 20, 20);
  }

  auto& f = forms::Instance<Messfenster>();
  for (const char* s : {"id", "PZN", "Name", "Vorname", "aMedikation", "bMedikation", "cMedikation", "Menge", "Bildnr"})
    f.rs.AppendColumn(s);
  f.rs.AppendColumn("aBild_Daten", db::Value::Kind::Binary);
  f.rs.Open();
  const std::string blob = bmp(48, 48, RGB(0, 160, 0));
  for (int i = 1; i <= kSaetze; ++i) {
    f.rs.AddNew();
    f.rs.Set("id", db::Value::Text(std::to_string(i)));
    f.rs.Set("PZN", db::Value::Text(std::to_string(1000000 + i * 7)));
    f.rs.Set("Name", db::Value::Text("Mustermann " + std::to_string(i)));
    f.rs.Set("Vorname", db::Value::Text("Erika"));
    f.rs.Set("aMedikation", db::Value::Text("Ramipril 5 mg"));
    f.rs.Set("bMedikation", db::Value::Text("ASS 100"));
    f.rs.Set("cMedikation", db::Value::Text(i % 3 ? "Metformin 500" : ""));
    f.rs.Set("Menge", db::Value::Number(i % 5 + 0.5));
    f.rs.Set("Bildnr", db::Value::Text(std::to_string(i % 10)));
    f.rs.Set("aBild_Daten", db::Value::Binary(blob));
    f.rs.Update();
  }
  f.rs.MoveFirst();
  f.pfad = layout;
  f.Show();
  f.Layout_einlesen();
  f.grid.DataSource(&f.rs);
  forms::DoEvents();

  // The preview, record after record; the texts it shows are kept for the reference.
  std::vector<std::vector<std::string>> texte;
  texte.reserve(kSaetze);
  auto t0 = std::chrono::steady_clock::now();
  int gerendert = 0;
  for (f.rs.MoveFirst(); !f.rs.Eof(); f.rs.MoveNext()) {
    ++gerendert;
    auto& t = texte.emplace_back();
    for (int i = 1; i <= 10; ++i) t.push_back(f.txtFields[i].Caption()), t.push_back(f.Lbl_txtfields[i].Caption());
    for (int i = 1; i <= 12; ++i) t.push_back(f.Kombi_txtFields[i].Caption());
    for (int i = 1; i <= 4; ++i) t.push_back(f.picBarCode_Data[i].Text()), t.push_back(f.lbl_picBarCode[i].ToolTipText());
  }
  const double s_vorschau = sekunden_seit(t0);
  f.grid.DataSource(nullptr);

  // The same record change without the grid's move (its rows and its thumb, which the system draws):
  // the preview's own share, its elements still following the record set and shown each time.
  t0 = std::chrono::steady_clock::now();
  int allein = 0;
  for (f.rs.MoveFirst(); !f.rs.Eof(); f.rs.MoveNext()) {
    f.grid_RowColChange();
    forms::DoEvents();
    ++allein;
  }
  const double s_allein = sekunden_seit(t0);
  f.Datenbindung_loesen();

  // The share of the record change that no window costs: the same records bound and drawn by the
  // label painter alone into a memory bitmap at the screen's scale (pictures, barcodes and fonts
  // made once per file, code and style, as the painter keeps them).
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bild = CreateCompatibleBitmap(screen, 800, 600);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  HGDIOBJ alt = SelectObject(mem, bild);
  etikettenmaler::Bilder bilder;
  etikettenmaler::Schriftvorrat schriftvorrat;
  const auto hier = [](double links, double oben, int, etikettenmaler::Objektart, bool) {
    return std::optional<etikettenmaler::Punkt>({links, oben});
  };
  t0 = std::chrono::steady_clock::now();
  int gemalt = 0;
  for (f.rs.MoveFirst(); !f.rs.Eof(); f.rs.MoveNext()) {
    RECT r{0, 0, 800, 600};
    FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    etikettenmaler::DC_Flaeche flaeche(mem, dpi / 25.4, dpi / 25.4, dpi, 0, 0, &schriftvorrat);
    etikettenmaler::Zeichnen(flaeche, f.Etikett(), f.Hintergrund(), hier, bilder);
    ++gemalt;
  }
  const double s_maler = sekunden_seit(t0);

  // Reference: the same bound content drawn with plain GDI, record after record, with what a
  // hand-written drawing would keep ready: one font per text style made once, the pictures decoded
  // once, the barcodes' bars drawn straight onto the bitmap. Only the drawing is timed; the labels
  // are bound beforehand.
  std::vector<etikettenbindung::Etikett> gebunden;
  gebunden.reserve(kSaetze);
  for (f.rs.MoveFirst(); !f.rs.Eof(); f.rs.MoveNext()) gebunden.push_back(f.Etikett());
  std::map<std::string, HFONT> schriften;
  auto schluessel = [](const std::string& name, const etikettenbindung::Objekt& o) {
    return name + '|' + std::to_string(o.schriftgroesse) + '|' + std::to_string(o.fett) + std::to_string(o.kursiv) +
           std::to_string(o.unterstrichen);
  };
  std::map<std::string, forms::Picture> bildvorrat;
  auto bild_von = [&](const etikettenbindung::Objekt& o) -> const forms::Picture& {
    const std::string k = o.blob ? std::string("B").append(o.bildbytes.value_or("")) : "D" + o.bildpfad;
    auto it = bildvorrat.find(k);
    if (it == bildvorrat.end())
      it = bildvorrat
               .emplace(k, (o.blob ? forms::LoadPictureFromMemory(o.bildbytes.value_or(""))
                                   : forms::LoadPicture(o.bildpfad))
                               .value_or(forms::Picture{}))
               .first;
    return it->second;
  };
  const double je_mm = dpi / 25.4;
  for (const auto& e : gebunden)
    for (const auto& o : e.objekte) {
      if (o.art == Art::Img_eigene_Datenpfad) bild_von(o);
      if (o.art != Art::txtFields && o.art != Art::Lbl_txtfields && o.art != Art::Kombi_txtFields) continue;
      auto& h = schriften[schluessel(e.schriftart, o)];
      if (!h)
        h = CreateFontA(-static_cast<int>(std::lround(o.schriftgroesse * 25.4 / 72 * je_mm)), 0, 0, 0,
                        o.fett ? FW_BOLD : FW_NORMAL, o.kursiv, o.unterstrichen, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                        e.schriftart.c_str());
    }
  HDC quelle = CreateCompatibleDC(mem);
  const HGDIOBJ alte_schrift = GetCurrentObject(mem, OBJ_FONT);
  SetBkMode(mem, TRANSPARENT);
  auto px = [&](double mm) { return static_cast<int>(std::lround(mm * je_mm)); };
  t0 = std::chrono::steady_clock::now();
  int gezeichnet = 0;
  for (const auto& e : gebunden) {
    RECT r{0, 0, 800, 600};
    FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (const auto& o : e.objekte) {
      if (o.art == Art::Img_eigene_Datenpfad) {
        const forms::Picture& b = bild_von(o);
        if (!b) continue;
        const HGDIOBJ vorher = SelectObject(quelle, b.Bitmap());
        StretchBlt(mem, px(o.links), px(o.oben), px(o.breite), px(o.hoehe), quelle, 0, 0, b.Width(), b.Height(), SRCCOPY);
        SelectObject(quelle, vorher);
      } else if (o.art == Art::picBarCode || o.art == Art::lbl_picBarCode) {
        if (o.text.empty()) continue;
        cBarCode code;
        code.barcode(o.text);
        code.barcodefarbe = static_cast<std::int32_t>(o.farbe);
        code.hdc(mem);
        code.BarHeight(std::atoi(o.strichhoehe.c_str()));
        code.NarrowBarWidth(std::atoi(o.strichbreite.c_str()));
        std::int32_t links = px(o.links), oben = px(o.oben);
        code.CreateBarCode(links, oben);
      } else if (!o.text.empty()) {
        SelectObject(mem, schriften[schluessel(e.schriftart, o)]);
        SetTextColor(mem, forms::ResolveColor(o.farbe));
        TextOutA(mem, px(o.links), px(o.oben), o.text.data(), static_cast<int>(o.text.size()));
      }
    }
    ++gezeichnet;
  }
  const double s_referenz = sekunden_seit(t0);
  SelectObject(mem, alte_schrift);
  for (auto& [k, h] : schriften) DeleteObject(h);
  DeleteDC(quelle);
  SelectObject(mem, alt);
  DeleteObject(bild);
  DeleteDC(mem);

  std::printf("preview of a record, %d objects and 2 pictures  %5d records  %8.3f s  %9.1f records/s\n", 40,
              gerendert, s_vorschau, gerendert / s_vorschau);
  std::printf("the bound label by the painter alone, no windows   %5d records  %8.3f s  %9.1f records/s\n", gemalt,
              s_maler, gemalt / s_maler);
  std::printf("reference: the same bound content in plain GDI     %5d records  %8.3f s  %9.1f records/s\n",
              gezeichnet, s_referenz, gezeichnet / s_referenz);
  std::printf("the painter runs at %.2f of the reference's speed (aim: at least 0.50)\n", s_referenz / s_maler);
  std::printf("the preview's record change takes %.2f times the painter's (aim: at most 2.00)\n", s_vorschau / s_maler);
  std::printf("the preview alone, without the grid's move       %5d records  %8.3f s  %9.1f records/s  (%.2f times the painter's)\n",
              allein, s_allein, allein / s_allein, s_allein / s_maler);
  f.Unload();

  // A layout of 300 data fields with every property as a model, beside the reference of reading
  // the same keys one at a time through the settings store.
  const std::string gross = ordner + "\\Gross.lay";
  {
    std::string text = "[Einstellungen]\r\nLayout_Name=Gross\r\n[Designer]\r\nGross_Felder= 300\r\n";
    const std::string_view eigenschaften[] = {ld::eig::Inhalt, ld::eig::TOP,      ld::eig::LEFT,      ld::eig::WIDTH,
                                              ld::eig::HEIGHT, ld::eig::FontSize, ld::eig::ForeColor, ld::eig::BOLD,
                                              ld::eig::KURSIV, ld::eig::UNDERLINE};
    for (int i = 1; i <= 300; ++i)
      for (std::string_view e : eigenschaften)
        text += ld::Objektschluessel("Gross", Art::txtFields, e, i) + "=" + (e.empty() ? "Name" : "1") + "\r\n";
    schreiben(gross, text);
  }
  t0 = std::chrono::steady_clock::now();
  const auto modell = ld::Layout_laden(gross, "Gross");
  const double s_modell = sekunden_seit(t0);
  t0 = std::chrono::steady_clock::now();
  int gelesen = 0;
  {
    ld::Layoutdatei d(gross, "Gross");
    for (int i = 1; i <= 300; ++i)
      for (std::string_view e : {ld::eig::Inhalt, ld::eig::TOP, ld::eig::LEFT, ld::eig::WIDTH, ld::eig::HEIGHT,
                                 ld::eig::FontSize, ld::eig::ForeColor, ld::eig::BOLD, ld::eig::KURSIV, ld::eig::UNDERLINE})
        gelesen += !d.lesen(Art::txtFields, e, i).empty();
  }
  const double s_schluessel = sekunden_seit(t0);
  std::printf("layout model of %3d objects                       %8.3f s\n", static_cast<int>(modell.objekte.size()),
              s_modell);
  std::printf("reference: its %d keys read one at a time       %8.3f s\n", gelesen, s_schluessel);
  return gerendert == kSaetze ? 0 : 1;
}
