// Drawing a bound label: the one routine that puts a label's background, pictures, barcodes and
// texts onto a surface, used by the preview and by the print run alike. The surface takes places
// in millimetres; where an object of the label lands is the caller's placement (the preview: where
// it lies on the label; the printer: on the sheet's row and column).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <utility>

#include "base/gdi.h"
#include "forms/picture.h"
#include "render/etikettenbindung.h"

namespace etikettenmaler {

namespace eb = etikettenbindung;

// What an object is for the offsets of the blister-card format.
enum class Objektart { Hintergrund, Bild, Barcode, Text };

struct Punkt {
  double x = 0, y = 0;
};

struct Schrift {
  std::string name;
  double groesse = 8.25;  // points
  bool fett = false, kursiv = false, unterstrichen = false;
  std::uint32_t farbe = 0;
};

// Where an object at (links, oben) of the label lands; nothing: it is left out (pruefen: whether
// the object is checked against the label's edges at all).
using Platzierung = std::function<std::optional<Punkt>(double links, double oben, int rahmen, Objektart art, bool pruefen)>;

class Flaeche {
 public:
  virtual ~Flaeche();
  virtual void Text(const Punkt& p, const std::string& text, const Schrift& schrift) = 0;
  // A picture at its natural size (its pixels at the screen's size) or stretched to breite x hoehe
  // millimetres.
  virtual void Bild(const forms::Picture& bild, const Punkt& p, std::optional<double> breite = {},
                    std::optional<double> hoehe = {}) = 0;
};

// The fonts a run of labels draws its texts in, made once each and kept for the next label (the
// last few of them). The font a surface has selected is always among the last few used, so it
// is never the one that goes.
class Schriftvorrat {
 public:
  Schriftvorrat();
  ~Schriftvorrat();
  Schriftvorrat(const Schriftvorrat&) = delete;
  Schriftvorrat& operator=(const Schriftvorrat&) = delete;
  // The font of the style at a character height in device units.
  HFONT Schrift(const Schrift& s, int hoehe);

 private:
  struct Eintrag;
  std::list<Eintrag> schriften_;
};

// A device context in millimetres: device units per millimetre each way, from an origin. Its
// fonts come from the store given, which may outlive the surface (none: a store of its own).
// Selecting a font costs more than drawing a short text: the surface keeps the last text's font,
// colour and background mode set until the next text needs others, and gives the device context
// back what it had when the surface goes.
class DC_Flaeche : public Flaeche {
 public:
  DC_Flaeche(HDC dc, double je_mm_x, double je_mm_y, int bildschirm_dpi, int x0 = 0, int y0 = 0,
             Schriftvorrat* schriften = nullptr)
      : dc_(dc), sx_(je_mm_x), sy_(je_mm_y), dpi_(bildschirm_dpi), x0_(x0), y0_(y0),
        schriften_(schriften ? schriften : &eigene_) {}
  ~DC_Flaeche() override;
  DC_Flaeche(const DC_Flaeche&) = delete;
  DC_Flaeche& operator=(const DC_Flaeche&) = delete;
  void Text(const Punkt& p, const std::string& text, const Schrift& schrift) override;
  void Bild(const forms::Picture& bild, const Punkt& p, std::optional<double> breite,
            std::optional<double> hoehe) override;

 private:
  HDC dc_;
  double sx_, sy_;
  int dpi_;
  int x0_, y0_;
  Schriftvorrat eigene_;
  Schriftvorrat* schriften_;
  // What the texts set, and what the device context had before the first of them.
  HFONT schrift_ = nullptr;
  HGDIOBJ alte_schrift_ = nullptr;
  std::optional<COLORREF> farbe_;
  COLORREF alte_farbe_ = 0;
  int alter_modus_ = 0;
  // The pictures are copied through one memory device context, made with the first of them.
  gdi::DC quelle_;
};

// A barcode object as its box shows it: the box's pixels, white, the bars from the top left
// corner and the code below them. Width and height are the box's in screen pixels.
forms::Picture Barcodebild(const eb::Objekt& o, int breite_px, int hoehe_px);
// The box's size in screen pixels for an object's size in millimetres.
int Bildpunkte(double mm);

// The pictures a run of labels needs again and again: files and picture fields decoded once,
// barcodes drawn once per code and size. Holds the last few of each.
class Bilder {
 public:
  forms::Picture Datei(const std::string& pfad);
  forms::Picture Bytes(const std::string& bytes);
  forms::Picture Barcode(const eb::Objekt& o);
  forms::Picture von(const eb::Objekt& bild);  // a picture object's file or bytes

 private:
  template <class Schluessel>
  using Liste = std::list<std::pair<Schluessel, forms::Picture>>;
  Liste<std::string> dateien_, bytes_;
  Liste<std::string> barcodes_;
};

// Draws the label: background, pictures (stretched to their frames), data barcodes, fixed
// barcodes, data fields, fixed texts, combination fields; empty texts are left out.
void Zeichnen(Flaeche& f, const eb::Etikett& e, const forms::Picture& hintergrund, const Platzierung& platz, Bilder& bilder);

}  // namespace etikettenmaler
