// The painter onto a device context, label after label with one font store and one picture store,
// as a run of records keeps them: what the next record changes (colour, style, code) is what shows,
// and the device context gets back the font, colour and mode it had before each label.
#include "render/etikettenmaler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/gdi.h"
#include "forms/forms.h"
#include "tests/code39.h"

namespace {

namespace em = etikettenmaler;
namespace eb = etikettenbindung;
using Art = etikettenlayout::Art;

constexpr int kDpi = 96;
constexpr double kJeMm = kDpi / 25.4;
constexpr int kBreite = 400, kHoehe = 200;

int px(double mm) { return static_cast<int>(mm * kJeMm + 0.5); }

eb::Objekt Text(int index, double oben, const std::string& text, std::uint32_t farbe, bool fett) {
  eb::Objekt o;
  o.art = Art::txtFields;
  o.index = index;
  o.oben = oben, o.links = 2, o.breite = 80, o.hoehe = 8;
  o.schriftgroesse = 14;
  o.text = text;
  o.farbe = farbe;
  o.fett = fett;
  return o;
}

eb::Objekt Barcode(const std::string& code) {
  eb::Objekt o;
  o.art = Art::picBarCode;
  o.index = 1;
  o.oben = 25, o.links = 2, o.breite = 90, o.hoehe = 12;
  o.text = code;
  o.strichhoehe = "20";
  o.strichbreite = "1";
  return o;
}

// Pixels of exactly one colour in a band of rows.
int zaehlen(HDC dc, int y0, int y1, COLORREF farbe) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < kBreite; ++x) n += GetPixel(dc, x, y) == farbe;
  return n;
}

TEST(Etikettenmaler, DerNaechsteSatzZeigtSeinenInhalt) {
  gdi::MemoryImage bild(kBreite, kHoehe);
  ASSERT_TRUE(bild);
  const HDC dc = bild.dc();
  const HGDIOBJ schrift_vorher = GetCurrentObject(dc, OBJ_FONT);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, OPAQUE);
  em::Schriftvorrat schriften;
  em::Bilder bilder;
  const auto hier = [](double links, double oben, int, em::Objektart, bool) {
    return std::optional<em::Punkt>({links, oben});
  };

  // Colours as the layout stores them (0x00BBGGRR).
  struct Fall {
    const char* name;
    std::uint32_t farbe;
    bool fett;
    const char* code;
  } faelle[] = {
      {"rot", 0x0000FF, false, "12"},
      {"blau und fett", 0xFF0000, true, "345"},
      {"wieder rot", 0x0000FF, false, "12"},
      {"gruen, der zweite Text rot", 0x008000, false, "AB-9"},
  };
  const COLORREF farben[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 128, 0)};
  std::vector<int> tinte;  // the first text's pixels in its colour, by case
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    gdi::Fill(dc, RECT{0, 0, kBreite, kHoehe}, RGB(255, 255, 255));
    eb::Etikett e;
    e.schriftart = "Arial";
    const bool zweiter_rot = f.farbe == 0x008000;
    e.objekte = {Text(1, 2, "Mustermann", f.farbe, f.fett), Text(2, 12, "Erika", zweiter_rot ? 0x0000FF : f.farbe, false),
                 Barcode(f.code)};
    {
      em::DC_Flaeche flaeche(dc, kJeMm, kJeMm, kDpi, 0, 0, &schriften);
      em::Zeichnen(flaeche, e, {}, hier, bilder);
    }
    const COLORREF farbe = forms::ResolveColor(f.farbe);
    const COLORREF zweite = zweiter_rot ? RGB(255, 0, 0) : farbe;
    tinte.push_back(zaehlen(dc, 0, px(10), farbe));
    EXPECT_GT(tinte.back(), 30) << "the first text in the record's colour";
    EXPECT_GT(zaehlen(dc, px(10), px(20), zweite), 10) << "the second text in its own colour";
    for (COLORREF andere : farben) {
      if (andere != farbe) { EXPECT_EQ(zaehlen(dc, 0, px(10), andere), 0) << "no ink of another record's colour"; }
      if (andere != zweite) { EXPECT_EQ(zaehlen(dc, px(10), px(20), andere), 0); }
    }
    const auto gelesen = test::code39_lesen(dc, px(25) + 5, 0, kBreite);
    ASSERT_TRUE(gelesen) << "the record's barcode";
    EXPECT_EQ(gelesen->text, f.code);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), schrift_vorher) << "the font given back";
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
  }
  // The bold name takes more ink than the plain one; the plain one again takes what it took.
  EXPECT_GT(tinte[1], tinte[0] + tinte[0] / 5);
  EXPECT_EQ(tinte[2], tinte[0]);
}

}  // namespace
