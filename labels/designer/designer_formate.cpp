// Label formats: the canvas's size and background per format, the custom format's grey box, and
// the frame switch of the A4 card format.
#include <optional>

#include "designer/designer.h"
#include "designer/designer_layout_groesse.h"
#include "base/vb_convert.h"
#include "layoutfile/layout_format.h"

namespace {

// The canvas of each fixed format (millimetres) and the holder of its background, in the order of
// the format list; the custom formats (no size here) size the canvas from the custom values.
struct Leinwand {
  double breite, hoehe;
  forms::PictureBox designer::*hintergrund;
};
constexpr std::optional<Leinwand> Leinwaende[layoutdatei::Etikettenformate.size()] = {
    Leinwand{210, 75, &designer::BG75},         Leinwand{210, 130, &designer::BG150},
    Leinwand{300, 110, &designer::BG_10_5x14_8}, Leinwand{95, 130, &designer::BG_ELTRON},
    std::nullopt,                               std::nullopt,
    Leinwand{150, 210, &designer::BG_Pellano},
};
static_assert(layoutdatei::Etikettenformate[4] == layoutdatei::Format_Benutzerdefiniert);
static_assert(layoutdatei::Etikettenformate[6] == layoutdatei::Format_A4_Liste);

}  // namespace

void designer::Combo_varo_hoehe_Click() {
  Picture_benutzerdef.Visible(false);
  const std::string text = Combo_varo_hoehe.Text();
  for (std::size_t i = 0; i < layoutdatei::Etikettenformate.size(); ++i) {
    if (text != layoutdatei::Etikettenformate[i] || !Leinwaende[i]) continue;
    // Sizes in the window's scale (millimetres): the canvas's own scale does not matter.
    picSource.Width(Leinwaende[i]->breite);
    picSource.Height(Leinwaende[i]->hoehe);
    picSource.Picture((this->*(Leinwaende[i]->hintergrund)).Picture());
  }
  cmd_Benutzerdef_Varo_Format_Einstellungen.Enabled(false);
  if (text == layoutdatei::Etikettenformate[4]) Benutzerdef_Hintergrund();
  if (text == layoutdatei::Format_A4_Liste) cmd_Benutzerdef_Varo_Format_Einstellungen.Enabled(true);
  if (text == layoutdatei::Etikettenformate[5]) Benutzerdef_Hintergrund();
}

void designer::Benutzerdef_Hintergrund() {
  cmd_Benutzerdef_Varo_Format_Einstellungen.Enabled(true);
  picSource.Picture(forms::Picture());
  Picture_benutzerdef.Move(0, 0);
  Picture_benutzerdef.ZOrder(1);
  const int vorher = picSource.ScaleMode();
  Picture_benutzerdef.ScaleMode(forms::vbMillimeters);
  picSource.ScaleMode(forms::vbMillimeters);
  if (benutzerdef_X.empty()) benutzerdef_X.assign(1, '1');
  if (benutzerdef_Y.empty()) benutzerdef_Y.assign(1, '1');
  // Sizes are written the way the user's locale writes numbers. A value that is no number cannot
  // size the box: the canvas then stays as it is.
  double x = 0, y = 0;
  if (!layoutdatei::Ortszahl_lesen(benutzerdef_X, x) || !layoutdatei::Ortszahl_lesen(benutzerdef_Y, y) ||
      !Picture_benutzerdef.Width(x) || !Picture_benutzerdef.Height(y)) {
    picSource.ScaleMode(vorher);
    return;
  }
  // Sizes compared in the window's scale, where the canvas's size is given.
  const double box_w = Picture_benutzerdef.Width(), box_h = Picture_benutzerdef.Height();
  if (picSource.Height() < box_h) picSource.Height(box_h);
  if (picSource.Width() < box_w) picSource.Width(box_w);
  picSource.ScaleMode(vorher);

  // The grey box into the persistent image, which then becomes the canvas's background.
  const bool bleibend = picSource.AutoRedraw();
  picSource.AutoRedraw(true);
  picSource.Cls();
  const int skala = picSource.ScaleMode();
  picSource.ScaleMode(forms::vbMillimeters);
  picSource.Line(0, 0, x, y, Picture_benutzerdef.BackColor(), forms::LineKind::FilledBox);
  picSource.ScaleMode(skala);
  picSource.Picture(picSource.Image());
  picSource.AutoRedraw(bleibend);
}

void designer::cmd_Benutzerdef_Varo_Format_Einstellungen_Click() {
  auto& dialog = forms::Loaded<designer_layout_groeße>();
  // A value's number text: its leading number, written with a point and without blanks.
  auto zahltext = [](const std::string& wert) {
    std::string t = vb::Str(vb::Val(wert));
    return t.substr(t.find_first_not_of(' '));
  };
  dialog.breite.Text(zahltext(benutzerdef_X));
  dialog.hoehe.Text(zahltext(benutzerdef_Y));
  dialog.anzahl_zeilen.Text(zahltext(benutzerdef_anzahl_zeilen));
  dialog.anzahl_spalte.Text(zahltext(benutzerdef_anzahl_spalten));
  dialog.check_max_med_anzahl.Text(vb::Str(max_anzahl_medikationen_auf_etikett));
  dialog.Combo_Format.Visible(true);
  dialog.Picture_format_einstellung.Visible(true);
  if (Combo_varo_hoehe.Text() == layoutdatei::Format_A4_Liste) {
    dialog.spezial_oben_Faktor.Text(spezial_oben_Faktor);
    dialog.Combo_Format.Visible(false);
    dialog.Picture_format_einstellung.Visible(false);
    dialog.anzahl_zeilen.Enabled(false);
    dialog.anzahl_spalte.Enabled(false);
  }
  dialog.breite.SelStart(0);
  dialog.breite.SelLength(static_cast<int>(dialog.breite.Text().size()));
  dialog.Show(forms::vbModal);
  Combo_varo_hoehe_Click();
}

std::optional<designer::Art> designer::Art_unter_Maus() const {
  return etikettenlayout::Art_nach_Statustext(Lbl_akt_obj.Caption());
}

bool designer::Rahmen(forms::Control& c, int stil) {
  if (auto* t = dynamic_cast<forms::TextBox*>(&c)) return t->BorderStyle(stil);
  if (auto* p = dynamic_cast<forms::PictureBox*>(&c)) return p->BorderStyle(stil);
  return false;
}

void designer::Pellano_Markieren_check() {
  if (!layoutdatei::ist_A4_Listentext(Combo_varo_hoehe.Text())) return;
  const int k = Objekt_unter_Maus;
  const std::optional<Art> unter_maus = Art_unter_Maus();
  auto umschalten = [this](forms::Control& c) { Rahmen(c, c.props().border_style == 1 ? 0 : 1); };
  for (Art art : Folge(&etikettenlayout::Artbeschreibung::befehlsfolge))
    for (int i = 1; i <= Anzahl(art); ++i) {
      forms::Control* c = Element(art, i);
      if (!c || !Markiert(art, i)) continue;
      if (unter_maus == art && i == k) continue;
      umschalten(*c);
    }
  for (forms::PictureBox* b : Altbilder())
    if (Altbild_markiert(*b)) umschalten(*b);
}
