/*
 * Shows and saves the five info lines of a layout and gives access to help texts and web pages.
 * The opener sets `mainfenster`, from which Layout() fetches the layout's name and file path for
 * both loading and saving. Both point the global config::INI_Zieldatei at the layout's file for
 * the duration of the access and then put the old value back. Text box and browser panel share one
 * area, so the buttons switch the panel's visibility to choose which is seen. Which document or
 * page a button opens depends on pb::Edition.
 */
#include "designer/designer_InfoText.h"

#include <fstream>
#include <sstream>

#include "designer/designer.h"
#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/hauptfenster.h"
#include "foundation/helfer.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "layoutfile/layout_format.h"
#include "queue/frmlabel_queue1.h"

namespace pb = programm_bezeichnungen;
namespace ld = layoutdatei;

namespace {

// File names begin with a backslash and page paths with a slash, because they are appended
// directly to the program folder or to the server address.
constexpr const char* kUpdateinfo_Orvessa = "\\Update_Info-OrvessaRuduvuvaduvuru.txt";
constexpr const char* kUpdateinfo = "\\Update_Info-Ruduvuvaduvuru.txt";
constexpr const char* kInstallationshinweise = "\\Installationshinweise-OrvessaRuduvuvaduvuru.pdf";
constexpr const char* kBedienungsanleitung = "\\Bedienungsanleitung-Ruduvuvaduvuru.pdf";
constexpr const char* kSeite_Updateinfo = "/orvessadrucker/update/Update_Info-OrvessaRuduvuvaduvuru.txt";
constexpr const char* kSeite_Hilfe = "/orvessadrucker/Installationshinweise-OrvessaRuduvuvaduvuru.pdf";
constexpr const char* kSeite_Schulung = "/zev/schulungsmaterial/";
constexpr const char* kSeite_Support = "/mail/send_mail_ruduvuvaduvuru.php";
constexpr const char* kNichts_gefunden = "Es wurden keine Informationen zu diesem Thema gefunden.";
constexpr const char* kNur_mit_Layout = "Infotext kann nur von einem bereits existierenden Layout gespeichert werden.";

// The editions for which the online help and the seminar page are opened.
bool Orvessa_oder_Zev() { return pb::Edition == "ORVESSA" || pb::Edition == "ZEV"; }

// A folder of that name does not count as a file, and neither does a path whose attributes cannot
// be read.
bool Datei_vorhanden(const std::string& pfad) {
  const DWORD a = GetFileAttributesA(pfad.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

designer_InfoText::designer_InfoText() {
  Caption("Info");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(1);
  Move(0, 0, 10695, 9150);

  Picture3.Move(-240, 0, 5655, 300);
  Label_1.Move(360, 45, 2000, 255);
  Label_1.Caption("Information");
  Picture2.Move(5040, 0, 6375, 300);
  Picture4.Move(5400, 60, 200, 200);
  Picture5.Move(120, 720, 10455, 735);
  Picture5.BackColor(0x00FCC9BA);
  Label4.Move(120, 50, 3000, 255);
  Label4.Caption("Programminformationen");
  // Local table type: the five buttons differ only in caption, left edge and width, so the loop
  // below places them in one row.
  struct Knopf {
    forms::CommandButton* k;
    const char* text;
    double left, width;
  };
  const Knopf knoepfe[] = {{&support_anfrage, "Online Support Anfrage", 120, 2055},
                           {&Hilfe, "lokale Programm Hilfe", 2280, 1935},
                           {&Command3, "Online Hilfe", 4320, 1935},
                           {&Command2, "Update Infos", 6360, 1935},
                           {&online_schulung, "online Seminar", 8400, 1935}};
  for (const Knopf& k : knoepfe) {
    k.k->Move(k.left, 360, k.width, 255);
    k.k->Caption(k.text);
  }
  support_anfrage.BackColor(0x00C0C0FF);
  lbl_pr_info.Move(120, 1440, 10455, 4815);
  lbl_pr_info.MultiLine(true);
  lbl_pr_info.ScrollBars(2);
  // Covers the area of lbl_pr_info almost exactly. While the panel is visible the text box lies in
  // the same place, so code that wants to show text hides the panel first.
  WebBrowser.Move(120, 1440, 10440, 4815);
  WebBrowser.BackColor(0x00FFFFFF);
  WebBrowser.Visible(false);
  Picture6.Move(120, 6360, 10455, 495);
  Picture6.BackColor(0x00FCC9BA);
  Label3.Move(120, 120, 4000, 255);
  Label3.Caption("Informationen des geöffneten Layout");
  for (forms::Label* l : {&Label4, &Label3}) {
    l->ForeColor(0x006D3925);
    l->SetFont({"Tahoma", 8.25, true, false, false});
    l->BackStyle(0);
  }
  Label_1.ForeColor(0x00E0E0E0);
  Label_1.SetFont({"Tahoma", 8.25, true, false, false});
  Label_1.BackStyle(0);
  for (int z = 1; z <= 5; ++z) {
    // The lines follow each other every 360 twips, from 6840 for the first to 8280 for the fifth.
    // At a height of 375 each overlaps the next by 15.
    Zeile(z).Move(120, 6840 + 360 * (z - 1), 10455, 375);
    Zeile(z).BorderStyle(0);
  }
  Picture1.Move(0, 8640, 10695, 615);
  // The name's line ends where the path's line starts.
  Label1.Move(120, 30, 900, 225);
  Label1.Caption("Name:");
  lbl_layout_name.Move(1080, 30, 8295, 225);
  for (forms::Label* l : {&Label1, &lbl_layout_name}) {
    l->ForeColor(0x00FFFFFF);
    l->SetFont({"MS Sans Serif", 8.25, true, false, false});
  }
  Label2.Move(120, 255, 900, 255);
  Label2.Caption("Speicherort:");
  Lbl_layout_pfad.Move(1080, 255, 8175, 255);
  for (forms::Label* l : {&Label2, &Lbl_layout_pfad}) l->ForeColor(0x000000C0);
  for (forms::Label* l : {&Label1, &lbl_layout_name, &Label2, &Lbl_layout_pfad}) l->BackStyle(0);
  cmd_SPEICHERN_exit.Move(9360, 80, 1185, 350);
  cmd_SPEICHERN_exit.ToolTipText("Speichert nun Änderungen zu Informationen des geöffneten Layout");
  for (forms::PictureBox* p : {&Picture3, &Picture2, &Picture4, &Picture5, &Picture6, &Picture1, &cmd_SPEICHERN_exit})
    p->BorderStyle(0);

  cmd_SPEICHERN_exit.on.Click = [this] { cmd_SPEICHERN_exit_Click(); };
  Picture4.on.Click = [this] { Picture4_Click(); };
  Hilfe.on.Click = [this] { Hilfe_Click(); };
  Command3.on.Click = [this] { Command3_Click(); };
  Command2.on.Click = [this] { Command2_Click(); };
  online_schulung.on.Click = [this] { online_schulung_Click(); };
  support_anfrage.on.Click = [this] { support_anfrage_Click(); };
  // Both title strips and the caption on them act as the handle for moving the window, since a
  // label takes the mouse press in its own area.
  for (forms::Control* griff : {static_cast<forms::Control*>(&Picture2), static_cast<forms::Control*>(&Picture3),
                                static_cast<forms::Control*>(&Label_1)})
    griff->on.MouseDown = [this](int Button, int, double, double) {
      if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
    };
}

designer_InfoText::~designer_InfoText() = default;

// Maps the numbers 1 to 5 to the separate text boxes so that loading, saving and layout can loop
// over them. Anything outside 1 to 4 yields Info5, so callers must keep to the range.
forms::TextBox& designer_InfoText::Zeile(int z) {
  switch (z) {
    case 1: return Info;
    case 2: return Info2;
    case 3: return Info3;
    case 4: return Info4;
    default: return Info5;
  }
}

// Simply joins server and path, so `pfad` must bring its leading slash. Every page opened here
// uses this one server, whatever the edition.
std::string designer_InfoText::Adresse(const std::string& pfad) { return std::string(pb::Downloadserver_ORVESSA) + pfad; }

// Leaves `name` and `pfad` untouched when it returns false. A true result says only that the
// opener is known; the name can still be empty, which the save handler checks.
bool designer_InfoText::Layout(std::string& name, std::string& pfad) const {
  if (mainfenster == "Designer") {
    const auto& d = forms::Instance<designer>();
    name = d.layout_nr;
    pfad = d.layout_Dateipfad;
    return true;
  }
  if (mainfenster == "frmlabel_queue1") {
    const auto& w = forms::Instance<frmlabel_queue1>();
    name = w.layout_nr;
    pfad = w.layout_Dateipfad;
    return true;
  }
  return false;
}

// Reads in binary mode so that line ends reach the text box unchanged. On a missing or unreadable
// file the box keeps its previous text.
bool designer_InfoText::Text_laden(const std::string& pfad) {
  if (!Datei_vorhanden(pfad)) return false;
  std::ifstream f(pfad, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  return lbl_pr_info.Text(s.str());
}

// The panel is a label and only shows the address; the return value tells whether handing it to
// the system worked. Clearing with an empty address counts as success.
bool designer_InfoText::Navigieren(const std::string& adresse) {
  WebBrowser.Caption(adresse);
  if (adresse.empty()) return true;
  return oberflaeche::Oeffnen(adresse);
}

void designer_InfoText::Form_Load() {
  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
  MousePointer(0);
  // The strips' pictures as wide and high as the strips.
  Picture1.Picture(oberflaeche::Streifenbild(713, 41));
  // The picture sizes are in pixels and must fit the strips placed in the constructor: at 15 twips
  // per pixel 425 by 20 gives 6375 by 300, and 377 by 20 gives 5655 by 300.
  Picture2.Picture(oberflaeche::Streifenbild(425, 20));
  Picture3.Picture(oberflaeche::Streifenbild(377, 20));
  oberflaeche::Knopfbild_malen(cmd_SPEICHERN_exit, "Speichern");
  Picture4.Picture(oberflaeche::Schliessbild(13, 13));
  // The name's label reaches under the save button.
  for (forms::Label* l : {&Label1, &lbl_layout_name, &Label2, &Lbl_layout_pfad}) l->ZOrder(1);
  oberflaeche::Fenster_abrunden(*this, 12);
  // This limit holds for what the user types or pastes; Windows does not apply it to text set by
  // the program.
  for (int z = 1; z <= 5; ++z) SendMessageA(Zeile(z).hWnd(), EM_LIMITTEXT, 249, 0);

  std::string name, pfad;
  if (Layout(name, pfad)) {
    lbl_layout_name.Caption(name);
    Lbl_layout_pfad.Caption(pfad);
    // INI_lesen takes no file, only section and key, so the target is switched through the global.
    // It has to be restored afterwards, or later settings access elsewhere would go to the
    // layout's file.
    const std::string vorher = config::INI_Zieldatei;
    config::INI_Zieldatei = pfad;
    for (int z = 1; z <= 5; ++z)
      Zeile(z).Text(config::INI_lesen(ld::Abschnitt_Designer, ld::Schluessel(name, ld::ebene::Info(z))));
    config::INI_Zieldatei = vorher;
  }
  // ZEV and NO-NAME show nothing at opening; a missing document leaves the box empty.
  const char* dokument = pb::Edition == "ORVESSA" ? kUpdateinfo_Orvessa : pb::Edition == "DOVA-NETZ" ? kUpdateinfo : "";
  if (*dokument) Text_laden(forms::App().Path() + dokument);
}

// Writes the five lines under the same section and keys that Form_Load reads. Without a layout
// name there is no key to save under, so the user gets a message instead. The window closes in
// every case, also when the opener is unknown and nothing is written.
void designer_InfoText::cmd_SPEICHERN_exit_Click() {
  std::string name, pfad;
  if (Layout(name, pfad)) {
    if (name.empty()) {
      forms::MsgBox(kNur_mit_Layout, forms::vbInformation, "Speichern Info Text");
    } else {
      // Same switch of the global target as in Form_Load, again restored right after the last
      // write.
      const std::string vorher = config::INI_Zieldatei;
      config::INI_Zieldatei = pfad;
      for (int z = 1; z <= 5; ++z)
        config::INI_schreiben(ld::Abschnitt_Designer, ld::Schluessel(name, ld::ebene::Info(z)), Zeile(z).Text());
      config::INI_Zieldatei = vorher;
    }
  }
  Unload();
}

// Closes without writing, so edits to the info lines are dropped.
void designer_InfoText::Picture4_Click() { Unload(); }

void designer_InfoText::Command2_Click() {
  WebBrowser.Visible(false);
  bool ok = false;
  // The online check runs only for the "ORVESSA" edition. If it fails, the else branch falls back
  // to the local copy of the update text.
  if (pb::Edition == "ORVESSA" && helfer::Online_pruefen()) {
    WebBrowser.Visible(true);
    ok = Navigieren(Adresse(kSeite_Updateinfo));
  } else {
    // NO-NAME has no document: that counts as nothing found.
    const char* dokument = pb::Edition == "ORVESSA" ? kUpdateinfo_Orvessa
                           : pb::Edition == "ZEV" || pb::Edition == "DOVA-NETZ" ? kUpdateinfo
                                                                               : "";
    // The file is tried only when the edition has a document; otherwise the program folder alone
    // would be passed as the path.
    ok = *dokument && Text_laden(forms::App().Path() + dokument);
  }
  if (!ok) lbl_pr_info.Text(kNichts_gefunden);
}

void designer_InfoText::Command3_Click() {
  // Empties the panel first and lets pending window messages run, so the old address does not
  // linger while the new page is being opened. In editions without a page the panel then simply
  // stays empty.
  Navigieren("");
  forms::DoEvents();
  WebBrowser.Visible(true);
  if (Orvessa_oder_Zev()) Navigieren(Adresse(kSeite_Hilfe));
}

// "ORVESSA" checks for the local document first and offers the online help if it is missing. "ZEV"
// hands its manual to the system without that check, and in other editions the button only hides
// the panel.
void designer_InfoText::Hilfe_Click() {
  WebBrowser.Visible(false);
  if (pb::Edition == "ORVESSA") {
    const std::string pfad = forms::App().Path() + kInstallationshinweise;
    if (Datei_vorhanden(pfad)) {
      oberflaeche::Oeffnen(pfad);
    } else if (forms::MsgBox("Die lokale Programm Hilfe wurde nicht gefunden! Wollen Sie versuchen die Online Hilfe zu "
                             "öffnen?",
                             forms::vbYesNo, "Progamm Hilfe öffnen") == forms::vbYes) {
      // Reuses the online button's handler, which also makes the panel visible again.
      Command3_Click();
    }
  } else if (pb::Edition == "ZEV") {
    oberflaeche::Oeffnen(forms::App().Path() + kBedienungsanleitung);
  }
}

// Same sequence as Command3_Click, with the seminar page as its target.
void designer_InfoText::online_schulung_Click() {
  Navigieren("");
  forms::DoEvents();
  WebBrowser.Visible(true);
  if (Orvessa_oder_Zev()) Navigieren(Adresse(kSeite_Schulung));
}

// Unlike the help and seminar buttons this one does not ask for the edition; the support page is
// opened in all of them.
void designer_InfoText::support_anfrage_Click() {
  Navigieren("");
  WebBrowser.Visible(true);
  Navigieren(Adresse(kSeite_Support));
}
