/*
 * Draws a bound label onto a surface, kind by kind, and keeps fonts and pictures for the labels
 * that follow. Zeichnen asks the caller's placement where things land, takes pictures and barcodes
 * from Bilder and hands them to the Flaeche together with the texts. DC_Flaeche turns millimetres
 * into device units and puts the device context back when it is destroyed. The font store and the
 * picture lists work alike: a hit moves to the front, a new entry goes in there, and beyond
 * sixteen the last one drops out. A font store shared between surfaces must outlive each of them.
 */
#include "render/etikettenmaler.h"

#include <algorithm>
#include <cmath>

#include "forms/forms.h"
#include "forms/units.h"
#include "base/vb_convert.h"
#include "foundation/helfer.h"
#include "render/cBarCode.h"

namespace etikettenmaler {

using el = eb::el::Art;

Flaeche::~Flaeche() = default;

struct Schriftvorrat::Eintrag {
  std::string name;
  int hoehe;
  bool fett, kursiv, unterstrichen;
  gdi::Font font;
};

// Constructor and destructor stand here because the list needs the complete Eintrag, which the
// header only declares.
Schriftvorrat::Schriftvorrat() = default;
Schriftvorrat::~Schriftvorrat() = default;

// Colour is not compared, since it belongs to the device context and not to the font: texts that
// differ only in colour share one. The store keeps ownership, so callers must not delete the
// handle. The parameter type is qualified because the method's own name hides it inside the class.
HFONT Schriftvorrat::Schrift(const etikettenmaler::Schrift& s, int hoehe) {
  for (auto it = schriften_.begin(); it != schriften_.end(); ++it)
    if (it->hoehe == hoehe && it->fett == s.fett && it->kursiv == s.kursiv && it->unterstrichen == s.unterstrichen &&
        it->name == s.name) {
      schriften_.splice(schriften_.begin(), schriften_, it);
      return schriften_.front().font.get();
    }
  // The minus sign makes GDI take the height as character height; a positive one would mean the
  // cell height, with smaller letters.
  HFONT font = CreateFontA(-hoehe, 0, 0, 0, s.fett ? FW_BOLD : FW_NORMAL, s.kursiv, s.unterstrichen, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, s.name.c_str());
  schriften_.push_front({s.name, hoehe, s.fett, s.kursiv, s.unterstrichen, gdi::Font(font)});
  // A font no text used for a while goes; a surface keeps only the font of its last text selected,
  // which is among the last used, so the one that goes is selected nowhere.
  if (schriften_.size() > 16) schriften_.pop_back();
  return font;
}

// Runs before the members are destroyed, so the font is already out of the device context when the
// surface's own store deletes it.
DC_Flaeche::~DC_Flaeche() {
  if (schrift_) SelectObject(dc_, alte_schrift_);
  if (farbe_) {
    SetTextColor(dc_, alte_farbe_);
    SetBkMode(dc_, alter_modus_);
  }
}

void DC_Flaeche::Text(const Punkt& p, const std::string& text, const Schrift& s) {
  // Points become millimetres and then device units: 14 points are 4.94 mm, which at 96 dpi (3.78
  // units per mm) gives 18.67, rounded to 19.
  const HFONT font = schriften_->Schrift(s, static_cast<int>(std::lround(s.groesse * 25.4 / 72 * sy_)));
  if (font != schrift_) {
    const HGDIOBJ vorher = SelectObject(dc_, font);
    // Only the first text finds the caller's font selected; later ones would save one of the
    // store's fonts and give that back instead.
    if (!schrift_) alte_schrift_ = vorher;
    schrift_ = font;
  }
  const COLORREF farbe = forms::ResolveColor(s.farbe);
  // An empty farbe_ means no text has been drawn yet, so this is the one moment to save the
  // caller's mode and colour.
  if (!farbe_) {
    alter_modus_ = SetBkMode(dc_, TRANSPARENT);
    alte_farbe_ = SetTextColor(dc_, farbe);
  } else if (*farbe_ != farbe) {
    SetTextColor(dc_, farbe);
  }
  farbe_ = farbe;
  TextOutA(dc_, x0_ + static_cast<int>(std::lround(p.x * sx_)), y0_ + static_cast<int>(std::lround(p.y * sy_)), text.data(),
           static_cast<int>(text.size()));
}

void DC_Flaeche::Bild(const forms::Picture& bild, const Punkt& p, std::optional<double> breite, std::optional<double> hoehe) {
  if (!bild) return;
  // Without a width the picture keeps its size on screen: 96 pixels at 96 dpi are 25.4 mm, which
  // on a 600 dpi device become 600 units.
  const int w = breite ? static_cast<int>(std::lround(*breite * sx_))
                       : static_cast<int>(std::lround(bild.Width() * 25.4 / dpi_ * sx_));
  const int h = hoehe ? static_cast<int>(std::lround(*hoehe * sy_))
                      : static_cast<int>(std::lround(bild.Height() * 25.4 / dpi_ * sy_));
  if (!quelle_) quelle_.reset(CreateCompatibleDC(dc_));
  bild.Draw(dc_, x0_ + static_cast<int>(std::lround(p.x * sx_)), y0_ + static_cast<int>(std::lround(p.y * sy_)), w, h,
            quelle_.get());
}

// Goes through twips, 1440 to the inch: 25.4 mm are 1440 twips, or 96 pixels at 15 twips per
// pixel.
int Bildpunkte(double mm) { return static_cast<int>(std::lround(mm * 1440 / 25.4 / forms::TwipsPerPixel())); }

forms::Picture Barcodebild(const eb::Objekt& o, int breite_px, int hoehe_px) {
  return forms::Picture::Drawn(breite_px, hoehe_px, [&](HDC dc) {
    RECT r{0, 0, breite_px, hoehe_px};
    // Comes before the early returns, so a box without bars is still white.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (o.text.empty()) return;  // a data barcode without a value: the box stays white
    const auto hoehe = vb::CLng(o.strichhoehe);
    const auto breite = vb::CLng(o.strichbreite);
    if (!hoehe || !breite) return;  // sizes that are no numbers draw nothing
    cBarCode code;
    code.barcode(o.text);
    const auto f = static_cast<std::int32_t>(o.farbe);
    code.barcodefarbe = helfer::Rotanteil(f) + 256 * helfer::Gruenanteil(f) + 65536 * helfer::Blauanteil(f);
    code.hdc(dc);
    // The sizes come from the layout file: a bar taller than the box or wider than a screen's worth
    // of columns per element draws nothing more than fits anyway, so it is limited there.
    code.BarHeight(std::clamp<std::int32_t>(*hoehe, -1, 4096));
    code.NarrowBarWidth(std::clamp<std::int32_t>(*breite, -1, 64));
    std::int32_t links = 0, oben = 0;
    code.CreateBarCode(links, oben);
  });
}

namespace {

// The limit holds for each of the three lists on its own.
constexpr std::size_t kBehalten = 16;

// Runs machen only when the key is not in the list. A picture that failed to load is kept as an
// empty one, so a bad file is not read again for each label while its entry lasts.
template <class L, class Machen>
forms::Picture nachschlagen(L& liste, const std::string& schluessel, Machen machen) {
  for (auto it = liste.begin(); it != liste.end(); ++it)
    if (it->first == schluessel) {
      liste.splice(liste.begin(), liste, it);
      return liste.front().second;
    }
  forms::Picture p = machen();
  liste.emplace_front(schluessel, p);
  if (liste.size() > kBehalten) liste.pop_back();
  return p;
}

}  // namespace

forms::Picture Bilder::Datei(const std::string& pfad) {
  if (pfad.empty()) return {};
  return nachschlagen(dateien_, pfad, [&] { return forms::LoadPicture(pfad).value_or(forms::Picture{}); });
}

// The bytes themselves are the key, so records with the same picture share one decoded copy.
forms::Picture Bilder::Bytes(const std::string& bytes) {
  return nachschlagen(bytes_, bytes, [&] { return forms::LoadPictureFromMemory(bytes).value_or(forms::Picture{}); });
}

forms::Picture Bilder::Barcode(const eb::Objekt& o) {
  const int w = Bildpunkte(o.breite) - (o.rahmen ? 4 : 0), h = Bildpunkte(o.hoehe) - (o.rahmen ? 4 : 0);
  // The key has to name everything Barcodebild draws from; a property used there but missing here
  // would bring back another object's picture. The size goes in after the frame's four pixels are
  // taken off.
  const std::string schluessel = o.text + '\n' + o.strichhoehe + '\n' + o.strichbreite + '\n' + std::to_string(o.farbe) +
                                 '\n' + std::to_string(w) + 'x' + std::to_string(h);
  return nachschlagen(barcodes_, schluessel, [&] { return Barcodebild(o, w, h); });
}

forms::Picture Bilder::von(const eb::Objekt& b) {
  // A picture field without bytes gives an empty picture and does not fall back to a path.
  if (b.blob) return b.bildbytes ? Bytes(*b.bildbytes) : forms::Picture{};
  return Datei(b.bildpfad);
}

void Zeichnen(Flaeche& f, const eb::Etikett& e, const forms::Picture& hintergrund, const Platzierung& platz, Bilder& bilder) {
  // Drawn first so that everything else lies on top, at its natural size and without the check
  // against the label's edges.
  if (hintergrund)
    if (auto p = platz(0, 0, 0, Objektart::Hintergrund, false)) f.Bild(hintergrund, *p);
  // The order of kinds is worked out once and kept. Later kinds cover earlier ones, and within a
  // kind the label's own order decides.
  static const std::vector<el> folge = eb::el::Arten_nach(&eb::el::Artbeschreibung::malrang);
  for (el art : folge)
    for (const auto& o : e.objekte) {
      if (o.art != art) continue;
      switch (eb::el::Beschreibung(art).familie) {
        case eb::el::Familie::Bild:
          // The placement is asked first, so a picture that is left out is not loaded either.
          if (auto p = platz(o.links, o.oben, o.rahmen, Objektart::Bild, true))
            if (forms::Picture b = bilder.von(o)) f.Bild(b, *p, o.breite, o.hoehe);
          break;
        case eb::el::Familie::Barcode:
          // No size is passed, because the barcode's picture was already made in the pixels of its
          // box; stretching it would distort the bars.
          if (auto p = platz(o.links, o.oben, o.rahmen, Objektart::Barcode, true)) f.Bild(bilder.Barcode(o), *p);
          break;
        case eb::el::Familie::Text:
          // This leaves the switch only; the loop goes on with the next object.
          if (o.text.empty()) break;
          if (auto p = platz(o.links, o.oben, o.rahmen, Objektart::Text, true))
            f.Text(*p, o.text, {e.schriftart, o.schriftgroesse, o.fett, o.kursiv, o.unterstrichen, o.farbe});
          break;
      }
    }
}

}  // namespace etikettenmaler
