/*
 * Loads the print queue into a record set, shows it in a grid above a label preview, and runs
 * prints over it. Form_Load settles the layout first, then Daten_laden fills adoPrimaryRS from the
 * source named in Anbindung, and at the end an interrupted XML print may be finished. Search,
 * sorting and refresh all come back through Daten_laden, while layout changes go through
 * Layout_wechseln. A print run reaches the window through Druckanschluss, which copies the
 * window's print settings at its start and writes the results back when it is destroyed, so the
 * window's fields count only after that.
 */
#include "queue/frmlabel_queue1.h"

#include <windows.h>

#include <algorithm>
#include <fstream>

#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/Dialog.h"
#include "foundation/config.h"
#include "foundation/debug1.h"
#include "foundation/einstellungen_form.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/feiern.h"
#include "foundation/frmSplash.h"
#include "foundation/helfer.h"
#include "foundation/menueleiste.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "dateimanager/Dateimanager.h"
#include "layoutfile/layout_format.h"
#include "print/druckablauf.h"
#include "print/ersatzlayout.h"
#include "queue/bildbetrachter.h"
#include "queue/csv_quelle.h"
#include "queue/mdb_quelle.h"
#include "queue/frmlabel_queue1_suche.h"
#include "queue/zeitgeber.h"

namespace pb = programm_bezeichnungen;
using namespace einstellungen;

namespace {

// Takes the leading number of a stored setting. A missing or non-numeric text gives 0, so every
// switch tested with this function treats "not set" like 0.
double zahl(const Eintrag& e) { return vb::Val(Einstellung_roh(e)); }

// Replaces the whole file with this one line. Binary mode keeps the written "\r\n" as it is, where
// text mode on Windows would turn it into "\r\r\n". A file that cannot be opened is passed over
// silently.
void Zeile_schreiben(const std::string& pfad, const std::string& zeile) {
  std::ofstream out(pfad, std::ios::binary | std::ios::trunc);
  out << zeile << "\r\n";
}

}  // namespace

// Copies the search box's entries in their order. An entry that cannot be read becomes an empty
// text instead of being left out, so positions in the result still match positions in the box.
std::vector<std::string> frmlabel_queue1::Spalten() {
  std::vector<std::string> v;
  for (int i = 0, n = Combo_suche_in_Spalte.ListCount(); i < n; ++i) v.push_back(Combo_suche_in_Spalte.List(i).value_or(""));
  return v;
}

// Builds the controls and connects their handlers; no setting and no data is read here. That is
// left to Form_Load, which can run again on the same object after an unload, while this code runs
// once per object.
frmlabel_queue1::frmlabel_queue1() : Hauptfenster_Dienste(this), Etikettenvorschau(this, &Picture_Menu) {
  Caption("Orvessa Ruduvuvaduvuru");
  BackColor(0x00091862);
  StartUpPosition(2);
  KeyPreview(true);
  Label_print_msg.Caption("Daten werden gedruckt. Bitte warten...");
  Label_print_msg.Visible(false);
  lbl_warning_max_med_anzahl.Caption("ACHTUNG: Medikation Anzahl für dieses Etikett zu hoch!");
  lbl_warning_max_med_anzahl.ToolTipText(
      "Wenn ein Ersatzlayout vorhanden ist wird beim Drucken eine 2. Seite an den Drucker gesendet. Mehr Infos in der "
      "Programm Hilfe.");
  lbl_warning_max_med_anzahl.ForeColor(0x000000FF);
  lbl_warning_max_med_anzahl.Visible(false);
  Etikettenvorschau::Benutzerlayout_laden = [this] { Benutzerlayout_laden(); };
  // The edition is compared when the check is called, not when the window is built, because
  // Form_Load calls Editionsdaten_setzen only later.
  Etikettenvorschau::Medikation_pruefen = [this] {
    if (programm_bezeichnungen::Edition == "ORVESSA") Medikation_pruefen();
  };
  Datumsknopf_einrichten();
  Befehle_einrichten();
  Move(1110, 555, 17985, 12720);
  // The queue table above the preview; the two scroll bars only carry scroll positions.
  VScroll_picsource.Move(14800, 2280, 255, 4125);
  VScroll_picsource.Visible(false);
  VScroll_grid.Move(14800, 960, 255, 1275);
  VScroll_grid.Visible(false);
  grid.Move(105, 960, 14190, 1275);
  VScroll_picsource.LargeChange(1);
  VScroll_grid.LargeChange(1);
  Combo_suche_in_Spalte.Visible(false);
  txt_Suchstring.Visible(false);
  namespace ml = menueleiste;
  ml::platzieren(ende, ml::Werkzeug::ende);
  ml::platzieren(Command1, ml::Werkzeug::Command1);
  ml::platzieren(cmd_refresh, ml::Werkzeug::cmd_refresh);
  ml::platzieren(cmd_entwurf, ml::Werkzeug::cmd_entwurf);
  ml::platzieren(cmd_alle_drucken, ml::Werkzeug::cmd_alle_drucken);
  ml::platzieren(cmd_suche_oeffnen, ml::Werkzeug::cmd_suche_oeffnen);
  ml::platzieren(Image_Orvessa, ml::Werkzeug::Image_Orvessa);
  ml::platzieren(Image1, ml::Werkzeug::Image1);
  ende.on.Click = [this] { Unload(); };
  Command1.on.Click = [] { forms::Instance<formen::einstellungen>().Show(forms::vbModal); };
  cmd_refresh.on.Click = [this] { cmd_refresh_Click(); };
  cmd_entwurf.on.Click = [this] { cmd_entwurf_Click(); };
  cmd_layout_oeffnen.on.Click = [this] { cmd_layout_oeffnen_Click(); };
  grid.on.HeadClick = [this](int col) { grid_HeadClick(col); };
  grid.on.MouseMove = [this](int, int, double, double) { grid_MouseMove(); };
  VScroll_grid.on.Change = [this] { VScroll_grid_Change(); };
  // Scroll comes while the thumb is being dragged and Change when the value has settled. Both go
  // to one handler, so the table follows during the drag as well.
  VScroll_grid.on.Scroll = [this] { VScroll_grid_Change(); };
  txt_Suchstring.on.Change = [this] { txt_Suchstring_Change(); };
  txt_Suchstring.on.KeyPress = [this](int& k) { txt_Suchstring_KeyPress(k); };
  cmd_suche_oeffnen.on.Click = [this] { cmd_suche_oeffnen_Click(); };
  on.KeyDown = [this](int& k, int shift) { Form_KeyDown(k, shift); };
  // The menu bar reaches down to the table.
  Picture_Menu.Move(0, -120, 14520, 1080);
  Picture_Menu.BorderStyle(0);
  Picture_Menu_verlaengerung.Move(14400, -120, 3585, 1080);
  Picture_Menu_verlaengerung.BorderStyle(0);
  Picture_Menu_verlaengerung.BackColor(0x00091862);
  Picture_Menu_verlaengerung.Picture(ml::Grafik(3585, 1080, false));
  Image_Menu_CV.Visible(false);
  Image_Menu_CV.Picture(ml::Grafik(14520, 1080));
  varo_connect_laden.Move(7320, 300, 480, 525);
  cmd_alle_drucken.on.Click = [this] { cmd_alle_drucken_Click(); };
  // One tick per second, so a count of ticks is a count of seconds.
  Timer1.Interval(1000);
  Timer1.on.Timer = [this] { Timer1_Timer(); };
  label_timer_auto_reconnect.Move(6000, 0, 3000, 255);
  label_timer_auto_reconnect.Alignment(1);
  label_timer_auto_reconnect.BackStyle(0);
  label_timer_auto_reconnect.Visible(false);
  varo_connect_laden.Visible(false);
  Picture_Tabelle_Hintergrund.Move(0, 0, 14700, 10460);
  Picture_Tabelle_Hintergrund.BorderStyle(0);
  Picture_Tabelle_Hintergrund.BackColor(0x00091862);
  Picture_tabelle_dupluizieren_bereich_sperren.Move(130, 10180, 135, 220);
  Picture_tabelle_dupluizieren_bereich_sperren.BorderStyle(0);
  Frame_Debug.Move(9000, 2400, 5500, 2300);
  Frame_Debug.Visible(false);
  Frame_Debug1.Move(60, 60, 5380, 2180);
  Frame_Debug1.Caption("Debug");
  {
    // The six text boxes are stacked 270 apart: the first lies at 240, the last at 240 + 5 * 270 =
    // 1590 and ends at 1845, inside the frame's height of 2180. One more would still fit, an
    // eighth would not.
    int zeile = 0;
    for (forms::TextBox* t : {&txt_server, &txt_user, &txt_tabelle, &txt_tabelle_der_DB, &txt_Bedingung,
                              &txt_etiketten_benutzerDefiniertlayout_Spaltenname, &temp_load})
      t->Move(120, 240 + 270 * zeile++, 5100, 255);
  }
  picture_Status_Leiste_unten.Move(0, 10520, 15160, 255);
  picture_Status_Leiste_unten.BorderStyle(0);
  benutzerdefiniertes_druckformular.Move(9000, 0, 3000, 255);
  lbl_Orvessa_version_ueberschrift.Move(12000, 0, 1500, 255);
  lbl_Orvessa_version.Move(13500, 0, 1500, 255);
  Lbl_akt_Layout_Name_info.Move(0, 0, 6000, 255);
  // Kept as a replaceable function, and set here so that a caller can exchange it before the
  // window loads. ExitProcess does not return and runs no destructors of local objects, so
  // whatever must survive has to be stored before the call.
  Sofort_beenden = [] { ExitProcess(0); };
  Hauptfenster_anmelden(this);
  // The preview receives the addresses of the window's own members, not copies of their present
  // values. At this point no layout has been chosen and no record set loaded.
  Vorschau_anschliessen({&adoPrimaryRS, &grid, &picture_Status_Leiste_unten, &layout_Dateipfad, &layout_nr, &Anbindung,
                         &Option_Bilder_quelle, &Layouts_nicht_konvertieren, &debug_test});
  grid.on.RowColChange = [this](long, int) { grid_RowColChange(); };

  cmd_zoom_x.Move(120, 960, 145, 230);
  cmd_zoom_x.Caption("-");
  cmd_zoom_x.ToolTipText("Vorschau Tabelle kleiner darstellen [- Taste]");
  cmd_zoom_y.Move(270, 960, 145, 230);
  cmd_zoom_y.Caption("+");
  cmd_zoom_y.ToolTipText("Vorschau Tabelle größer darstellen [+ Taste]");
  cmd_zoom_x.on.Click = [this] { cmd_zoom_x_Click(); };
  cmd_zoom_y.on.Click = [this] { cmd_zoom_y_Click(); };
  lbl_debug_obj_nr.Move(3900, 0, 1400, 240);
  VScroll_picsource.on.Change = [this] { VScroll_picsource_Change(); };
  VScroll_picsource.on.Scroll = [this] { VScroll_picsource_Change(); };
  picSource.on.MouseDown = [this](int, int, double, double) { picSource_MouseDown(); };
  picSource.on.LostFocus = [this] { picSource_LostFocus(); };
  picSource.on.MouseMove = [this](int, int, double, double) { picSource_MouseMove(); };
  Lbl_txtfields[0].ToolTipText("Mit Doppelklick können Textinhalten von Label Objekten temporär geändert werden...");
  Lbl_txtfields.on.DblClick = [this](int i) { Lbl_txtfields_DblClick(i); };
  Kombi_txtFields.on.DblClick = [this](int i) { Kombi_txtFields_DblClick(i); };
  Img_eigene_Datenpfad_teilfeld_show.on.DblClick = [this](int i) { Img_eigene_Datenpfad_teilfeld_show_DblClick(i); };
  // The four control arrays share this handler. The control's index is the number shown, so it
  // does not tell which of the arrays the object belongs to.
  auto objektnummer = [this](int i, int, int, double, double) { Objektnummer_zeigen(i); };
  txtFields.on.MouseMove = objektnummer;
  Kombi_txtFields.on.MouseMove = objektnummer;
  lbl_picBarCode.on.MouseMove = objektnummer;
  Lbl_txtfields.on.MouseDown = objektnummer;
}

frmlabel_queue1::~frmlabel_queue1() = default;

// The order matters: the layout is read before the data, and the data must be there before the
// rest of an XML batch can be printed at the end. Since the timer's restart or a reload can run
// this again on the same object, members such as Anbindung and adoPrimaryRS may still hold values
// from the time before.
void frmlabel_queue1::Form_Load() {
  // 1 to 6: wheel hook, caption, edition, holiday pictures.
  Msg = std::make_unique<MsgHook>();
  Msg->Before = [this](UINT& m, WPARAM& w, LPARAM& l, LRESULT& r) { Msg_Before(m, w, l, r); };
  // The hook is limited to the wheel message, so Msg_Before can treat whatever it receives as a
  // wheel turn without looking at the message number.
  Msg->Hook(hWnd(), {WM_MOUSEWHEEL});
  Caption(pb::Produktname + " " + pb::Anzeigeversion + " [" + layout_nr + "] ");
  benutzerdefiniertes_druckformular.Caption("");
  lbl_Orvessa_version.Caption("");
  lbl_Orvessa_version_ueberschrift.Caption("");
  pb::Editionsdaten_setzen();
  if (pb::Edition == "ORVESSA") feiern::Feiertagsbild_anzeigen();

  // 7 and 8: the edition's menu picture; the small box over the grid's bottom-left corner.
  const std::string ordner = forms::App().Path();
  std::optional<forms::Picture> menuebild;
  // The file is looked for before it is loaded. If it is missing or gives no picture, menuebild
  // stays empty; the ORVESSA edition then uses the drawn bar held in Image_Menu_CV, and other
  // editions leave the menu's picture untouched.
  if (!pb::Menuebilddatei.empty() && GetFileAttributesA((ordner + pb::Menuebilddatei).c_str()) != INVALID_FILE_ATTRIBUTES)
    menuebild = forms::LoadPicture(ordner + pb::Menuebilddatei);
  if (menuebild) {
    Picture_Menu.Picture(*menuebild);
  } else if (pb::Edition == "ORVESSA") {
    Picture_Menu.Picture(Image_Menu_CV.Picture());
  }
  // With the grid as the constructor places it, the box comes to left 105 + 10 = 115 and top 960 +
  // 1275 - 220 = 2015, so its lower edge meets the grid's.
  Picture_tabelle_dupluizieren_bereich_sperren.Move(
      grid.Left() + 10, grid.Top() + grid.Height() - Picture_tabelle_dupluizieren_bereich_sperren.Height());
  Picture_tabelle_dupluizieren_bereich_sperren.BackColor(0x00EBF4F5);
  Picture_tabelle_dupluizieren_bereich_sperren.ZOrder(0);
  Picture_Tabelle_Hintergrund.ZOrder(1);
  cmd_zoom_x.ZOrder(0);
  cmd_zoom_y.ZOrder(0);

  // 9 to 16: debug window, settings, place and size, folders. A failing step is skipped.
  debug_test = zahl(DEBUG);
  if (debug_test == 1) {
    auto& d = forms::Loaded<debug1>();
    d.Show(forms::vbModeless);
    d.Left(0);
    d.Top(forms::Screen().Height() - d.Height());
    d.Width(forms::Screen().Width());
  }
  Layouts_nicht_konvertieren = zahl(NOT_auto_convert_layouts);
  Option_Bilder_quelle = zahl(einstellungen::Option_Bilder_quelle);
  if (debug_test == 1) {
    Frame_Debug.Visible(true);
    Frame_Debug.Top(2400);
    Frame_Debug.ZOrder(0);
  } else {
    Frame_Debug.Visible(false);
  }
  Left(forms::Screen().Width() / 2 - Width() / 2);
  // A window higher than the screen would get a negative top and lose its title bar. For a height
  // of 12720 on a screen of 11520 the sum is 5760 - 6360 - 30 = -630, and 10 is taken instead; on
  // a screen of 16200 it is 1710.
  const double top = forms::Screen().Height() / 2 - Height() / 2 - 30;
  Top(top > 0 ? top : 10);
  // On later starts the folders exist already and the call simply fails, which is why its result
  // is not looked at.
  CreateDirectoryA((ordner + "\\data").c_str(), nullptr);
  CreateDirectoryA((ordner + "\\layouts").c_str(), nullptr);
  Width(Hauptfenster_Breite_aus(Einstellung_roh(einstellungen::Hauptfenster_Breite)));
  Height(10755);
  picture_Status_Leiste_unten.Move(0, 10520);
  Combo_suche_in_Spalte.Clear();
  Lbl_akt_Layout_Name_info.Left(0);

  // 17 to 23: which layout to open: the command line, the remembered file, or the setting.
  const std::string merkdatei = ordner + "\\" + std::string(Datei_Startlayout);
  // The setting has the lowest rank. It is used when there is neither a command line nor a
  // remembered file, and it is then written to that file, which decides from the next start on.
  layout_Dateipfad = Einstellung_roh(cmd_layout_oeffnen_PFAD);
  if (!Befehlszeile.empty()) {
    layout_Dateipfad = Befehlszeile;
    // A path with spaces arrives in quotes, which cannot be part of a Windows file name. The
    // cleaned path is also remembered, so the next start without a command line opens the same
    // layout.
    layout_Dateipfad.erase(std::remove(layout_Dateipfad.begin(), layout_Dateipfad.end(), '"'), layout_Dateipfad.end());
    Zeile_schreiben(merkdatei, layout_Dateipfad);
    Standardlayout_Dateipfad = layout_Dateipfad;
  } else {
    GanzerString.clear();
    std::ifstream in(merkdatei, std::ios::binary);
    if (in) {
      Standardlayout_Dateipfad.clear();
      // The file is read in binary, so the carriage return stays at the end of a line and is cut
      // here. Several lines are joined without a separator, and an existing but empty file gives
      // an empty path.
      while (std::getline(in, GanzerString)) {
        if (!GanzerString.empty() && GanzerString.back() == '\r') GanzerString.pop_back();
        Standardlayout_Dateipfad += GanzerString;
      }
      layout_Dateipfad = Standardlayout_Dateipfad;
    } else {
      Zeile_schreiben(merkdatei, layout_Dateipfad);
    }
  }
  Caption(pb::Produktname + " " + pb::Anzeigeversion + " ");
  if (pb::Edition == "ZEV") varo_connect_laden.Visible(true);
  Layout_wechseln(layout_Dateipfad, " Dateiname: " + layout_Dateipfad);

  // 26 to 31: data source, splash and update check of the database source, the records.
  Anbindung_lesen();
  // Start_erledigt is set after this block, so a second load of the same window object shows no
  // splash and does not advance the update counter again.
  if (Anbindung == "SQL" && !Start_erledigt) {
    auto& splash = forms::Loaded<frmSplash>();
    splash.Show(forms::vbModeless);
    splash.lbl_Progress_Info.Caption("Daten werden geladen. Bitte warten...");
    splash.lbl_Progress_Info.Visible(true);
    if (zahl(Check_online_upd) != 1) {
      if (vb::Val(Einstellung_roh(txt_update_intervall)) == 0) Einstellung_schreiben(intervall, "15");
      // The new counter value is stored before the online tests, so a start without a connection
      // counts too. The tests stop at the first that fails, and the check itself is skipped when
      // no function has been set for it.
      auto z = Updatezaehler_weiterzaehlen(Einstellung_roh(txt_update_intervall), Einstellung_roh(intervall_aktuell));
      Einstellung_schreiben(intervall_aktuell, z.neuer_Wert);
      // No automatic check through a proxy.
      if (z.pruefen && !helfer::Online_ueber_Proxy() && helfer::Online_pruefen() && Updatepruefung) Updatepruefung();
    }
  }
  if (Anbindung == "SQL") {
    Start_erledigt = true;
    // Lets the splash and its text be painted before the load keeps the thread busy.
    forms::DoEvents();
  }
  Daten_laden();
  // The period of the automatic refresh does not depend on the column widths: a narrow XML grid
  // must not keep the timer from ever watching the file.
  AUTO_DB_CONNECT_TIME = vb::CInt(zahl(DB_auto_reconnect)).value_or(AUTO_DB_CONNECT_TIME);
  if (Anbindung == "XML") {
    // The first ten columns are hidden unless debugging is on, when they get a width of 500. Both
    // loops also stop at the number of columns, because an XML table may have fewer than 176.
    for (int i = 0; i <= 9 && i < grid.ColumnCount(); ++i) grid.Columns(i).Width(debug_test == 0 ? 0 : 500);
    for (int i = 20; i <= 175 && i < grid.ColumnCount(); ++i) grid.Columns(i).Width(800);
  }

  // 32 to 34.
  forms::Instance<frmSplash>().Unload();
  forms::Instance<Dialog>().Unload();
  // The rest of an XML print batch that the previous instance handed over after 8 sheets: it
  // stored the index (from 0) of the last record it printed and its range end (one past the last
  // row), so the rest runs from the record after that to the same end. The keys are cleared first:
  // a rest that cannot be printed is not tried again at every start; a run that breaks off again
  // stores its own rest.
  if (Anbindung == "XML" && zahl(von_rest) > 0) {
    // The stored index counts from 0 and names a printed record, while the range counts from 1:
    // index 3 is row 4, so the rest begins at 3 + 2 = 5. With a stored end of 11, rows 5 to 10 are
    // printed. A stored 0 means that nothing was handed over.
    Druck_DS_VON = zahl(von_rest) + 2;
    Druck_DS_BIS = vb::CLng(zahl(bis_rest)).value_or(0);
    Einstellung_schreiben(von_rest, "0");
    Einstellung_schreiben(bis_rest, "0");
    Etiketten_drucken();
  }
  if (!Befehlszeile.empty()) DATEI_SPEICHERN = Befehlszeile;
}

void frmlabel_queue1::Form_Resize() {
  // Each step on its own: a refused one leaves the others.
  const double W = Width(), H = Height();
  VScroll_picsource.Left(W - VScroll_picsource.Width() - 60);
  Picture_Menu_verlaengerung.Width(W - 14500 + 50);
  // The menu picture's top (-120), not its left, as the window was always laid out.
  Picture_Menu_verlaengerung.Left(Picture_Menu.Top() + Picture_Menu.Width());
  Picture_Tabelle_Hintergrund.Height(grid.Height() + grid.Top() + 60);
  // The grid's width is set before the background's, which is derived from it. In a window 15160
  // wide the grid gets 14920 and the background 15120, and the menu's extension starts at -120 +
  // 14520 = 14400 and is 710 wide.
  grid.Width(W - 240);
  picture_Status_Leiste_unten.Top(H - picture_Status_Leiste_unten.Height() - 500);
  Picture_Tabelle_Hintergrund.Width(grid.Width() + 200);
  Picture_Tabelle_Hintergrund.Move(0, 0);
}

// Blocks the window's thread, so no message is handled while it waits. Zero and negative times
// return at once and fractions of a millisecond are cut off. The upper bound stays one below
// 4294967295, which Sleep takes as INFINITE and would never return from.
void frmlabel_queue1::Wait(float Seconds) {
  const double ms = static_cast<double>(Seconds) * 1000;
  if (ms > 0) Sleep(ms < 4294967294.0 ? static_cast<DWORD>(ms) : 4294967294u);
}

void frmlabel_queue1::Form_KeyDown(int& KeyCode, int Shift) {
  // The modifiers are compared for equality, so Ctrl+Shift+P does not print. Plus and minus on the
  // number pad, further down, work with any modifier. KeyCode is left unchanged throughout.
  if (KeyCode == 'P' && Shift == forms::vbCtrlMask) cmd_alle_drucken_Click();
  // Ctrl+F opens the search box, as its button does; not while the button is off (CSV source).
  if (KeyCode == 'F' && Shift == forms::vbCtrlMask && cmd_suche_oeffnen.Enabled()) cmd_suche_oeffnen_Click();
  if (KeyCode == VK_F1 && Shift == 0 && pb::Edition == "ORVESSA") Handbuch_oeffnen();
  if (KeyCode == VK_ADD) cmd_zoom_y_Click();
  if (KeyCode == VK_SUBTRACT) cmd_zoom_x_Click();
}

// ---------------------------------------------------------------------------------------------
// The preview

// The table's height changes over the preview, which keeps its place; the small box over the
// table's bottom-left corner and the background behind the table follow. Each step on its own.
void frmlabel_queue1::cmd_zoom_x_Click() {
  // The start height of 1275 is already below the limit, so the table cannot get smaller than it
  // opens. After one enlargement to 1425, one step leads back to 1275 and the next is refused.
  if (grid.Height() < 1285) return;
  grid.Height(grid.Height() - 150);
  Picture_tabelle_dupluizieren_bereich_sperren.Top(grid.Top() + grid.Height() -
                                                   Picture_tabelle_dupluizieren_bereich_sperren.Height() - 20);
  Picture_Tabelle_Hintergrund.Height(grid.Top() + grid.Height() + 60);
}

void frmlabel_queue1::cmd_zoom_y_Click() {
  // The limit is checked before the step, so the last step may pass it. In a window 10755 high the
  // limit is 9455: a table of 9375 still grows to 9525, and then no further.
  if (grid.Height() > Height() - 1300) return;
  grid.Height(grid.Height() + 150);
  Picture_tabelle_dupluizieren_bereich_sperren.Top(grid.Top() + grid.Height() -
                                                   Picture_tabelle_dupluizieren_bereich_sperren.Height() - 20);
  Picture_Tabelle_Hintergrund.Height(grid.Top() + grid.Height() + 60);
}

void frmlabel_queue1::VScroll_picsource_Change() {
  // The bar moves the preview only while the preview is the wheel's target, which
  // picSource_MouseMove sets. Value 0 puts the top at 2240, value 10 at 1240 and the maximum of 45
  // at -2260, each step moving it by 100.
  if (Mausrad_Ziel != "vorschau") return;
  VScroll_picsource.Max(45);
  // Computed in 16 bits, as the position always was: a result outside them moves nothing.
  const long top = 2240L - 100L * VScroll_picsource.Value();
  if (top < INT16_MIN || top > INT16_MAX) return;
  picSource.Top(static_cast<double>(top));
}

// Only marks the start of a drag: picSource_MouseMove moves the preview while the mark is set, and
// picSource_LostFocus clears it.
void frmlabel_queue1::picSource_MouseDown() { Vorschau_ziehen = true; }

void frmlabel_queue1::picSource_LostFocus() { Vorschau_ziehen = false; }

// Passing over the preview is enough to give it the mouse wheel. After a drag the preview goes to
// the back of the stacking order again, so it does not end up covering the table and the buttons.
void frmlabel_queue1::picSource_MouseMove() {
  Mausrad_Ziel = "vorschau";
  if (!Vorschau_ziehen) return;
  oberflaeche::Fenster_ziehen(picSource);
  picSource.ZOrder(1);
}

void frmlabel_queue1::Lbl_txtfields_DblClick(int Index) {
  forms::Label* f = Lbl_txtfields.at(Index);
  // The objects come and go with the layout, so an index without an object is possible and does
  // nothing.
  if (!f) return;
  // Cancel answers "": the object is emptied, and the print run leaves empty texts out.
  const auto neu = forms::InputBox("Geben Sie hier einen neuen Text ein:", "Vorschau Text ändern", f->Caption());
  Text_voruebergehend(etikettenlayout::Art::Lbl_txtfields, Index, neu.value_or(""));
}

// Works like Lbl_txtfields_DblClick, for combination fields: the new text goes to the preview's
// object and not into the layout file, and a cancelled input empties the object here too.
void frmlabel_queue1::Kombi_txtFields_DblClick(int Index) {
  forms::Label* f = Kombi_txtFields.at(Index);
  if (!f) return;
  const auto neu = forms::InputBox("Text temporär ändern:", "Vorschau Text ändern", f->Caption());
  Text_voruebergehend(etikettenlayout::Art::Kombi_txtFields, Index, neu.value_or(""));
}

void frmlabel_queue1::Img_eigene_Datenpfad_teilfeld_show_DblClick(int Index) {
  forms::Image* b = Img_eigene_Datenpfad_teilfeld_show.at(Index);
  if (!b) return;
  forms::Instance<bildbetrachter>().Zeigen(b->Picture());
}

void frmlabel_queue1::Objektnummer_zeigen(int Index) { lbl_debug_obj_nr.Caption(vb::CStr(static_cast<std::int32_t>(Index))); }

void frmlabel_queue1::cmd_suche_oeffnen_Click() { forms::Instance<frmlabel_queue1_suche>().Show(forms::vbModeless); }

// Cancel is left alone, so this handler never keeps the window open. The width is stored and the
// backup started before either way out, because the first of them may end the process on the spot.
void frmlabel_queue1::Form_Unload(int& Cancel) {
  (void)Cancel;
  forms::Screen().MousePointer = forms::vbDefault;
  Einstellung_schreiben(einstellungen::Hauptfenster_Breite, vb::CStr(Width()));
  if (zahl(Check_dasi) == 1) oberflaeche::Datensicherung_starten();
  // A setting that is missing counts as 0 and therefore ends the process. The other branch closes
  // the other windows as well, but lets the program run out by itself, and for that it has to put
  // the window's original procedure back.
  if (zahl(Check_taskkill) == 0) {
    // End at once, but this program only (never other copies by name), and not before the other
    // windows had their say: unsaved work in them is not thrown away unasked.
    for (forms::Form* f : forms::Forms())
      if (f != this) f->Unload();
    if (Sofort_beenden) Sofort_beenden();
    // Reached when Sofort_beenden is empty or has been replaced by a function that returns. The
    // other windows are closed by then, so the ordinary way out below is not needed.
    return;
  }
  forms::DoEvents();
  helfer::Fensterprozedur_wiederherstellen(hWnd());
  for (forms::Form* f : forms::Forms())
    if (f != this) f->Unload();
}

void frmlabel_queue1::Msg_Before(UINT& uMsg, WPARAM& wParam, LPARAM& lParam, LRESULT& retVal) {
  (void)uMsg;
  (void)lParam;
  (void)retVal;
  // The target is the area the mouse moved over last. Before the first such move it may name
  // neither bar, and the wheel then does nothing.
  forms::ScrollBar* bar = Mausrad_Ziel == "vorschau" ? static_cast<forms::ScrollBar*>(&VScroll_picsource)
                          : Mausrad_Ziel == "grid"   ? static_cast<forms::ScrollBar*>(&VScroll_grid)
                                                     : nullptr;
  if (!bar) return;
  const int step = bar->LargeChange();
  // The high word carries the signed turn, but HIWORD gives it unsigned: -120 arrives as 65416.
  // Without the cast to short, every turn would count as away from the user.
  const bool zum_Benutzer = static_cast<short>(HIWORD(wParam)) < 0;
  // One message moves the bar by one LargeChange, whatever the size of the turn, and the clamp
  // holds it at the ends: at 45 of 45, a further turn toward the user stays at 45. The bar's
  // Change handler then moves the preview or the table.
  bar->Value(std::clamp(bar->Value() + (zum_Benutzer ? step : -step), bar->Min(), bar->Max()));
  forms::DoEvents();
}

void frmlabel_queue1::Anbindung_lesen() { Anbindung = Anbindung_Hauptfenster(Einstellung_roh(Option_Anbindung), Anbindung); }

void frmlabel_queue1::Datensatz_loeschen() {
  // The database source runs a query that gives every row once, so nothing is to be dropped;
  // the deletion is in memory only in any case.
  if (Anbindung == "MDB" || Anbindung == "CSV" || Anbindung == "SQL") return;
  // When called from Daten_laden, this is reached for "KEINE": the three sources above have
  // returned, and XML is not bound there at all.
  if (!adoPrimaryRS.Delete()) adoPrimaryRS.Update();
}

void frmlabel_queue1::Server_fehlt_melden() {
  // Splash and progress box are closed first, so that neither stays in front of the message.
  // Fehlerbericht does the same for that reason.
  forms::Instance<frmSplash>().Unload();
  forms::Instance<Dialog>().Unload();
  forms::MsgBox("Bitte in den Einstellungen erst eine Verbindung zu einem Server eintragen", forms::vbExclamation);
}

void frmlabel_queue1::Fehlerbericht(const std::string& schrittmarke, const db::Error& fehler) {
  forms::Instance<frmSplash>().Unload();
  forms::Instance<Dialog>().Unload();
  const std::string text = schrittmarke +
                           " Es ist leider ein Fehler beim laden der Daten aufgetreten. Folgende Hinweise können eventuell "
                           "weiterhelfen:\r\r Fehlernummer: " +
                           std::to_string(fehler.Number) + "\r\r Fehlerbeschreibung: " + fehler.Description +
                           "\r\r Verbindung zur Datenbank konnte nicht hergestellt werden. Überprüfen Sie die "
                           "Verbindungseinstellungen.";
  forms::MsgBox(text, forms::vbExclamation, pb::Edition + " Ruduvuvaduvuru - Verbindung Fehler");
  // The number is searched in the finished text, so it is found with or without a minus sign, and
  // also when it appears only in the description.
  if (text.find("2147467259") != std::string::npos) Treiber_anbieten();
}

void frmlabel_queue1::Treiber_anbieten() {
  if (forms::MsgBox("Wenn die SQL Server Einstellungen korrekt sind und dieser auch erreichbar ist, kann die "
                    "Installation eines SQL Treibers  dieses Problem u.U. lösen. Soll die Installation nun gestartet "
                    "werden?",
                    forms::vbYesNo, "SQL Treiber fehlt") != forms::vbYes)
    return;
  std::string ordner = forms::App().Path();
  // The program's path ends in a backslash when it is the root of a drive and has none otherwise.
  // Adding it only where it is missing lets the file names below be appended directly.
  if (ordner.empty() || ordner.back() != '\\') ordner += "\\";
  std::string installer, treiber;
  // If both installers are in the program folder, the 5.1.6 one wins. Each is paired with its own
  // driver name, which is written to the settings once the installer has been started. Without
  // either file the user is offered the download page.
  if (GetFileAttributesA((ordner + "mysql-connector-odbc-5.1.6-win32.msi").c_str()) != INVALID_FILE_ATTRIBUTES) {
    installer = "mysql-connector-odbc-5.1.6-win32.msi";
    treiber = "MySQL ODBC 5.1 Driver";
  } else if (GetFileAttributesA((ordner + "myodbc_2_50_39_nt.exe").c_str()) != INVALID_FILE_ATTRIBUTES) {
    installer = "myodbc_2_50_39_nt.exe";
    treiber = "MySQL";
  }
  if (!installer.empty()) {
    forms::MsgBox("Starte nun MySQL Treiber Installation \rSollte Die Installation nicht automatisch starten, führen Sie "
                  "das Setup manuell über den vorhandenen Start Menu Eintrag oder rufen Sie den Installer " +
                  ordner + installer + " selbst auf.");
    oberflaeche::Oeffnen(ordner + installer);
    config::INI_schreiben("Einstellungen", "txt_DBSQL_Driver ", treiber);
    return;
  }
  if (forms::MsgBox("Die Installationsdatei " + ordner +
                        " wurde nicht gefunden. \r\rSoll diese nun heruntergelaen werden?\r(Bestätigen Sie die Frage mit "
                        "JA und führen Sie die Datei nach dem Herunterladen bitte aus um die Installation zu starten.)",
                    forms::vbYesNo, " ") == forms::vbYes)
    oberflaeche::Oeffnen(std::string(pb::Downloadserver_ORVESSA) + "/orvessadrucker/treiber/");
}

// One rule for every load that fails, wherever it fails: the queue is empty. The grid shows no row
// and the print command finds none, so no row of an earlier load passes for the current queue.
void frmlabel_queue1::Warteschlange_leeren() {
  // The grid lets go of the record set before it is closed, so it is never bound to a closed one.
  grid.DataSource(nullptr);
  adoPrimaryRS.Close();
}

// Reloads the queue from the source now set. True does not mean that rows were loaded: a missing
// server, a reported error and an empty table return true as well, because the user needs no
// further message. False means that no open record set was left to bind. The early returns also
// skip the end of the method, so DRUCKER and letzter_Import keep their values.
bool frmlabel_queue1::Daten_laden() {
  Anbindung_lesen();
  cmd_suche_oeffnen.Enabled(Anbindung != "CSV");
  const std::string spalte = Einstellung_roh(etiketten_benutzerDefiniertlayout_Spaltenname);
  txt_etiketten_benutzerDefiniertlayout_Spaltenname.Text(spalte);
  // An emptied setting does not clear the name: the one from an earlier load goes on being used,
  // and "Etiketten_Layout" is taken only if there was none.
  if (!spalte.empty()) Layout_Spaltenname = spalte;
  if (Layout_Spaltenname.empty()) Layout_Spaltenname = "Etiketten_Layout";
  adoVerbindung = db::Connection();
  std::string schrittmarke = "A1";
  // Unbound first, because the load below replaces the rows the grid is showing. The early returns
  // for a failure or an empty table leave it unbound.
  grid.DataSource(nullptr);
  benutzerdefiniertes_druckformular.DataSource(nullptr);  // the record set is about to be replaced
  forms::DoEvents();

  if (Anbindung == "SQL") {
    const auto e = sql_quelle::Einstellungen_lesen();
    // The debug panel shows what this load uses; the password stays out of every control.
    txt_server.Text(e.server);
    txt_user.Text(e.user);
    txt_tabelle.Text(e.datenbank);
    txt_tabelle_der_DB.Text(e.tabelle);
    txt_Bedingung.Text(e.bedingung);
    temp_load.Text(Einstellung_roh(txt_DBSQL_Driver));
    SQL_Treiber = e.treiber;
    auto r = sql_quelle::Laden(e, Layout_Spaltenname, forms::App().Path() + "\\" + std::string(Datei_Spalten_SQL),
                               Suche, Sortierung, adoVerbindung, adoPrimaryRS);
    schrittmarke = r.Schrittmarke;
    switch (r.ausgang) {
      case sql_quelle::Ausgang::Server_fehlt:
        Warteschlange_leeren();
        Server_fehlt_melden();
        forms::Instance<formen::einstellungen>().Show(forms::vbModal);
        return true;
      case sql_quelle::Ausgang::Fehler:
        Warteschlange_leeren();
        Fehlerbericht(schrittmarke, r.fehler);
        return true;
      // Only the highest id is noted. The column list, the query texts and the version label stay
      // as the previous load left them.
      case sql_quelle::Ausgang::Leere_Tabelle:
        letzte_max_ID = r.max_id;
        return true;
      case sql_quelle::Ausgang::Weiter:
        break;
    }
    // An empty table remembers no maximum: the timer finds nothing new until a load with rows.
    letzte_max_ID = r.max_id;
    // The column list is filled anew; an active search keeps its column.
    Suchspalte_gemerkt = SQL_STRING_suche.empty() ? std::string() : Combo_suche_in_Spalte.Text();
    Combo_suche_in_Spalte.Clear();
    for (const auto& s : r.Spaltenliste) Combo_suche_in_Spalte.AddItem(s);
    if (!Suchspalte_gemerkt.empty()) Combo_suche_in_Spalte.Text(Suchspalte_gemerkt);
    if (r.Layoutspalte) Layoutspalte_vorhanden = true;
    if (r.Version) {
      lbl_Orvessa_version.Caption(*r.Version);
      if (!r.Version->empty()) lbl_Orvessa_version_ueberschrift.Caption(pb::Versionsbezeichnung);
    }
    GanzerString.clear();
    SQL_Spaltenliste = r.SQL_Spaltenliste;
    SQL_string = r.SQL_string;
    // There is no return after this message. If the query left the record set closed, the test
    // before the binding further down makes the method return false, and cmd_refresh_Click then
    // adds its own message.
    if (r.Abfrage_fehlgeschlagen) {
      forms::Instance<frmSplash>().Unload();
      forms::Instance<Dialog>().Unload();
      forms::MsgBox("SQL Abfrage: " + SQL_string +
                        " konnte nicht ausgeführt werden. Entweder Verbindungsproblem oder Fehler in der Abfrage.",
                    forms::vbCritical, " ");
    }
  } else if (Anbindung == "CSV") {
    const auto e = csv_quelle::Einstellungen_lesen();
    temp_load.Text(e.Datei);
    auto r = csv_quelle::Laden(e, forms::App().Path(), adoPrimaryRS);
    schrittmarke = r.Schrittmarke;
    // This end of the load empties the queue without a message, unlike the error case below it.
    if (r.ausgang == csv_quelle::Ausgang::Ladeende) {
      Warteschlange_leeren();
      return true;
    }
    if (r.ausgang == csv_quelle::Ausgang::Fehler) {
      Warteschlange_leeren();
      Fehlerbericht(schrittmarke, r.fehler);
      return true;
    }
    // The search columns are replaced only when the load brought a new list; otherwise the entries
    // already in the box stay.
    if (r.Spaltenliste_neu) {
      Combo_suche_in_Spalte.Clear();
      for (const auto& s : r.Spaltenliste) Combo_suche_in_Spalte.AddItem(s);
    }
    Spaltenanzahl = r.Spaltenanzahl;
  } else if (Anbindung == "MDB") {
    const auto e = mdb_quelle::Einstellungen_lesen();
    // The debug panel shows what this load uses; the password stays out of every control.
    txt_server.Text(e.datei);
    txt_tabelle.Text(e.tabelle);
    auto r = mdb_quelle::Laden(e, Layout_Spaltenname, Suche, Sortierung, adoPrimaryRS);
    schrittmarke = r.Schrittmarke;
    switch (r.ausgang) {
      case mdb_quelle::Ausgang::Server_fehlt:
        Warteschlange_leeren();
        Server_fehlt_melden();
        forms::Instance<formen::einstellungen>().Show(forms::vbModal);
        return true;
      case mdb_quelle::Ausgang::Fehler:
        Warteschlange_leeren();
        Fehlerbericht(schrittmarke, r.fehler);
        return true;
      case mdb_quelle::Ausgang::Weiter:
        break;
    }
    // The chosen column is read before Clear and put back after the list is refilled. Without an
    // active search nothing is put back.
    Suchspalte_gemerkt = SQL_STRING_suche.empty() ? std::string() : Combo_suche_in_Spalte.Text();
    Combo_suche_in_Spalte.Clear();
    for (const auto& s : r.Spaltenliste) Combo_suche_in_Spalte.AddItem(s);
    if (!Suchspalte_gemerkt.empty()) Combo_suche_in_Spalte.Text(Suchspalte_gemerkt);
    if (r.Layoutspalte) Layoutspalte_vorhanden = true;
    SQL_string = r.SQL_string;
  } else if (Anbindung == "KEINE") {
    // The returned error counts as true when something went wrong. On success the record set holds
    // the empty queue of a window without a source, and goes through the same binding as the
    // others.
    if (auto fehler = mdb_quelle::Leer_laden(adoPrimaryRS)) {
      Warteschlange_leeren();
      Fehlerbericht("KEINE-ANBINDUNG -A2", fehler);
      return true;
    }
  }

  if (!Anbindung.empty() && Anbindung != "XML") {
    // The status bar names the current record's own layout file, when the queue has that column.
    if (Anbindung == "SQL" || Anbindung == "MDB") {
      if (Layoutspalte_vorhanden) {
        if (benutzerdefiniertes_druckformular.DataSource(&adoPrimaryRS))
          benutzerdefiniertes_druckformular.DataField(Layout_Spaltenname);
      } else {
        benutzerdefiniertes_druckformular.DataField("");
      }
    }
    // After the query's own message the record set holds no queue: binding it fails, and that
    // second failure is the caller's to report.
    if (!adoPrimaryRS.IsOpen()) return false;
    grid.DataSource(&adoPrimaryRS);
    Datensatz_loeschen();
    forms::DoEvents();
    // A provisional range. VScroll_grid_Change replaces it with the real number of rows at the
    // first scroll position that fits.
    VScroll_grid.Max(200);
  } else {
    // For XML, and when no source is set, nothing has been read above: the record set keeps the
    // rows it had, and the grid stays unbound after this method.
    forms::Instance<frmSplash>().Unload();
    forms::Instance<Dialog>().Unload();
  }
  DRUCKER = Einstellung_roh(Combo_Drucker_Auswahl);
  // The time is filled in only when there is none yet, so an ordinary reload does not renew it.
  // Code that wants a fresh time has to clear it before loading.
  if (letzter_Import.empty() || letzter_Import == "00:00:00") letzter_Import = zeitgeber::Jetzt_text();
  return true;
}

// Shows the progress box without buttons while Daten_laden runs, with DoEvents so that it is
// painted before the load blocks. On false the box is left loaded, and cmd_refresh_Click hides it
// before its message.
bool frmlabel_queue1::Daten_aktualisieren() {
  auto& d = forms::Loaded<Dialog>();
  d.Show(forms::vbModeless);
  d.cmd_ok.Visible(false);
  d.cmd_abbruch.Visible(false);
  d.Fortschritt.Visible(false);
  d.Label1.Caption("Aktualisiere Daten...");
  d.Label2.Caption("Bitte warten");
  forms::DoEvents();
  if (!Daten_laden()) return false;
  d.Unload();
  return true;
}

void frmlabel_queue1::cmd_refresh_Click() {
  // A refresh also drops search and sorting, but only together with taking over the interval. A
  // number outside the 16-bit range, such as 40000, gives no value: the old interval, search and
  // sorting then all stay.
  if (auto minuten = vb::CInt(zahl(DB_auto_reconnect))) {
    AUTO_DB_CONNECT_TIME = *minuten;
    Suche.reset();
    Sortierung.reset();
    SQL_STRING_suche.clear();
    SQL_STRING_sortierung.clear();
  }
  Combo_suche_in_Spalte.Text("");
  if (Daten_aktualisieren()) return;
  if (auto& d = forms::Instance<Dialog>(); d.Loaded()) d.Hide();
  forms::MsgBox("Die Daten konnten nicht vollständig geladen werden. Bitte starten Sie das Programm einmal neu.",
                forms::vbInformation);
}

void frmlabel_queue1::cmd_suche_Click() {
  const std::string spalte = Combo_suche_in_Spalte.Text();
  if (spalte.empty()) {
    forms::MsgBox("Bitte erst eine Spalte wählen in deren Suchwort durchsucht werden soll!", forms::vbExclamation, "Suche");
    return;
  }
  if (txt_Suchstring.Text().empty()) txt_Suchstring.Text("%");
  std::string text = txt_Suchstring.Text();
  // Only spaces are trimmed, at both ends. A text of nothing but spaces becomes empty, which makes
  // the pattern '%%' and matches any text.
  const auto a = text.find_first_not_of(' ');
  text = a == std::string::npos ? std::string() : text.substr(a, text.find_last_not_of(' ') - a + 1);
  // The loaders are given Suche, while the string is kept beside it and tells Daten_laden, by not
  // being empty, to preserve the chosen column. For column Name and the input " Mei " it reads "
  // where Name Like '%Mei%'". Both have to be set and cleared together.
  Suche = sql_quelle::Suche{spalte, text};
  SQL_STRING_suche = " where " + spalte + " Like '%" + text + "%'";
  if (!Sortierspalte.empty()) {
    Sortierung = sql_quelle::Sortierung{Sortierspalte, Sortierrichtung == "rückwärts"};
    SQL_STRING_sortierung = " Order by " + Sortierspalte + (Sortierrichtung == "rückwärts" ? " DESC " : " ASC ");
  }
  Daten_aktualisieren();
}

void frmlabel_queue1::grid_HeadClick(int ColIndex) {
  Sortierspalte = grid.Columns(ColIndex).Caption();
  if (!Sortierspalte.empty()) {
    // There is one direction for the whole table, not one per column. If Name was just sorted
    // forwards, a click on another heading sorts that one backwards. Any value other than
    // "vorwärts" turns into it, so an unset direction starts forwards. An active search stays in
    // force.
    Sortierrichtung = Sortierrichtung == "vorwärts" ? "rückwärts" : "vorwärts";
    Sortierung = sql_quelle::Sortierung{Sortierspalte, Sortierrichtung == "rückwärts"};
    SQL_STRING_sortierung = " Order by " + Sortierspalte + (Sortierrichtung == "rückwärts" ? " DESC " : " ASC ");
  }
  Daten_aktualisieren();
}

void frmlabel_queue1::grid_MouseMove() {
  // The table takes the wheel only if it has a current row and more than one record; otherwise the
  // previous target keeps it.
  if (grid.Bookmark() > 0 && adoPrimaryRS.RecordCount() > 1) Mausrad_Ziel = "grid";
}

void frmlabel_queue1::VScroll_grid_Change() {
  const int v = VScroll_grid.Value();
  // A closed record set counts as -1 and is refused by the test below, as is a queue of more than
  // 32767 rows or a position beyond the last row. In these cases the remembered position stays as
  // well.
  const long zeilen = adoPrimaryRS.IsOpen() ? adoPrimaryRS.RecordCount() : -1;
  if (zeilen >= 0 && zeilen <= 32767 && v <= zeilen) {
    VScroll_grid.Max(static_cast<int>(zeilen));
    const int vorher = letzter_Scrollwert.value_or(0);
    // Only the direction counts, not the distance: going from 3 to 10 scrolls the table by one
    // row. Without a remembered position the comparison starts at 0.
    if (vorher < v) grid.Scroll(0, 1);
    if (vorher > v) grid.Scroll(0, -1);
    letzter_Scrollwert = v;
  }
  forms::DoEvents();
}

void frmlabel_queue1::txt_Suchstring_Change() {
  forms::DoEvents();
  std::string t = txt_Suchstring.Text();
  // Apostrophes are removed because the text is later placed between apostrophes in the search
  // string. This test also ends the repetition: if setting the text raises Change again, the
  // second pass finds none and returns.
  if (t.find('\'') == std::string::npos) return;
  t.erase(std::remove(t.begin(), t.end(), '\''), t.end());
  txt_Suchstring.Text(t);
}

void frmlabel_queue1::txt_Suchstring_KeyPress(int& KeyAscii) {
  if (KeyAscii == 13) cmd_suche_Click();
}

// ---------------------------------------------------------------------------------------------
// The print run, with the window's controls and the progress box.

namespace {

// Joins the print run to this window. Settings are copied in when it is built and three results
// are copied out when it is destroyed, while the cancel flag is handed to the base directly, so a
// click in the progress box is seen during the run. The window must outlive it.
class Druckanschluss : public etikettendruck::Druckfenster {
 public:
  explicit Druckanschluss(frmlabel_queue1& w) : Druckfenster(w.abbruch), w_(w) {
    DRUCKER = w.DRUCKER;
    Druck_DS_VON = w.Druck_DS_VON;
    Druck_DS_BIS = w.Druck_DS_BIS;
    DRUCK_Zeile_Beginn = w.DRUCK_Zeile_Beginn;
    Anbindung = w.Anbindung;
    Orvessa = programm_bezeichnungen::Edition == "ORVESSA";
    Medikation_Anzahl_zu_hoch = w.Medikation_Anzahl_zu_hoch;
    Zweitkarte_aktiv = w.Zweitkarte_aktiv;
  }
  // Writing back here covers every way out of the run, except a process that ends in Neu_starten.
  // The print command relies on it, because it reads Druck_abgebrochen right after
  // Etiketten_drucken returns. It also happens after a mere plan, which overwrites the same three
  // fields.
  ~Druckanschluss() override {
    w_.Medikation_Anzahl_zu_hoch = Medikation_Anzahl_zu_hoch;
    w_.Zweitkarte_aktiv = Zweitkarte_aktiv;
    w_.Druck_abgebrochen = abgebrochen;
  }

  Etikettenvorschau& Vorschau() override { return w_; }
  db::Recordset& Datensatz() override { return w_.adoPrimaryRS; }
  std::string Layout_in_Gebrauch() override { return w_.layout_Dateipfad; }

  // The plan asks the window's own choice of layouts, read from the files and the queue's rows.
  etikettendruck::Bogenmass Mass(const std::string& layout) override { return wahl().Mass(layout); }
  std::optional<std::string> Benutzerlayout(long d, const std::string& layout) override {
    return wahl().Benutzerlayout(d, layout);
  }
  bool Medikation_zu_hoch(long d, const std::string& layout) override { return wahl().Medikation_zu_hoch(d, layout); }
  Ersatz Ersatzlayout(long d, const std::string& layout) override { return wahl().Ersatzlayout(d, layout); }
  std::optional<std::string> Standardlayout(const std::string& layout) override { return wahl().Standardlayout(layout); }

  // Leaving the print mode makes the grid visible again but does not bind it; Grid_binden does
  // that separately. The DoEvents calls let the changes be painted before the run occupies the
  // thread.
  void Druckmodus(bool an) override {
    if (an) {
      // Unbound, the grid does not repaint while the cursor moves from record to record.
      w_.grid.DataSource(nullptr);
      w_.Picture_tabelle_dupluizieren_bereich_sperren.Visible(false);
      forms::DoEvents();
      w_.grid.Visible(false);
      w_.Label_print_msg.Visible(true);
      w_.Label_print_msg.ZOrder(0);
      forms::DoEvents();
      w_.VScroll_grid.Visible(false);
    } else {
      w_.Label_print_msg.Visible(false);
      w_.Label_print_msg.Caption("Daten werden gedruckt. Bitte warten...");
      w_.Picture_tabelle_dupluizieren_bereich_sperren.Visible(true);
      w_.grid.Visible(true);
    }
  }
  void Fortschritt(long gedruckt, long n) override {
    auto& d = forms::Instance<Dialog>();
    // The box is opened for the first label only, so one that was closed later in the run does not
    // come back.
    if (gedruckt == 1 && !d.Loaded()) d.Show(forms::vbModeless);
    if (!d.Loaded()) return;  // closed for a message; the run goes on without it
    // The maximum has to be set before the value. If an earlier run left it at 5, the sixth label
    // of a run of 12 would otherwise be refused.
    d.Fortschritt.Max(static_cast<int>(n));
    d.Fortschritt.Value(static_cast<int>(gedruckt));  // refused above the maximum
    // vb::Str puts a space before a positive number, so the third of twelve labels reads "3 von
    // 12" with two spaces.
    const std::string zahl = std::to_string(gedruckt) + " von " + vb::Str(static_cast<double>(n));
    d.Label1.Caption("Sende Daten zum Drucker (" + zahl + ")");
    w_.Label_print_msg.Caption("Daten werden gedruckt (" + zahl + ")");
    d.Label2.Caption("bitte warten...");
    // Daten_aktualisieren hides this button in the same box, so it has to be shown again here.
    d.cmd_abbruch.Visible(true);
  }
  void Pause_melden() override {
    auto& d = forms::Instance<Dialog>();
    if (d.Loaded()) d.Label1.Caption("Lege Pause zu gunsten der System Performance für 2 Sek. ein...");
  }
  void Fortschritt_schliessen() override { forms::Instance<Dialog>().Unload(); }
  void Benutzerlayout_laden() override { w_.Benutzerlayout_laden(); }
  void Medikation_pruefen() override {
    // The flag exists both here and in the window, and the window's methods work on their own
    // copy. It is therefore handed over before the call and fetched afterwards; without this the
    // run would go on with an outdated answer. Ersatzlayout_laden does the same.
    w_.Medikation_Anzahl_zu_hoch = Medikation_Anzahl_zu_hoch;
    w_.Medikation_pruefen();
    Medikation_Anzahl_zu_hoch = w_.Medikation_Anzahl_zu_hoch;
  }
  void Ersatzlayout_laden() override {
    w_.Medikation_Anzahl_zu_hoch = Medikation_Anzahl_zu_hoch;
    w_.Ersatzlayout_laden();
    Medikation_Anzahl_zu_hoch = w_.Medikation_Anzahl_zu_hoch;
  }
  void Standardlayout_laden() override { w_.Standardlayout_zurueck(); }
  bool Weiter_drucken() override {
    return forms::MsgBox("8 Seiten wurden zum Drucker gesendet. Sollen nun die nächsten Etiketten gedruckt werden?",
                         forms::vbYesNo, "Drucken") == forms::vbYes;
  }
  void Neu_starten() override {
    // The path is quoted because it may contain spaces. The new instance is started before this
    // one ends, so whatever it is to find in the settings must have been written before this
    // method is called.
    forms::Shell(std::string("\"").append(forms::App().Path()) + "\\varo.exe\"", 1);
    forms::DoEvents();
    if (w_.Sofort_beenden) w_.Sofort_beenden();
  }
  void Ini_schreiben(const std::string& k, const std::string& v) override { config::INI_schreiben("Einstellungen", k, v); }
  void Warten(float s) override { w_.Wait(s); }
  void Grid_binden() override {
    auto& rs = w_.adoPrimaryRS;
    // A closed record set leaves the grid unbound, and so does a source not named below. Database
    // and CSV queues go back to their first record; an XML queue stays where it is, and its column
    // widths are set again after the binding.
    if (!rs.IsOpen()) return;
    if (Anbindung == "SQL") {
      if (w_.Layoutspalte_vorhanden && w_.benutzerdefiniertes_druckformular.DataSource(&rs))
        w_.benutzerdefiniertes_druckformular.DataField(w_.Layout_Spaltenname);
      w_.grid.DataSource(&rs);
      rs.MoveFirst();
    } else if (Anbindung == "CSV" || Anbindung == "MDB") {
      w_.grid.DataSource(&rs);
      rs.MoveFirst();
    } else if (Anbindung == "XML") {
      w_.grid.DataSource(&rs);
      for (int i = 0; i <= 9; ++i) w_.grid.Columns(i).Width(0);
      for (int i = 20; i <= 175; ++i) w_.grid.Columns(i).Width(800);
    }
  }

 private:
  // Collects what the layout choice needs to know. Paths, label measures and the maximum are
  // copied at this moment, but the functions that read rows refer to the window's live record set.
  static etikettendruck::Layoutwahl::Daten Wahl(frmlabel_queue1& w) {
    etikettendruck::Layoutwahl::Daten d;
    d.programmordner = forms::App().Path();
    d.standard = w.Standardlayout_Dateipfad;
    d.layout = w.layout_Dateipfad;
    d.mass = etikettendruck::Bogenmass_von(w);
    d.maximum = w.check_max_med_anzahl.Text();
    const db::Recordset& rs = w.adoPrimaryRS;
    auto wert = [&rs](long datensatz, const std::string& spalte) -> std::optional<std::string> {
      const long i = rs.IsOpen() ? rs.FieldIndex(spalte) : -1;
      db::Value v;
      // Records are counted from 0 here and from 1 in the record set, so record 3 is read as row
      // 4. A closed record set, an unknown column and a failed read all give no value, which stays
      // distinguishable from an empty text.
      if (i < 0 || !rs.GetAt(datensatz + 1, static_cast<std::size_t>(i), v).ok()) return std::nullopt;
      return v.ToText();
    };
    // The per-record label follows the record only where the queue has the column (database
    // source); elsewhere it keeps its caption.
    if (w.Anbindung == "SQL" && w.Layoutspalte_vorhanden) {
      d.layoutname = [wert, spalte = w.Layout_Spaltenname](long datensatz) { return wert(datensatz, spalte).value_or(""); };
    } else {
      // The caption is copied now, so every record gets the same name, even if the label's text
      // changes during the run.
      d.layoutname = [name = w.benutzerdefiniertes_druckformular.Caption()](long) { return name; };
    }
    d.spalte = wert;
    return d;
  }

  // Taken when the plan first asks: the run has set up the preview by then.
  etikettendruck::Layoutwahl& wahl() {
    // Built once and then kept for the life of this object. Layout switches made while printing do
    // not reach it, so the plan goes on judging by the layout that was in use at the first
    // question.
    if (!wahl_) wahl_.emplace(Wahl(w_));
    return *wahl_;
  }

  frmlabel_queue1& w_;
  std::optional<etikettendruck::Layoutwahl> wahl_;
};

}  // namespace

// Expects printer, range and start row in the window's fields, with the end of the range one past
// the last row. The results are in those fields only once the local object is gone, which is when
// this method returns.
void frmlabel_queue1::Etiketten_drucken() {
  Druckanschluss a(*this);
  etikettendruck::Etiketten_drucken(a);
}

// Uses the same connection object as the print run, so the plan is made from the same settings and
// the same layout rules as a real print.
etikettendruck::Druckplan frmlabel_queue1::Druckplan() {
  Druckanschluss a(*this);
  return etikettendruck::Plan(a);
}

void frmlabel_queue1::Standardlayout_zurueck() {
  // Without a result there is nothing to go back to, and the current layout stays loaded.
  if (auto w = etikettendruck::Standardlayout_wahl(layout_Dateipfad, Standardlayout_Dateipfad))
    Layout_wechseln(w->pfad, w->hinweis);
}

// Switches the layout in use: path, name and captions are set first, and the layout is read last.
// Standardlayout_Dateipfad is deliberately not touched, since a print run also switches here for
// single records and needs that path to return. Callers that carry out the user's own choice set
// it themselves.
void frmlabel_queue1::Layout_wechseln(const std::string& pfad, const std::string& hinweis) {
  layout_Dateipfad = pfad;
  layout_nr = layoutdatei::Layoutdatei(pfad).Name();
  Lbl_akt_Layout_Name_info.Caption(" aktuelles Layout: " + layout_nr);
  Lbl_akt_Layout_Name_info.ToolTipText(hinweis);
  Layout_einlesen();
}

void frmlabel_queue1::cmd_entwurf_Click() {
  if (Entwurf_zeigen) Entwurf_zeigen(layout_Dateipfad);
}

void frmlabel_queue1::cmd_layout_oeffnen_Click() {
  auto& manager = forms::Instance<Dateimanager>();
  manager.mainfenster_dateimanager = "frmlabel_queue1_laden";
  // Only what this choice answers counts, never a path left from an earlier one.
  DATEI_SPEICHERN.clear();
  manager.Show(forms::vbModal);
  // Switched on and off again, which brings the window to the front after the dialog without
  // keeping it above other programs.
  Topmost(true);
  Topmost(false);
  if (DATEI_SPEICHERN.empty()) return;
  Layout_wechseln(DATEI_SPEICHERN, " Dateiname: " + DATEI_SPEICHERN);
  // The path is remembered in the file that Form_Load reads, so the choice survives a restart, and
  // the next line makes it the layout a print run returns to.
  Zeile_schreiben(forms::App().Path() + "\\" + std::string(Datei_Startlayout), layout_Dateipfad);
  Standardlayout_Dateipfad = layout_Dateipfad;
}

void frmlabel_queue1::Medikation_pruefen() {
  lbl_warning_max_med_anzahl.Visible(false);
  // A layout without a maximum checks nothing, and a flag left from another record is no reason
  // for a second card.
  Medikation_Anzahl_zu_hoch = false;
  const std::string max = check_max_med_anzahl.Text();
  // The check applies to the current record. A closed record set or a column the queue lacks gives
  // no value instead of an empty one, and without a row over the maximum the warning stays hidden
  // and the flag false.
  auto zeile = etikettendruck::Medikation_ueber_Maximum(max, [this](const std::string& spalte) -> std::optional<std::string> {
    db::Value v;
    if (!adoPrimaryRS.IsOpen() || !adoPrimaryRS.Get(spalte, v).ok()) return std::nullopt;
    return v.ToText();
  });
  if (!zeile) return;
  lbl_warning_max_med_anzahl.Caption(etikettendruck::Medikation_Warnung(*zeile, max));
  lbl_warning_max_med_anzahl.Visible(true);
  Medikation_Anzahl_zu_hoch = true;
}

void frmlabel_queue1::Ersatzlayout_laden() {
  benutzerdefiniertes_druckformular.ToolTipText("");
  temp_load.Text(layout_Dateipfad);
  const auto r = etikettendruck::Ersatzlayout_wahl(temp_load.Text(), Standardlayout_Dateipfad);
  // For a second card the method ends here with Medikation_Anzahl_zu_hoch still as it was, because
  // the run needs it for that card. In every other outcome the flag is cleared below. A second
  // card always has to come with a layout to switch to.
  if (r.zweite_karte) {
    Layout_wechseln(r.wechsel->pfad, r.wechsel->hinweis);
    return;
  }
  if (!r.meldung.empty()) {
    // The progress box is closed before the message, and the print run then continues without one,
    // because Fortschritt reopens it only for the first label.
    forms::Instance<Dialog>().Unload();
    forms::MsgBox(r.meldung, forms::vbOKOnly);
    benutzerdefiniertes_druckformular.ToolTipText(r.tooltip);
  }
  Medikation_Anzahl_zu_hoch = false;
  if (r.wechsel) Layout_wechseln(r.wechsel->pfad, r.wechsel->hinweis);
}

void frmlabel_queue1::Benutzerlayout_laden() {
  // Binding the label again makes its caption the layout name of the current record, and the
  // choice below is made from that caption. Without the layout column, or with another source, the
  // caption stays as it is.
  if (Anbindung == "SQL" && Layoutspalte_vorhanden && benutzerdefiniertes_druckformular.DataSource(&adoPrimaryRS))
    benutzerdefiniertes_druckformular.DataField(Layout_Spaltenname);
  benutzerdefiniertes_druckformular.ToolTipText("");
  const auto r = etikettendruck::Benutzerlayout_wahl(benutzerdefiniertes_druckformular.Caption(), forms::App().Path(),
                                                     layout_Dateipfad, Standardlayout_Dateipfad);
  benutzerdefiniertes_druckformular.ToolTipText(r.tooltip);
  if (!r.wechsel) return;
  Layout_wechseln(r.wechsel->pfad, r.wechsel->hinweis);
  // Set a second time, so that the hint holds after the switch, whatever reading the new layout
  // did to it. The first assignment serves the case without a switch.
  benutzerdefiniertes_druckformular.ToolTipText(r.tooltip);
}
