#include "render/etikettenvorschau.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/menueleiste.h"
#include "foundation/Dialog.h"
#include "foundation/debug1.h"
#include "foundation/helfer.h"
#include "layoutfile/layout_format.h"
#include "render/cBarCode.h"
#include "render/datenbindung.h"

namespace ld = layoutdatei;
namespace db_ = datenbindung;
namespace el = etikettenlayout;
namespace eb = etikettenbindung;
using ld::Art;
namespace eig = ld::eig;
namespace vf = vorschau_felder;
using vf::Element;

namespace {

constexpr const char* kSchrift_vorgabe = "MS Sans Serif";

std::string Zahltext(double v) { return vb::CStr(v); }

// A count that keeps its fraction, taken to the nearest whole number as a loop bound.
int Zaehlgrenze(double anzahl) {
  const double n = vb::RoundHalfEven(anzahl);
  return n > 0 && n <= 32767 ? static_cast<int>(n) : 0;
}

// The control array of a kind when its element needs the sort Reihe, else none (the kind table
// decides the sort: whoever asks has looked at the kind's element first).
template <class Reihe>
Reihe* Reihe_von(Etikettenvorschau& v, Art art) {
  return v.Arten.mit(art, [](auto& a) -> Reihe* {
    if constexpr (std::is_same_v<decltype(a.reihe), Reihe>) return &a.reihe;
    else return nullptr;
  });
}

// A data barcode kind's bound text boxes; none for the other kinds.
forms::ControlArray<forms::BoundTextBox>* Daten_von(Etikettenvorschau& v, Art art) {
  return v.Arten.mit(art, [](auto& a) -> forms::ControlArray<forms::BoundTextBox>* {
    if constexpr (std::is_same_v<decltype(a.daten), forms::ControlArray<forms::BoundTextBox>>) return &a.daten;
    else return nullptr;
  });
}

}  // namespace

Etikettenvorschau::Etikettenvorschau(forms::Form* fenster, forms::Container* werkzeugleiste)
    : picSource(fenster),
      Hintergrundbild_Grafik(fenster, &picSource),
      Arten(vf::Ort{fenster, &picSource}),
      Combo_Schriftart(fenster),
      check_max_med_anzahl(fenster),
      cmdInfo(fenster, werkzeugleiste),
      cmd_layout_oeffnen(fenster, werkzeugleiste),
      fenster_(fenster) {
  picSource.Move(120, 2280, 11571, 4125);
  picSource.BackColor(0x00FFFFFF);
  picSource.BorderStyle(0);
  picSource.ScaleMode(forms::vbMillimeters);
  // A record change changes many elements at once: the box draws them all into one image and
  // shows it in one repaint, rather than each element's window painting itself.
  picSource.OneSurface(true);
  Hintergrundbild_Grafik.BorderStyle(0);
  Hintergrundbild_Grafik.Visible(false);

  // Every kind's template, hidden, at the size the layout table gives the kind. The data fields'
  // and fixed texts' templates show their array's name.
  for (Art a : el::Alle_Arten) {
    const el::Artbeschreibung& art = el::Beschreibung(a);
    const Element k = vf::Element_von(a);
    auto text_vorlage = [&](forms::Label& l) {
      l.Move(0, 0, art.vorlage_breite, art.vorlage_hoehe);
      l.Caption(k == Element::Kombitext ? std::string() : std::string(art.name));
      l.BackStyle(0);
      l.BorderStyle(0);
      l.ForeColor(0);
      l.Visible(false);
    };
    switch (k) {
      case Element::gebundener_Text: text_vorlage((*Reihe_von<vf::Gebundene_Texte>(*this, a))[0]); break;
      case Element::fester_Text:
      case Element::Kombitext: text_vorlage((*Reihe_von<vf::Texte>(*this, a))[0]); break;
      case Element::Datenbarcode:
      case Element::fester_Barcode: {
        forms::PictureBox& b = (*Reihe_von<vf::Boxen>(*this, a))[0];
        b.Move(0, 0, art.vorlage_breite, art.vorlage_hoehe);
        b.BackColor(0x00FFFFFF);
        b.ForeColor(0);
        b.BorderStyle(0);
        b.AutoRedraw(true);
        b.ScaleMode(forms::vbPixels);
        b.Visible(false);
        if (auto* daten = Daten_von(*this, a)) (*daten)[0].Visible(false);
        break;
      }
      case Element::Bild: {
        forms::Image& b = (*Reihe_von<vf::Bilder>(*this, a))[0];
        b.Move(0, 0, art.vorlage_breite, art.vorlage_hoehe);
        b.Stretch(true);
        b.Visible(false);
        break;
      }
      case Element::keines:
        Arten.mit(a, [](auto& r) { r.reihe[0].Visible(false); });
        break;
    }
  }
  Combo_Schriftart.Visible(false);
  check_max_med_anzahl.Visible(false);
  check_max_med_anzahl.Text("2");
  menueleiste::platzieren(cmd_layout_oeffnen, menueleiste::Werkzeug::cmd_layout_oeffnen);
  menueleiste::platzieren(cmdInfo, menueleiste::Werkzeug::cmdInfo);
  cmd_layout_oeffnen.on.MouseDown = [this](int b, int s, double, double) { cmd_layout_oeffnen_MouseDown(b, s); };
}

Etikettenvorschau::~Etikettenvorschau() = default;

int Etikettenvorschau::Anzahl_BarCodes() const { return Zaehlgrenze(anzahl_BarCodes); }

int Etikettenvorschau::Grenze(Art art) const {
  return Arten.mit(art, [](const auto& r) -> int {
    if constexpr (std::is_same_v<decltype(r.anzahl), double>) return Zaehlgrenze(r.anzahl);
    else return r.anzahl;
  });
}

std::string Etikettenvorschau::Spaltenwert(const std::string& spalte) const {
  db::Value v;
  if (!an_.adoPrimaryRS || !an_.adoPrimaryRS->IsOpen() || !an_.adoPrimaryRS->Get(spalte, v).ok()) return {};
  return v.ToText();
}

std::optional<std::string> Etikettenvorschau::Spaltenbytes(const std::string& spalte) const {
  db::Value v;
  if (!an_.adoPrimaryRS || !an_.adoPrimaryRS->IsOpen() || !an_.adoPrimaryRS->Get(spalte, v).ok() ||
      v.kind() != db::Value::Kind::Binary)
    return std::nullopt;
  return v.bytes();
}

eb::Optionen Etikettenvorschau::Bindungsoptionen() const {
  eb::Optionen o;
  o.Dosierung_umstellen = !an_.Layouts_nicht_konvertieren || *an_.Layouts_nicht_konvertieren == 0;
  o.programmordner = forms::App().Path();
  return o;
}

void Etikettenvorschau::Anlegen_erneuern() {
  angelegt_ = eb::Anlegen(layout_, datum_, Bindungsoptionen());
  // A changed combination field's text is its template from now on: bound anew for each record.
  for (eb::Objekt& o : angelegt_.objekte)
    if (auto it = voruebergehend_.find({o.art, o.index}); it != voruebergehend_.end())
      (vf::Element_von(o.art) == Element::Kombitext ? o.quelle : o.text) = it->second;
}

void Etikettenvorschau::Text_voruebergehend(Art art, int index, const std::string& text) {
  const Element k = vf::Element_von(art);
  forms::Label* f = k == Element::fester_Text || k == Element::Kombitext
                        ? Reihe_von<vf::Texte>(*this, art)->at(index)
                        : nullptr;
  if (!f || index < 1 || !angelegt_.objekt(art, index)) return;
  voruebergehend_[{art, index}] = text;
  Anlegen_erneuern();
  f->Caption(text);
  if (k == Element::Kombitext) f->ToolTipText(text);
}

void Etikettenvorschau::Layoutmodell_setzen(el::Layout l) {
  layout_ = std::move(l);
  voruebergehend_.clear();
  datum_.gewaehlt.reset();
  Anlegen_erneuern();
}

void Etikettenvorschau::Datum_setzen(const eb::Datumskontext& d) {
  datum_ = d;
  Anlegen_erneuern();
}

eb::Etikett Etikettenvorschau::Gebunden() const {
  eb::Etikett e = angelegt_;
  eb::Fuellen(e, {[this](const std::string& s) { return Spaltenwert(s); },
                  [this](const std::string& s) { return Spaltenbytes(s); }});
  return e;
}

const eb::Etikett& Etikettenvorschau::Etikett() {
  etikett_ = Gebunden();
  return etikett_;
}

void Etikettenvorschau::Fortschritt(int zuwachs) {
  auto& d = forms::Instance<Dialog>();
  if (!d.Loaded()) return;  // closed by a click; loading goes on without it
  d.Fortschritt.Value(d.Fortschritt.Value() + zuwachs);  // refused above the maximum
}


// ---------------------------------------------------------------------------------------------
// Loading

void Etikettenvorschau::Vorschau_leeren() {
  // In the order of the kinds. The texts go whatever their count; the barcodes and pictures are
  // the elements that exist: a count may skip indexes whose keys the file lacked.
  for (Art art : el::Alle_Arten) {
    switch (vf::Element_von(art)) {
      case Element::gebundener_Text: {
        auto& r = *Reihe_von<vf::Gebundene_Texte>(*this, art);
        for (int i : r.indexes()) {
          r[i].DataSource(nullptr);
          if (i > 0) r.Unload(i);
          forms::DoEvents();
        }
        break;
      }
      case Element::fester_Text:
      case Element::Kombitext: {
        auto& r = *Reihe_von<vf::Texte>(*this, art);
        for (int i : r.indexes())
          if (i > 0) r.Unload(i), forms::DoEvents();
        break;
      }
      case Element::Bild: {
        auto& r = *Reihe_von<vf::Bilder>(*this, art);
        for (int i : r.indexes())
          if (i > 0 && i <= Grenze(art)) r.Unload(i), forms::DoEvents();
        break;
      }
      case Element::Datenbarcode:
      case Element::fester_Barcode: {
        auto& r = *Reihe_von<vf::Boxen>(*this, art);
        for (int i : r.indexes()) {
          if (i == 0 || i > Grenze(art)) continue;
          r.Unload(i);
          if (auto* daten = Daten_von(*this, art)) daten->Unload(i);
          forms::DoEvents();
        }
        break;
      }
      case Element::keines:
        break;
    }
  }
  Arten.fuer_alle([](Art, auto& r) { r.strichwerte.clear(); });
  barcode_gezeigt_.clear();
}

void Etikettenvorschau::Layout_einlesen() {
  // The load lets window messages run; a second load arriving then (a click, the timer) is refused
  // rather than interleaved with this one.
  if (laedt_) return;
  laedt_ = true;
  struct Ende {
    bool& f;
    ~Ende() { f = false; }
  } ende{laedt_};

  const std::string pfad = an_.layout_Dateipfad ? *an_.layout_Dateipfad : std::string();
  const std::string name = an_.layout_nr ? *an_.layout_nr : std::string();

  // 1, 2: progress box and background.
  auto& d = forms::Loaded<Dialog>();
  d.Show(forms::vbModeless);
  hintergrund_ = {};
  Hintergrundbild_Grafik.Picture(forms::Picture{});
  Hintergrundbild_Grafik.Move(0, 0, 0, 0);
  Hintergrundbild_Grafik.AutoSize(true);
  Hintergrundbild_Grafik.Visible(false);
  // The layout's name comes from its file: a name that would lead out of the picture store gets
  // no background.
  if (db_::Pfadwert_zulaessig(name)) {
    const std::string bild = ld::Bildablage(forms::App().Path()) + "\\" + ld::Hintergrundbild_Dateiname(name);
    if (auto p = forms::LoadPicture(bild); p && *p) {
      hintergrund_ = *p;
      Hintergrundbild_Grafik.Picture(*p);
      Hintergrundbild_Grafik.Move(0, 0);
      Hintergrundbild_Grafik.Visible(true);
      Hintergrundbild_Grafik.ZOrder(1);
    }
  }
  // 3 to 6.
  picSource.Move(120, 2280);
  Vorschau_leeren();
  Arten.fuer_alle([&](Art art, auto& r) {
    r.reihe[0].Visible(false);
    if (auto* daten = Daten_von(*this, art)) (*daten)[0].Visible(false);
  });
  Arten.fuer_alle([](Art, auto& r) { r.anzahl = 0; });

  {
    // 7 to 17: the layout as the file holds it (config.ini when the path is empty), read in one go.
    layout_ = ld::Layout_laden(pfad, name);
    voruebergehend_.clear();
    datum_.gewaehlt.reset();
    Anlegen_erneuern();
    const el::Layout& l = layout_;
    einzug_oben = l.einzug_oben;
    einzug_links = l.einzug_links;
    Combo_Schriftart.Text(l.schriftart.empty() ? kSchrift_vorgabe : l.schriftart);
    // The kinds the preview makes no elements of count none.
    Arten.fuer_alle([&](Art art, auto& r) {
      const int n = vf::Element_von(art) == Element::keines ? 0 : l.Elemente(art);
      if constexpr (std::is_same_v<decltype(r.anzahl), double>) {
        const double gespeichert = l.anzahl[el::Artnummer(art)];
        r.anzahl = el::Schleifengrenze(gespeichert) == n ? gespeichert : n;
      } else {
        r.anzahl = static_cast<std::int16_t>(n);
      }
    });
    Etikettenformat = l.format;
    const bool pellano = ld::ist_A4_Format(Etikettenformat);
    const layoutdatei::Bogenmass vorher = Bogen();
    const layoutdatei::Bogenmass bogen = layoutdatei::Bogenmass_aus(l, &vorher);
    Faktor_oben_spezial = static_cast<std::int16_t>(bogen.Faktor_oben_spezial);
    check_max_med_anzahl.Text(l.max_medikationen);

    // 9: progress.
    long hoechst = 1;
    Arten.fuer_alle([&](Art art, auto& r) { hoechst += static_cast<long>(r.fortschritt) * Grenze(art); });
    if (d.Loaded()) {
      d.Fortschritt.Max(static_cast<int>(std::min(hoechst, 32767L)));
      d.Fortschritt.Value(0);
      d.Label1.Caption("Lade Layout " + name);
      d.Label2.Caption("Bitte warten.");
      d.Show(forms::vbModeless);
    }

    // 10: the objects.
    Objekte_lesen(l, pellano);

    // 11: format and sheet; a format the program does not know keeps the size the last layout gave.
    Etikettenformat = bogen.Etikettenformat;
    Ausrichtung = bogen.quer ? "quer" : "";
    Varohoehe = bogen.Varohoehe;
    Varobreite = bogen.Varobreite;
    benutzerdef_anzahl_zeilen = bogen.benutzerdef_anzahl_zeilen;
    benutzerdef_anzahl_spalten = bogen.benutzerdef_anzahl_spalten;

    // 12, 13: the preview's size.
    forms::DoEvents();
    if (auto h = vb::CDbl(Varohoehe); h && *h > 0 && *h < 100000) picSource.Height(*h * 55);
    if (auto b = vb::CDbl(Varobreite); b && *b >= 0 && *b < 100000) picSource.Width(*b * 57);

    // 14 to 16.
    int n = 0;
    for (const eb::Objekt& o : angelegt_.objekte) {
      if (vf::Element_von(o.art) != Element::gebundener_Text) continue;
      auto& f = (*Reihe_von<vf::Gebundene_Texte>(*this, o.art))[o.index];
      if (an_.adoPrimaryRS && o.gebunden && f.DataField(o.quelle)) f.DataSource(an_.adoPrimaryRS);
      Fortschritt(++n);
    }
    Hintergrundbild_Grafik.ZOrder(1);
    std::string info = l.info[0];
    for (int z = 1; z < 5; ++z) info += "\r" + l.info[z];
    cmdInfo.ToolTipText(info);
  }
  // 18 to 20.
  Fensterhoehe_anpassen();
  if (Datumsdurchgang) Datumsdurchgang();
  else Kombifelder_zeigen();
  if (d.Loaded()) d.Unload();
}

void Etikettenvorschau::Objekte_lesen(const el::Layout& l, bool pellano) {
  const eb::Etikett& e = Etikett();
  auto geometrie = [&](forms::Control& c, const el::Objekt* o) {
    if (!o) return;
    if (o->oben) c.Top(*o->oben);
    if (o->links) c.Left(*o->links);
    if (o->breite) c.Width(*o->breite);
    if (o->hoehe) c.Height(*o->hoehe);
  };
  auto schrift = [&](forms::Label& c, const eb::Objekt& o, const el::Objekt* m) {
    if (m && m->schriftgroesse) c.FontSize(o.schriftgroesse);
    if (m && m->farbe) c.ForeColor(o.farbe);
    c.FontBold(o.fett);
    c.FontItalic(o.kursiv);
    c.FontUnderline(o.unterstrichen);
  };
  auto textrahmen = [&](forms::Label& c, const eb::Objekt& o) {
    if (pellano) c.BorderStyle(o.rahmen);
  };
  auto zorder = [&](forms::Control& c, const eb::Objekt& o) {
    if (o.z && (*o.z == 0 || *o.z == 1)) c.ZOrder(*o.z);
  };
  // One routine per element kind.
  auto barcode = [&](Art art, const eb::Objekt& o, const el::Objekt* m) {
    const int i = o.index;
    auto& r = *Reihe_von<vf::Boxen>(*this, art);
    auto* daten = Daten_von(*this, art);
    r.Load(i);
    if (daten) daten->Load(i);
    auto& b = r[i];
    geometrie(b, m);
    if (m && m->farbe) b.ForeColor(o.farbe);
    b.ToolTipText(o.quelle);
    if (daten && an_.adoPrimaryRS && (*daten)[i].DataField(o.quelle)) (*daten)[i].DataSource(an_.adoPrimaryRS);
    Arten.mit(art, [&](auto& a) { a.strichwerte[i] = {o.strichhoehe, o.strichbreite}; });
    b.Visible(true);
    if (pellano) b.BorderStyle(o.rahmen);
    Barcode_zeigen(b, o);
    Fortschritt(i);
    forms::DoEvents();
  };
  auto gebundener_text = [&](Art art, const eb::Objekt& o, const el::Objekt* m) {
    auto& r = *Reihe_von<vf::Gebundene_Texte>(*this, art);
    r.Load(o.index);
    auto& t = r[o.index];
    t.FontName(e.schriftart);
    if (o.gebunden) {
      t.DataSource(nullptr);
      t.ToolTipText(o.quelle);
      if (an_.adoPrimaryRS && t.DataField(o.quelle)) t.DataSource(an_.adoPrimaryRS);
    }
    geometrie(t, m);
    schrift(t, o, m);
    t.Visible(true);
    t.ZOrder(1);
    textrahmen(t, o);
    Fortschritt(o.index);
  };
  auto fester_text = [&](Art art, const eb::Objekt& o, const el::Objekt* m) {
    auto& r = *Reihe_von<vf::Texte>(*this, art);
    r.Load(o.index);
    auto& t = r[o.index];
    t.FontName(e.schriftart);
    t.Caption(o.text);
    geometrie(t, m);
    schrift(t, o, m);
    t.Visible(true);
    textrahmen(t, o);
    Fortschritt(o.index);
    forms::DoEvents();
  };
  auto kombitext = [&](Art art, const eb::Objekt& o, const el::Objekt* m) {
    auto& r = *Reihe_von<vf::Texte>(*this, art);
    r.Load(o.index);
    auto& t = r[o.index];
    t.FontName(e.schriftart);
    t.Caption(o.text);
    if (!o.quelle.empty()) t.ToolTipText(o.quelle);
    geometrie(t, m);
    schrift(t, o, m);
    t.Visible(true);
    zorder(t, o);
    textrahmen(t, o);
    Fortschritt(o.index);
  };
  auto bild = [&](Art art, const eb::Objekt& o, const el::Objekt* m) {
    auto& r = *Reihe_von<vf::Bilder>(*this, art);
    r.Load(o.index);
    auto& b = r[o.index];
    zorder(b, o);
    geometrie(b, m);
    b.ToolTipText(o.quelle);
    if (an_.debug_test && *an_.debug_test > 0) {
      auto& t = forms::Loaded<debug1>().Text1;
      t.Text(t.Text() + "\r\nlade Img_eigene_Datenpfad_teilfeld_show(i).Height: " + Zahltext(b.Height()) +
             " Img_eigene_Datenpfad_teilfeld_show(i).top: " + Zahltext(b.Top()) +
             " Img_eigene_Datenpfad_teilfeld_show(i).width: " + Zahltext(b.Width()) +
             " Img_eigene_Datenpfad_teilfeld_show(i).left: " + Zahltext(b.Left()));
    }
    Bild_zeigen(b, o);
    Fortschritt(o.index);
    forms::DoEvents();
  };

  // Kind by kind in the binding's order (data barcodes, fixed-text barcodes, data fields, fixed
  // texts, combination fields, data-path pictures): the elements' stacking follows from it.
  static const std::vector<Art> folge = el::Arten_nach(&el::Artbeschreibung::ladefolge);
  for (Art art : folge) {
    const Element k = vf::Element_von(art);
    for (const eb::Objekt& o : e.objekte) {
      if (o.art != art) continue;
      const el::Objekt* m = l.objekt(art, o.index);
      switch (k) {
        case Element::Datenbarcode:
        case Element::fester_Barcode: barcode(art, o, m); break;
        case Element::gebundener_Text: gebundener_text(art, o, m); break;
        case Element::fester_Text: fester_text(art, o, m); break;
        case Element::Kombitext: kombitext(art, o, m); break;
        case Element::Bild: bild(art, o, m); break;
        case Element::keines: break;
      }
    }
    // A kind's pictures go behind everything, the first one lowest.
    if (k == Element::Bild)
      for (int i = Grenze(art); i >= 1; --i)
        if (auto* b = Reihe_von<vf::Bilder>(*this, art)->at(i)) b->ZOrder(1);
  }
}

layoutdatei::Bogenmass Etikettenvorschau::Bogen() const {
  return {Etikettenformat,           Varohoehe,
          Varobreite,                benutzerdef_anzahl_zeilen,
          benutzerdef_anzahl_spalten, static_cast<double>(Faktor_oben_spezial),
          Ausrichtung == "quer"};
}

Etikettenvorschau::Rand Etikettenvorschau::Vorschaurand() const {
  return {picSource.ScaleLeft() + picSource.ScaleWidth(), picSource.ScaleTop() + picSource.ScaleHeight()};
}

void Etikettenvorschau::Fensterhoehe_anpassen() {
  const double h = picSource.Height();
  const double grenze = forms::Screen().Height() - 200;
  fenster_->Height(h + 2640 > grenze ? grenze : h + 2640 + 400);
  if (an_.Statusleiste) an_.Statusleiste->Top(fenster_->Height() - an_.Statusleiste->Height());
}

void Etikettenvorschau::cmd_layout_oeffnen_MouseDown(int Button, int Shift) {
  (void)Shift;
  if (Button != forms::vbRightButton || !an_.layout_Dateipfad || an_.layout_Dateipfad->empty()) return;
  if (forms::MsgBox("Soll das aktuelle Layout neu geladen werden?\r\rDateiname:" + *an_.layout_Dateipfad,
                    forms::vbYesNo, "") == forms::vbYes)
    Layout_einlesen();
}

// ---------------------------------------------------------------------------------------------
// Rendering

void Etikettenvorschau::Datenbindung_erneuern() {
  for (Art art : el::Alle_Arten)
    if (vf::Element_von(art) == Element::Bild) {
      auto& r = *Reihe_von<vf::Bilder>(*this, art);
      for (int i : r.indexes()) r[i].Picture(forms::Picture{});
    }
  if (an_.Anbindung && *an_.Anbindung == "XML" && an_.Option_Bilder_quelle && *an_.Option_Bilder_quelle == 1) return;
  // Each element is bound by the column its object names; a column the record set lacks shows
  // nothing. An element that already follows that column of the record set shows the current row
  // as it is: binding it again would only draw it twice.
  auto folgt = [&](const auto& f, const std::string& spalte) {
    return an_.adoPrimaryRS && f.DataSource() == an_.adoPrimaryRS && f.DataField() == spalte &&
           an_.adoPrimaryRS->IsOpen() && an_.adoPrimaryRS->FieldIndex(spalte) >= 0;
  };
  for (const eb::Objekt& o : angelegt_.objekte) {
    const Element k = vf::Element_von(o.art);
    if (k == Element::Datenbarcode) {
      auto* f = Daten_von(*this, o.art)->at(o.index);
      if (!f) continue;
      if (!o.quelle.empty() && folgt(*f, o.quelle)) continue;
      f->DataSource(nullptr);
      if (o.quelle.empty()) continue;
      if (!an_.adoPrimaryRS || !f->DataField(o.quelle) || !f->DataSource(an_.adoPrimaryRS)) f->Text("");
    } else if (k == Element::gebundener_Text) {
      auto* f = Reihe_von<vf::Gebundene_Texte>(*this, o.art)->at(o.index);
      if (!f) continue;
      if (o.gebunden && folgt(*f, o.quelle)) continue;
      f->DataSource(nullptr);
      if (!o.gebunden) continue;
      if (!an_.adoPrimaryRS || !f->DataField(o.quelle) || !f->DataSource(an_.adoPrimaryRS)) f->Caption("");
    }
  }
}

void Etikettenvorschau::Datenbindung_loesen() {
  static const std::vector<Art> folge = el::Arten_nach(&el::Artbeschreibung::ladefolge);
  for (Art art : folge) {
    if (vf::Element_von(art) == Element::Datenbarcode)
      for (auto& d = *Daten_von(*this, art); int i : d.indexes()) d[i].DataSource(nullptr);
    else if (vf::Element_von(art) == Element::gebundener_Text)
      for (auto& r = *Reihe_von<vf::Gebundene_Texte>(*this, art); int i : r.indexes()) r[i].DataSource(nullptr);
  }
}

void Etikettenvorschau::grid_RowColChange() {
  Datenbindung_erneuern();
  if (an_.grid && an_.adoPrimaryRS)
    an_.grid->ToolTipText("Datensatz " + vb::CStr(static_cast<std::int32_t>(an_.adoPrimaryRS->AbsolutePosition() - 1)) +
                          " von " + vb::CStr(static_cast<std::int32_t>(an_.adoPrimaryRS->RecordCount())));
  // A label of its own: a picture field lets messages run, and a row change arriving then binds the
  // label anew while this one goes on with its next object.
  // The binding lists the objects kind by kind in the order of the load: the data barcodes change
  // first, the pictures, which may let messages run, last.
  const eb::Etikett e = Gebunden();
  for (const eb::Objekt& o : e.objekte) {
    switch (vf::Element_von(o.art)) {
      case Element::Datenbarcode:
        if (auto* b = Reihe_von<vf::Boxen>(*this, o.art)->at(o.index)) Barcode_zeigen(*b, o);
        break;
      case Element::Kombitext: Kombifeld_zeigen(o); break;
      case Element::Bild:
        if (auto* b = Reihe_von<vf::Bilder>(*this, o.art)->at(o.index)) Bild_zeigen(*b, o);
        break;
      default: break;
    }
  }
  if (Benutzerlayout_laden) Benutzerlayout_laden();
  if (Medikation_pruefen) Medikation_pruefen();
}

void Etikettenvorschau::Barcode_zeigen(forms::PictureBox& box, const eb::Objekt& o) {
  // A box that shows this very picture already (the same code at the same size: the picture store
  // hands out the one it keeps) is left alone. The box lies on the preview's one surface: the
  // preview shows the new bars with everything else the record changed, in its next repaint.
  forms::Picture bild = bilder_.Barcode(o);
  forms::Picture& gezeigt = barcode_gezeigt_[&box];
  if (bild && bild == gezeigt) return;
  // The box's own image gets the bars only when something reads it; the surface draws them
  // straight meanwhile.
  box.ShowPicture(bild);
  gezeigt = std::move(bild);
}

void Etikettenvorschau::Kombifelder_zeigen() { Kombifelder_zeigen(Etikett()); }

void Etikettenvorschau::Kombifelder_zeigen(const eb::Etikett& e) {
  for (const eb::Objekt& o : e.objekte)
    if (vf::Element_von(o.art) == Element::Kombitext) Kombifeld_zeigen(o);
}

void Etikettenvorschau::Kombifeld_zeigen(const eb::Objekt& o) {
  forms::Label* f = Reihe_von<vf::Texte>(*this, o.art)->at(o.index);
  if (!f) return;
  if (f->ToolTipText() != o.quelle) f->ToolTipText(o.quelle);
  if (o.text != f->Caption()) f->Caption(o.text);
}

void Etikettenvorschau::Bild_zeigen(forms::Image& b, const eb::Objekt& o) {
  if (!b.Visible()) b.Visible(true);
  b.Picture(bilder_.von(o));
  if (o.blob) forms::DoEvents();
}
