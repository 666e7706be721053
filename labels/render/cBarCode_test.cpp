// Code 39 barcodes: drawn into a memory bitmap and read back by an independent decoder, and
// recorded into a metafile to see each column and the text call.
#include "render/cBarCode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/code39.h"

namespace {

constexpr const char* kAlle = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// A white 32-bit bitmap selected into a memory DC.
struct Leinwand {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = nullptr;
  HGDIOBJ alt = nullptr;
  Leinwand(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    alt = SelectObject(dc, bmp);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Leinwand() {
    SelectObject(dc, alt);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

std::int32_t zeichnen(HDC dc, const std::string& text, int breite, int hoehe, std::int32_t farbe = 0) {
  cBarCode c;
  c.barcode(text);
  c.hdc(dc);
  c.BarHeight(hoehe);
  c.NarrowBarWidth(breite);
  if (farbe) c.barcodefarbe = farbe;
  std::int32_t links = 0, oben = 0;
  c.CreateBarCode(links, oben);
  EXPECT_EQ(oben, 0);
  return links;
}

TEST(Code39, EveryCharacterReadsBackAtNarrowWidthsOneToThree) {
  for (int w = 1; w <= 3; ++w) {
    std::vector<std::string> texte{kAlle, "", "ab", "0"};
    for (const char* p = kAlle; *p; ++p) texte.emplace_back(1, *p);
    for (const std::string& t : texte) {
      Leinwand l(2000, 60);
      const std::int32_t links = zeichnen(l.dc, t, w, 30);
      const int erwartet = static_cast<int>(t.size() + 2) * 13 * w;
      EXPECT_EQ(links, erwartet) << t << " w=" << w;
      std::string gross = t;
      for (char& c : gross) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      for (int y : {0, 15, 29}) {
        auto r = test::code39_lesen(l.dc, y, 0, 2000);
        ASSERT_TRUE(r) << "'" << t << "' w=" << w << " y=" << y;
        EXPECT_EQ(r->text, gross);
        EXPECT_EQ(r->schmal, w);
        EXPECT_EQ(r->links, 0);
        EXPECT_EQ(r->breite, erwartet);
      }
      // Bars are exactly BarHeight tall: the first bar's column ends at row 29.
      EXPECT_EQ(GetPixel(l.dc, 0, 29), RGB(0, 0, 0));
      EXPECT_EQ(GetPixel(l.dc, 0, 30), RGB(255, 255, 255)) << t;
    }
  }
}

TEST(Code39, BarColourAndWhiteSpaces) {
  struct Fall { std::int32_t farbe; COLORREF balken; } faelle[] = {{0, RGB(0, 0, 0)}, {255, RGB(255, 0, 0)},
                                                                   {0x00C08040, RGB(0x40, 0x80, 0xC0)}};
  for (const auto& f : faelle) {
    Leinwand l(400, 40);
    // A grey ground shows that spaces and gaps are painted, not left as they were.
    RECT r{0, 0, 400, 40};
    HBRUSH grau = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(l.dc, &r, grau);
    DeleteObject(grau);
    const std::int32_t links = zeichnen(l.dc, "7", 2, 20, f.farbe);
    int balken = 0, weiss = 0;
    for (int x = 0; x < links; ++x) {
      COLORREF c = GetPixel(l.dc, x, 10);
      if (c == f.balken) ++balken;
      else if (c == RGB(255, 255, 255)) ++weiss;
    }
    EXPECT_EQ(balken + weiss, links) << "every column is a bar or white, colour " << f.farbe;
    EXPECT_GT(balken, 0);
    EXPECT_EQ(GetPixel(l.dc, links, 10), RGB(128, 128, 128)) << "nothing beyond the symbol";
  }
}

// What a metafile recorded: one move and one line per column, and the text calls.
struct Aufnahme {
  int moves = 0, lines = 0;
  int erste_linie_y1 = -1, erste_linie_y2 = -1;
  std::vector<std::pair<std::string, POINTL>> texte;
};

int CALLBACK aufzeichnen(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM p) {
  auto& a = *reinterpret_cast<std::pair<Aufnahme*, int*>*>(p);
  switch (rec->iType) {
    case EMR_MOVETOEX:
      ++a.first->moves;
      *a.second = reinterpret_cast<const EMRMOVETOEX*>(rec)->ptl.y;
      break;
    case EMR_LINETO:
      if (a.first->lines++ == 0) {
        a.first->erste_linie_y1 = *a.second;
        a.first->erste_linie_y2 = reinterpret_cast<const EMRLINETO*>(rec)->ptl.y;
      }
      break;
    case EMR_EXTTEXTOUTA: {
      auto* t = reinterpret_cast<const EMREXTTEXTOUTA*>(rec);
      const char* s = reinterpret_cast<const char*>(rec) + t->emrtext.offString;
      a.first->texte.emplace_back(std::string(s, t->emrtext.nChars), t->emrtext.ptlReference);
      break;
    }
    case EMR_EXTTEXTOUTW: {
      auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
      auto* s = reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(rec) + t->emrtext.offString);
      std::string n;
      for (DWORD i = 0; i < t->emrtext.nChars; ++i) n += static_cast<char>(s[i] < 256 ? s[i] : '?');
      a.first->texte.emplace_back(n, t->emrtext.ptlReference);
      break;
    }
  }
  return 1;
}

Aufnahme aufnehmen(const std::string& text, int breite, int hoehe, std::int32_t* links = nullptr) {
  HDC ref = GetDC(nullptr);
  HDC mf = CreateEnhMetaFileA(ref, nullptr, nullptr, nullptr);
  ReleaseDC(nullptr, ref);
  const std::int32_t l = zeichnen(mf, text, breite, hoehe);
  if (links) *links = l;
  HENHMETAFILE h = CloseEnhMetaFile(mf);
  Aufnahme a;
  int letzte_y = -1;
  std::pair<Aufnahme*, int*> stand{&a, &letzte_y};
  EnumEnhMetaFile(nullptr, h, aufzeichnen, &stand, nullptr);
  DeleteEnhMetaFile(h);
  return a;
}

TEST(Code39, ColumnsAndTextAsRecorded) {
  struct Fall {
    const char* text;
    int breite, hoehe;
    int spalten;
    const char* gedruckt;  // nullptr: no text call
    POINTL bei;
  } faelle[] = {
      {"123", 1, 30, 65, "123", {22, 30}},
      {"ab", 2, 20, 104, "ab", {35, 20}},          // encoded as AB, printed as given
      {"", 3, 25, 78, nullptr, {0, 0}},            // start and stop only, no text
      {"x\xE4y", 1, 30, 0, "x\xE4y", {0, 30}},      // no bars for a character outside the table
      {"A#B", 1, 30, 0, "A#B", {0, 30}},
      {"A*B", 2, 30, 0, "A*B", {0, 30}},            // an inner * would end the symbol early
      {"12", 0, 30, 0, "12", {0, 30}},              // no width, no columns
      {"12", -2, 30, 0, "12", {0, 30}},
  };
  for (const auto& f : faelle) {
    std::int32_t links = -1;
    Aufnahme a = aufnehmen(f.text, f.breite, f.hoehe, &links);
    EXPECT_EQ(a.lines, f.spalten) << f.text;
    EXPECT_EQ(a.moves, f.spalten) << f.text;
    EXPECT_EQ(links, f.spalten) << f.text;
    if (f.spalten) {
      EXPECT_EQ(a.erste_linie_y1, 0);
      EXPECT_EQ(a.erste_linie_y2, f.hoehe);
    }
    if (!f.gedruckt) {
      EXPECT_TRUE(a.texte.empty()) << f.text;
      continue;
    }
    ASSERT_EQ(a.texte.size(), 1u) << f.text;
    EXPECT_EQ(a.texte[0].first, f.gedruckt);
    EXPECT_EQ(a.texte[0].second.x, f.bei.x) << f.text;
    EXPECT_EQ(a.texte[0].second.y, f.bei.y) << f.text;
  }
  EXPECT_EQ(cBarCode::Breite("123", 1), 65);
  EXPECT_EQ(cBarCode::Breite("A*B", 1), 0);
  EXPECT_TRUE(cBarCode::darstellbar("abc-. $/+%"));
  EXPECT_FALSE(cBarCode::darstellbar("\xC4"));
}

// Pens a metafile saw made, selected and deleted: a pen the drawing made lives in the metafile's
// handle table until the drawing deletes it, and a pen still selected must not be deleted.
struct Stifte {
  int gemacht = 0;
  std::set<DWORD> offen;
  DWORD gewaehlt = 0;  // handle-table index of the selected pen (stock objects carry the high bit)
  int geloescht_gewaehlt = 0;
};

int CALLBACK stifte_zaehlen(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM p) {
  auto& s = *reinterpret_cast<Stifte*>(p);
  if (rec->iType == EMR_CREATEPEN || rec->iType == EMR_EXTCREATEPEN) {
    ++s.gemacht;
    s.offen.insert(rec->iType == EMR_CREATEPEN ? reinterpret_cast<const EMRCREATEPEN*>(rec)->ihPen
                                               : reinterpret_cast<const EMREXTCREATEPEN*>(rec)->ihPen);
  } else if (rec->iType == EMR_SELECTOBJECT) {
    const DWORD ih = reinterpret_cast<const EMRSELECTOBJECT*>(rec)->ihObject;
    const DWORD stock = ih & ~ENHMETA_STOCK_OBJECT;
    const bool stock_pen = (ih & ENHMETA_STOCK_OBJECT) &&
                           (stock == WHITE_PEN || stock == BLACK_PEN || stock == NULL_PEN || stock == DC_PEN);
    if (s.offen.count(ih) || stock_pen) s.gewaehlt = ih;
  } else if (rec->iType == EMR_DELETEOBJECT) {
    const DWORD ih = reinterpret_cast<const EMRDELETEOBJECT*>(rec)->ihObject;
    if (s.offen.erase(ih) && ih == s.gewaehlt) ++s.geloescht_gewaehlt;
  }
  return 1;
}

TEST(Code39, EveryDrawingDeletesThePensItMade) {
  Leinwand l(300, 40);
  const HGDIOBJ stift = GetCurrentObject(l.dc, OBJ_PEN);
  zeichnen(l.dc, "9", 1, 10, 255);
  EXPECT_EQ(GetCurrentObject(l.dc, OBJ_PEN), stift) << "the pen the DC held is selected back";

  // A metafile records every pen made, selected and deleted (the process's object count, which
  // would say the same on Windows, is always 0 under Wine).
  HDC ref = GetDC(nullptr);
  HDC mf = CreateEnhMetaFileA(ref, nullptr, nullptr, nullptr);
  ReleaseDC(nullptr, ref);
  const HGDIOBJ mf_stift = GetCurrentObject(mf, OBJ_PEN);
  constexpr int kZeichnungen = 200;
  for (int i = 0; i < kZeichnungen; ++i) zeichnen(mf, i % 2 ? "9" : "", 1, 10, 255);
  EXPECT_EQ(GetCurrentObject(mf, OBJ_PEN), mf_stift);
  HENHMETAFILE h = CloseEnhMetaFile(mf);
  Stifte s;
  EnumEnhMetaFile(nullptr, h, stifte_zaehlen, &s, nullptr);
  DeleteEnhMetaFile(h);
  EXPECT_EQ(s.gemacht, 2 * kZeichnungen) << "a white pen and a bar pen per drawing";
  EXPECT_TRUE(s.offen.empty()) << s.offen.size() << " pens made and not deleted";
  EXPECT_EQ(s.geloescht_gewaehlt, 0) << "pens deleted while selected";
}

}  // namespace
