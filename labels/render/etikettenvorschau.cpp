#include "render/etikettenvorschau.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "forms/globals.h"
#include "forms/vb_convert.h"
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
using ld::Art;
namespace eig = ld::eig;

namespace {

constexpr const char* kSchrift_vorgabe = "MS Sans Serif";

// A count key: its leading number taken to a 16-bit integer; a value that does not fit is a step
// that fails, and the count stays as it was.
void Anzahl_lesen(const std::string& text, std::int16_t& anzahl) {
  if (auto n = vb::CInt(vb::Val(text))) anzahl = *n;
}

std::string Zahltext(double v) { return vb::CStr(v); }

}  // namespace

Etikettenvorschau::Etikettenvorschau(forms::Form* fenster, forms::Container* werkzeugleiste)
    : picSource(fenster),
      Hintergrundbild_Grafik(fenster, &picSource),
      txtFields(fenster, &picSource),
      Lbl_txtfields(fenster, &picSource),
      Kombi_txtFields(fenster, &picSource),
      picBarCode(fenster, &picSource),
      picBarCode_Data(fenster),
      lbl_picBarCode(fenster, &picSource),
      Img_eigene_Datenpfad_teilfeld_show(fenster, &picSource),
      Img_eigene(fenster, &picSource),
      Combo_Schriftart(fenster),
      check_max_med_anzahl(fenster),
      cmdInfo(fenster, werkzeugleiste),
      cmd_layout_oeffnen(fenster, werkzeugleiste),
      fenster_(fenster) {
  picSource.Move(120, 2280, 11571, 4125);
  picSource.BackColor(0x00FFFFFF);
  picSource.BorderStyle(0);
  picSource.ScaleMode(forms::vbMillimeters);
  Hintergrundbild_Grafik.BorderStyle(0);
  Hintergrundbild_Grafik.Visible(false);

  auto text_vorlage = [](forms::Label& l, const char* caption) {
    l.Move(0, 0, 30, 5);
    l.Caption(caption);
    l.BackStyle(0);
    l.BorderStyle(0);
    l.ForeColor(0);
    l.Visible(false);
  };
  text_vorlage(txtFields[0], "txtFields");
  text_vorlage(Lbl_txtfields[0], "Lbl_txtfields");
  text_vorlage(Kombi_txtFields[0], "");
  for (forms::PictureBox* b : {&picBarCode[0], &lbl_picBarCode[0]}) {
    b->Move(0, 0, 60, 15);
    b->BackColor(0x00FFFFFF);
    b->ForeColor(0);
    b->BorderStyle(0);
    b->AutoRedraw(true);
    b->ScaleMode(forms::vbPixels);
    b->Visible(false);
  }
  picBarCode_Data[0].Visible(false);
  Img_eigene_Datenpfad_teilfeld_show[0].Move(0, 0, 20, 20);
  Img_eigene_Datenpfad_teilfeld_show[0].Stretch(true);
  Img_eigene_Datenpfad_teilfeld_show[0].Visible(false);
  Img_eigene[0].Visible(false);
  Combo_Schriftart.Visible(false);
  check_max_med_anzahl.Visible(false);
  check_max_med_anzahl.Text("2");
  menueleiste::platzieren(cmd_layout_oeffnen, menueleiste::Werkzeug::cmd_layout_oeffnen);
  menueleiste::platzieren(cmdInfo, menueleiste::Werkzeug::cmdInfo);
  cmd_layout_oeffnen.on.MouseDown = [this](int b, int s, double, double) { cmd_layout_oeffnen_MouseDown(b, s); };
}

Etikettenvorschau::~Etikettenvorschau() = default;

int Etikettenvorschau::Anzahl_BarCodes() const {
  const double n = vb::RoundHalfEven(anzahl_BarCodes);
  return n > 0 && n <= 32767 ? static_cast<int>(n) : 0;
}

std::string Etikettenvorschau::Spaltenwert(const std::string& spalte) const {
  db::Value v;
  if (!an_.adoPrimaryRS || !an_.adoPrimaryRS->IsOpen() || !an_.adoPrimaryRS->Get(spalte, v).ok()) return {};
  return v.ToText();
}

void Etikettenvorschau::Fortschritt(int zuwachs) {
  auto& d = forms::Instance<Dialog>();
  if (!d.Loaded()) return;  // closed by a click; loading goes on without it
  d.Fortschritt.Value(d.Fortschritt.Value() + zuwachs);  // refused above the maximum
}

void Etikettenvorschau::Rahmen_setzen(forms::Control& c, int rahmen) {
  if (auto* l = dynamic_cast<forms::Label*>(&c)) l->BorderStyle(rahmen);
  else if (auto* p = dynamic_cast<forms::PictureBox*>(&c)) p->BorderStyle(rahmen);
}

// ---------------------------------------------------------------------------------------------
// Loading

void Etikettenvorschau::Vorschau_leeren() {
  for (int i : txtFields.indexes()) {
    txtFields[i].DataSource(nullptr);
    if (i > 0) txtFields.Unload(i);
    forms::DoEvents();
  }
  for (int i : Lbl_txtfields.indexes())
    if (i > 0) Lbl_txtfields.Unload(i), forms::DoEvents();
  for (int i : Kombi_txtFields.indexes())
    if (i > 0) Kombi_txtFields.Unload(i), forms::DoEvents();
  // The elements that exist: a count may skip indexes whose keys the file lacked.
  for (int i : Img_eigene_Datenpfad_teilfeld_show.indexes())
    if (i > 0 && i <= anzahl_Bilder_Datenpfad) Img_eigene_Datenpfad_teilfeld_show.Unload(i), forms::DoEvents();
  for (int i : picBarCode.indexes()) {
    if (i == 0 || i > Anzahl_BarCodes()) continue;
    picBarCode.Unload(i);
    picBarCode_Data.Unload(i);
    forms::DoEvents();
  }
  for (int i : lbl_picBarCode.indexes())
    if (i > 0 && i <= anzahl_BarCodeLabels) lbl_picBarCode.Unload(i), forms::DoEvents();
  BarCode_Werte.clear();
  BarCodeLabel_Werte.clear();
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
  Hintergrundbild_Grafik.Picture(forms::Picture{});
  Hintergrundbild_Grafik.Move(0, 0, 0, 0);
  Hintergrundbild_Grafik.AutoSize(true);
  Hintergrundbild_Grafik.Visible(false);
  // The layout's name comes from its file: a name that would lead out of the picture store gets
  // no background.
  if (db_::Pfadwert_zulaessig(name)) {
    const std::string bild = ld::Bildablage(forms::App().Path()) + "\\" + ld::Hintergrundbild_Dateiname(name);
    if (auto p = forms::LoadPicture(bild); p && *p) {
      Hintergrundbild_Grafik.Picture(*p);
      Hintergrundbild_Grafik.Move(0, 0);
      Hintergrundbild_Grafik.Visible(true);
      Hintergrundbild_Grafik.ZOrder(1);
    }
  }
  // 3 to 6.
  picSource.Move(120, 2280);
  Vorschau_leeren();
  for (forms::Control* c : std::initializer_list<forms::Control*>{&txtFields[0], &Kombi_txtFields[0], &Lbl_txtfields[0],
                                                                  &picBarCode[0], &picBarCode_Data[0], &Img_eigene[0],
                                                                  &Img_eigene_Datenpfad_teilfeld_show[0]})
    c->Visible(false);
  anzahl_Datenfelder = anzahl_Labels = anzahl_Bilder = anzahl_Bilder_Datenpfad = anzahl_Kombifelder = 0;
  anzahl_BarCodes = 0;

  {
    // 7 to 17: the layout as the file holds it (config.ini when the path is empty), read in one go.
    layout_ = ld::Layout_laden(pfad, name);
    const el::Layout& l = layout_;
    einzug_oben = l.einzug_oben;
    einzug_links = l.einzug_links;
    anzahl_Datenfelder = static_cast<std::int16_t>(l.Elemente(Art::txtFields));
    Combo_Schriftart.Text(l.schriftart.empty() ? kSchrift_vorgabe : l.schriftart);
    anzahl_Bilder_Datenpfad = static_cast<std::int16_t>(l.Elemente(Art::Img_eigene_Datenpfad));
    anzahl_Labels = static_cast<std::int16_t>(l.Elemente(Art::Lbl_txtfields));
    anzahl_Kombifelder = static_cast<std::int16_t>(l.Elemente(Art::Kombi_txtFields));
    // The data barcodes' count keeps its fraction while the file holds what it claims.
    const double gespeichert = l.anzahl[el::Artnummer(Art::picBarCode)];
    anzahl_BarCodes = el::Schleifengrenze(gespeichert) == l.Elemente(Art::picBarCode) ? gespeichert
                                                                                        : l.Elemente(Art::picBarCode);
    anzahl_BarCodeLabels = static_cast<std::int16_t>(l.Elemente(Art::lbl_picBarCode));
    Etikettenformat = l.format;
    const bool pellano = ld::ist_A4_Format(Etikettenformat);
    Faktor_oben_spezial = 0;
    if (pellano) Anzahl_lesen(l.spezial_oben_Faktor, Faktor_oben_spezial);
    check_max_med_anzahl.Text(l.max_medikationen);

    // 9: progress.
    const long hoechst = 2L * anzahl_Datenfelder + anzahl_Bilder + 2L * anzahl_Labels + Anzahl_BarCodes() +
                         anzahl_BarCodeLabels + 1;
    if (d.Loaded()) {
      d.Fortschritt.Max(static_cast<int>(std::min(hoechst, 32767L)));
      d.Fortschritt.Value(0);
      d.Label1.Caption("Lade Layout " + name);
      d.Label2.Caption("Bitte warten.");
      d.Show(forms::vbModeless);
    }

    // 10: the objects.
    Objekte_lesen(l, pellano);

    // 11: format and sheet.
    Etikettenformat = l.format;
    Ausrichtung.clear();
    benutzerdef_anzahl_spalten = "1";
    benutzerdef_anzahl_zeilen = "0";
    const bool benutzer = Etikettenformat == "Benutzerdefiniert" || Etikettenformat == "Benutzerdefiniert (Querformat)";
    if (Etikettenformat == "10,5* 7,40 cm (Hochformat)") Varohoehe = "75";
    else if (Etikettenformat == "10,5*14,80 cm (Hochformat)") Varohoehe = "150";
    else if (Etikettenformat == "14,8*10,5 cm (Querformat)") Varohoehe = "116", Ausrichtung = "quer";
    else if (Etikettenformat == "9,0*10,5 cm (ELTRON)") Varohoehe = "125";
    else if (benutzer) Varohoehe = l.benutzerdef_Y;
    if (Etikettenformat == "Benutzerdefiniert (Querformat)") Ausrichtung = "quer";
    benutzerdef_anzahl_zeilen = l.benutzerdef_zeilen;
    benutzerdef_anzahl_spalten = l.benutzerdef_spalten;
    if (vb::Val(benutzerdef_anzahl_spalten) == 0) benutzerdef_anzahl_spalten = "1";
    if (Etikettenformat == ld::Format_A4_gespeichert) Varohoehe = "210", Ausrichtung = "quer";
    if (Etikettenformat == "10,5* 7,40 cm (Hochformat)" || Etikettenformat == "10,5*14,80 cm (Hochformat)")
      Varobreite = "203";
    else if (Etikettenformat == "14,8*10,5 cm (Querformat)") Varobreite = "260";
    else if (Etikettenformat == "9,0*10,5 cm (ELTRON)") Varobreite = "90";
    else if (benutzer) Varobreite = l.benutzerdef_X;
    else if (Etikettenformat == ld::Format_A4_gespeichert) Varobreite = "146";

    // 12, 13: the preview's size.
    forms::DoEvents();
    const auto hoehe = vb::CDbl(Varohoehe);
    if (!hoehe || *hoehe == 0) Varohoehe = "75";
    if (auto h = vb::CDbl(Varohoehe); h && *h > 0 && *h < 100000) picSource.Height(*h * 55);
    if (auto b = vb::CDbl(Varobreite); b && *b >= 0 && *b < 100000) picSource.Width(*b * 57);

    // 14 to 16.
    int n = 0;
    for (int i : txtFields.indexes()) {
      const std::string spalte = txtFields[i].ToolTipText();
      if (an_.adoPrimaryRS && !spalte.empty() && txtFields[i].DataField(spalte)) txtFields[i].DataSource(an_.adoPrimaryRS);
      Fortschritt(++n);
    }
    Hintergrundbild_Grafik.ZOrder(1);
    std::string info = l.info[0];
    for (int z = 1; z < 5; ++z) info += "\r" + l.info[z];
    cmdInfo.ToolTipText(info);
  }
  // 18 to 20.
  Fensterhoehe_anpassen();
  if (Datumsdurchgang) {
    Datumsdurchgang();
  } else {
    for (int i = 1; i <= anzahl_Kombifelder; ++i) {
      akt_Kombifeld_Nr = i;
      KombiFeld_create();
    }
  }
  if (d.Loaded()) d.Unload();
}

void Etikettenvorschau::Objekte_lesen(const el::Layout& l, bool pellano) {
  const bool umstellen = !an_.Layouts_nicht_konvertieren || *an_.Layouts_nicht_konvertieren == 0;
  // An element whose keys the file lacks keeps its template's values.
  static const el::Objekt ohne_Werte;
  auto objekt = [&](Art art, int i) -> const el::Objekt& {
    const el::Objekt* o = l.objekt(art, i);
    return o ? *o : ohne_Werte;
  };
  auto geometrie = [&](forms::Control& c, const el::Objekt& o) {
    if (o.oben) c.Top(*o.oben);
    if (o.links) c.Left(*o.links);
    if (o.breite) c.Width(*o.breite);
    if (o.hoehe) c.Height(*o.hoehe);
  };
  auto farbe = [&](forms::Control& c, const el::Objekt& o) {
    if (o.farbe) c.ForeColor(static_cast<std::uint32_t>(*o.farbe));
  };
  auto schrift = [&](forms::Label& c, const el::Objekt& o) {
    if (o.schriftgroesse) c.FontSize(*o.schriftgroesse);
    farbe(c, o);
    c.FontBold(o.fett.value_or(false));
    c.FontItalic(o.kursiv.value_or(false));
    c.FontUnderline(o.unterstrichen.value_or(false));
  };
  auto textrahmen = [&](forms::Label& c, const el::Objekt& o) {
    if (pellano) c.BorderStyle(o.rahmen.value_or(0) == 1 ? 1 : 0);
  };
  auto rahmen = [&](forms::Control& c, const el::Objekt& o) {
    if (pellano) Rahmen_setzen(c, vb::CInt(o.rahmen.value_or(0)).value_or(0));
  };
  auto zorder = [&](forms::Control& c) {
    auto t = db_::ZOrder_lesen(c.ToolTipText());
    if (!t.z) return;
    if (*t.z == 0 || *t.z == 1) c.ZOrder(*t.z);
    c.ToolTipText(t.text);
  };

  // Data barcodes.
  akt_BarCodeLabel_Nr = 0;
  for (int i = 1; i <= Anzahl_BarCodes(); ++i) {
    if (!l.Element(Art::picBarCode, i)) continue;
    const el::Objekt& o = objekt(Art::picBarCode, i);
    picBarCode.Load(i);
    picBarCode_Data.Load(i);
    auto& b = picBarCode[i];
    if (o.oben) b.Top(*o.oben);
    std::string spalte = o.inhalt.value_or("");
    if (umstellen) spalte = db_::Dosierung_umstellen(spalte);
    b.ToolTipText(spalte);
    if (o.links) b.Left(*o.links);
    if (o.breite) b.Width(*o.breite);
    farbe(b, o);
    if (o.hoehe) b.Height(*o.hoehe);
    if (an_.adoPrimaryRS && picBarCode_Data[i].DataField(spalte)) picBarCode_Data[i].DataSource(an_.adoPrimaryRS);
    BarCode_Werte[i] = {o.strichhoehe.value_or(""), o.strichbreite.value_or("")};
    akt_PICBAR_Hoehe = BarCode_Werte[i].Hoehe;
    akt_PICBAR_Breite = BarCode_Werte[i].Breite;
    akt_BarCode_Nr = i;
    b.Visible(true);
    cmdCreate_Click();
    rahmen(b, o);
    Fortschritt(i);
    forms::DoEvents();
  }
  akt_BarCode_Nr = 0;

  // Fixed-text barcodes.
  for (int i = 1; i <= anzahl_BarCodeLabels; ++i) {
    if (!l.Element(Art::lbl_picBarCode, i)) continue;
    const el::Objekt& o = objekt(Art::lbl_picBarCode, i);
    lbl_picBarCode.Load(i);
    auto& b = lbl_picBarCode[i];
    if (o.oben) b.Top(*o.oben);
    b.ToolTipText(o.inhalt.value_or(""));
    if (o.links) b.Left(*o.links);
    if (o.breite) b.Width(*o.breite);
    farbe(b, o);
    if (o.hoehe) b.Height(*o.hoehe);
    BarCodeLabel_Werte[i] = {o.strichhoehe.value_or(""), o.strichbreite.value_or("")};
    akt_PICBAR_Hoehe = BarCodeLabel_Werte[i].Hoehe;
    akt_PICBAR_Breite = BarCodeLabel_Werte[i].Breite;
    akt_BarCodeLabel_Nr = i;
    b.Visible(true);
    cmdCreate_Click();
    rahmen(b, o);
    Fortschritt(i);
    forms::DoEvents();
  }

  const std::string schriftart = Combo_Schriftart.Text();

  // Data fields.
  for (int i = 1; i <= anzahl_Datenfelder; ++i) {
    if (!l.Element(Art::txtFields, i)) continue;
    const el::Objekt& o = objekt(Art::txtFields, i);
    txtFields.Load(i);
    auto& f = txtFields[i];
    f.FontName(schriftart);
    std::string spalte = o.inhalt.value_or("");
    if (!spalte.empty()) {
      if (umstellen) spalte = db_::Dosierung_umstellen(spalte);
      f.DataSource(nullptr);
      f.ToolTipText(spalte);
      if (an_.adoPrimaryRS && f.DataField(spalte)) f.DataSource(an_.adoPrimaryRS);
    }
    geometrie(f, o);
    schrift(f, o);
    f.Visible(true);
    f.ZOrder(1);
    textrahmen(f, o);
    Fortschritt(i);
  }

  // Fixed texts.
  for (int i = 1; i <= anzahl_Labels; ++i) {
    if (!l.Element(Art::Lbl_txtfields, i)) continue;
    const el::Objekt& o = objekt(Art::Lbl_txtfields, i);
    Lbl_txtfields.Load(i);
    auto& f = Lbl_txtfields[i];
    f.FontName(schriftart);
    f.Caption(o.inhalt.value_or(""));
    geometrie(f, o);
    schrift(f, o);
    f.Visible(true);
    textrahmen(f, o);
    Fortschritt(i);
    forms::DoEvents();
  }

  // Combination fields.
  for (int i = 1; i <= anzahl_Kombifelder; ++i) {
    if (!l.Element(Art::Kombi_txtFields, i)) continue;
    const el::Objekt& o = objekt(Art::Kombi_txtFields, i);
    Kombi_txtFields.Load(i);
    auto& f = Kombi_txtFields[i];
    f.Caption("");
    f.FontName(schriftart);
    std::string vorlage = o.inhalt.value_or("");
    if (!vorlage.empty()) {
      if (umstellen) vorlage = db_::Dosierung_umstellen(vorlage);
      f.ToolTipText(vorlage);
      akt_Kombifeld_Nr = i;
      KombiFeld_create();
    }
    geometrie(f, o);
    schrift(f, o);
    f.Visible(true);
    zorder(f);
    textrahmen(f, o);
    Fortschritt(i);
  }

  // Data-path pictures.
  const std::string ordner = forms::App().Path();
  for (int i = 1; i <= anzahl_Bilder_Datenpfad; ++i) {
    if (!l.Element(Art::Img_eigene_Datenpfad, i)) continue;
    const el::Objekt& o = objekt(Art::Img_eigene_Datenpfad, i);
    Img_eigene_Datenpfad_teilfeld_show.Load(i);
    auto& b = Img_eigene_Datenpfad_teilfeld_show[i];
    b.ToolTipText(o.inhalt.value_or(""));
    zorder(b);
    geometrie(b, o);
    b.ToolTipText(db_::Programmordner_einsetzen(b.ToolTipText(), ordner));
    if (an_.debug_test && *an_.debug_test > 0) {
      auto& t = forms::Loaded<debug1>().Text1;
      t.Text(t.Text() + "\r\nlade Img_eigene_Datenpfad_teilfeld_show(i).Height: " + Zahltext(b.Height()) +
             " Img_eigene_Datenpfad_teilfeld_show(i).top: " + Zahltext(b.Top()) +
             " Img_eigene_Datenpfad_teilfeld_show(i).width: " + Zahltext(b.Width()) +
             " Img_eigene_Datenpfad_teilfeld_show(i).left: " + Zahltext(b.Left()));
    }
    akt_Bild_Nr = i;
    BildFeld_create();
    rahmen(b, o);
    Fortschritt(i);
    forms::DoEvents();
  }
  for (int i = anzahl_Bilder_Datenpfad; i >= 1; --i)
    if (auto* b = Img_eigene_Datenpfad_teilfeld_show.at(i)) b->ZOrder(1);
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
  for (int i : Img_eigene_Datenpfad_teilfeld_show.indexes()) Img_eigene_Datenpfad_teilfeld_show[i].Picture(forms::Picture{});
  if (an_.Anbindung && *an_.Anbindung == "XML" && an_.Option_Bilder_quelle && *an_.Option_Bilder_quelle == 1) return;
  // Each element is bound by the column name it keeps; a column the record set lacks shows nothing.
  for (int i : picBarCode_Data.indexes()) {
    if (i == 0) continue;
    auto& f = picBarCode_Data[i];
    const std::string spalte = picBarCode[i].ToolTipText();
    f.DataSource(nullptr);
    if (spalte.empty()) continue;
    if (!an_.adoPrimaryRS || !f.DataField(spalte) || !f.DataSource(an_.adoPrimaryRS)) f.Text("");
  }
  for (int i : txtFields.indexes()) {
    if (i == 0) continue;
    auto& f = txtFields[i];
    const std::string spalte = f.ToolTipText();
    f.DataSource(nullptr);
    if (spalte.empty()) continue;
    if (!an_.adoPrimaryRS || !f.DataField(spalte) || !f.DataSource(an_.adoPrimaryRS)) f.Caption("");
  }
}

void Etikettenvorschau::grid_RowColChange() {
  Datenbindung_erneuern();
  if (an_.grid && an_.adoPrimaryRS)
    an_.grid->ToolTipText("Datensatz " + vb::CStr(static_cast<std::int32_t>(an_.adoPrimaryRS->AbsolutePosition() - 1)) +
                          " von " + vb::CStr(static_cast<std::int32_t>(an_.adoPrimaryRS->RecordCount())));
  akt_BarCodeLabel_Nr = 0;
  for (int i = 1; i <= Anzahl_BarCodes(); ++i) {
    akt_BarCode_Nr = i;
    akt_PICBAR_Hoehe = BarCode_Werte[i].Hoehe;
    akt_PICBAR_Breite = BarCode_Werte[i].Breite;
    cmdCreate_Click();
  }
  for (int i = 1; i <= anzahl_Kombifelder; ++i) {
    akt_Kombifeld_Nr = i;
    KombiFeld_create();
  }
  for (int i = 1; i <= anzahl_Bilder_Datenpfad; ++i) {
    akt_Bild_Nr = i;
    BildFeld_create();
  }
  if (Benutzerlayout_laden) Benutzerlayout_laden();
  if (Medikation_pruefen) Medikation_pruefen();
}

void Etikettenvorschau::cmdCreate_Click() {
  forms::PictureBox* box = nullptr;
  std::string inhalt;
  if (akt_BarCodeLabel_Nr > 0) {
    box = lbl_picBarCode.at(akt_BarCodeLabel_Nr);
    if (!box) return;
    box->Cls();
    inhalt = box->ToolTipText();
  } else if (akt_BarCode_Nr >= 1) {
    box = picBarCode.at(akt_BarCode_Nr);
    if (!box) return;
    box->Cls();
    auto* daten = picBarCode_Data.at(akt_BarCode_Nr);
    inhalt = daten ? daten->Text() : std::string();
    if (inhalt.empty()) return;
  } else {
    return;
  }
  const auto hoehe = vb::CLng(akt_PICBAR_Hoehe);
  const auto breite = vb::CLng(akt_PICBAR_Breite);
  HDC dc = box->hDC();
  if (!dc) return;
  cBarCode code;
  code.barcode(inhalt);
  const std::uint32_t f = box->ForeColor();
  code.barcodefarbe = helfer::Rotanteil(static_cast<std::int32_t>(f)) + 256 * helfer::Gruenanteil(static_cast<std::int32_t>(f)) +
                      65536 * helfer::Blauanteil(static_cast<std::int32_t>(f));
  code.hdc(dc);
  if (!hoehe || !breite) return;  // the step fails; the box stays cleared
  // The sizes come from the layout file: a bar taller than the box or wider than a screen's worth
  // of columns per element draws nothing more than fits anyway, so it is limited there.
  code.BarHeight(std::clamp<std::int32_t>(*hoehe, -1, 4096));
  code.NarrowBarWidth(std::clamp<std::int32_t>(*breite, -1, 64));
  std::int32_t links = 0, oben = 0;
  code.CreateBarCode(links, oben);
  box->Refresh();
}

void Etikettenvorschau::KombiFeld_create() {
  if (akt_Kombifeld_Nr == 0) return;
  forms::Label* f = Kombi_txtFields.at(akt_Kombifeld_Nr);
  if (!f) return;
  bool gefuellt = false;
  const std::string text =
      db_::Kombitext(f->ToolTipText(), [this](const std::string& s) { return Spaltenwert(s); }, &gefuellt);
  if (text != f->Caption()) f->Caption(text);
  if (gefuellt) f->Visible(true);
}

void Etikettenvorschau::BildFeld_create() {
  if (akt_Bild_Nr == 0) return;
  forms::Image* b = Img_eigene_Datenpfad_teilfeld_show.at(akt_Bild_Nr);
  if (!b) return;
  const std::string vorlage = b->ToolTipText();
  if (db_::ist_BLOB(vorlage)) {
    b->Visible(true);
    std::optional<forms::Picture> bild;
    db::Value v;
    const std::string spalte = db_::BLOB_Spalte(vorlage);
    if (an_.adoPrimaryRS && an_.adoPrimaryRS->IsOpen() && an_.adoPrimaryRS->Get(spalte, v).ok() &&
        v.kind() == db::Value::Kind::Binary)
      bild = forms::LoadPictureFromMemory(v.bytes());
    b->Picture(bild.value_or(forms::Picture{}));
    forms::DoEvents();
  } else {
    const std::string pfad = db_::Bildpfad(vorlage, [this](const std::string& s) { return Spaltenwert(s); });
    b->Picture(forms::Picture{});
    b->Visible(true);
    if (!pfad.empty())
      if (auto p = forms::LoadPicture(pfad)) b->Picture(*p);
  }
}
