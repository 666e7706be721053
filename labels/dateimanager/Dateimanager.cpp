/*
 * Runs the file manager window from layout to result. The constructor places the controls and
 * connects their events, Form_Load adapts the window to the caller's mode word and opens the start
 * folder, and from there a folder change passes from the folder list to the file list and a
 * selected file fills the name box and the five info lines. Layout files are read and written
 * through the shared config::INI_Zieldatei, which has to name the file during the access and is
 * put back afterwards. OK, save and cancel end the dialogue by setting or clearing the caller's
 * DATEI_SPEICHERN before they unload the form.
 */
#include "dateimanager/Dateimanager.h"

#include <windows.h>

#include "base/handle.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/einstellungen_katalog.h"
#include "foundation/hauptfenster.h"
#include "foundation/helfer.h"
#include "foundation/oberflaeche.h"
#include "layoutfile/layout_format.h"
#include "layoutfile/layout_sichern.h"

namespace dateimanager {

std::string Begleit_PDF(const std::string& layoutpfad) {
  // The size is unsigned, so for a path under three characters the subtraction below would wrap;
  // such a path comes back unchanged. "C:\L\Muster.lay" has 15 characters: the first 12 stay, dot
  // included, and "pdf" follows.
  if (layoutpfad.size() < 3) return layoutpfad;
  return layoutpfad.substr(0, layoutpfad.size() - 3) + "pdf";
}

// The text may stand anywhere in the name: "Mu" gives "*Mu*.lay". An empty box lists every layout
// file again.
std::string Suchmuster(const std::string& text) { return text.empty() ? "*.lay" : "*" + text + "*.lay"; }

std::optional<std::string> Speicherziel(const std::string& ordner, const std::string& name) {
  constexpr std::string_view ext = ".lay";
  std::string stamm = name;
  // The length test comes first because compare throws when its start lies beyond the end. Only
  // one ending is taken off, so "a.lay.lay" keeps its name, and "Neu.LAY" becomes "Neu.LAY.lay".
  if (stamm.size() >= ext.size() && stamm.compare(stamm.size() - ext.size(), ext.size(), ext) == 0)
    stamm.resize(stamm.size() - ext.size());
  // The check sees the name as it will be stored, extension included, and runs before the folder
  // is put in front. A typed ".lay" leaves an empty stem and is refused too.
  if (stamm.empty() || !helfer::Dateiname_zulaessig(stamm + ".lay")) return std::nullopt;
  // A drive root already ends in a backslash: "C:\" and "Neu" give "C:\Neu.lay", while "C:\L" gets
  // its separator here.
  return (!ordner.empty() && ordner.back() == '\\' ? ordner : ordner + "\\") + stamm + ".lay";
}

}  // namespace dateimanager

namespace {

constexpr const char* kAnzeigen = "PDF Vorschau anzeigen";
constexpr const char* kAusblenden = "PDF Vorschau ausblenden";

bool Ordner_hat_Dateien(const std::string& ordner) {
  WIN32_FIND_DATAA d;
  const base::Find h(FindFirstFileA((ordner + "*").c_str(), &d));
  if (!h) return false;
  bool gefunden = false;
  // FindFirstFileA has already delivered one entry, so the body runs before the next is fetched.
  // The search stops at the first hit.
  do {
    // "." and ".." are directories and do not count, nor do hidden or system files. A folder
    // holding only subfolders is therefore reported as having no files.
    if (!(d.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) gefunden = true;
  } while (!gefunden && FindNextFileA(h.get(), &d));
  return gefunden;
}

bool Datei_da(const std::string& pfad) {
  const DWORD a = GetFileAttributesA(pfad.c_str());
  // A failed lookup returns INVALID_FILE_ATTRIBUTES, and a directory of the same name is not
  // accepted as the file.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The trailing backslash is dropped so that callers can append "\\layouts" without doubling the
// separator.
std::string Programmordner() {
  std::string p = forms::App_Path();
  if (!p.empty() && p.back() == '\\') p.pop_back();
  return p;
}

}  // namespace

Dateimanager::Dateimanager() {
  Caption("Dateimanager");
  // Without a border there is no system title bar to drag by; the mouse handlers at the end of the
  // constructor take over that job.
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(2);
  Move(0, 0, 11970, 10005);

  Picture1.Move(0, 0, 5535, 300);
  Picture1.BorderStyle(0);
  Label_Dateimanager_fenster.Move(120, 45, 2775, 255);
  Label_Dateimanager_fenster.Caption("Dateimanager");
  Label_Dateimanager_fenster.BackStyle(0);
  Label_Dateimanager_fenster.SetFont({"Tahoma", 8.25, true, false, false});
  Label_Dateimanager_fenster.ForeColor(0x00E0E0E0);
  Picture8.Move(5520, 0, 6375, 300);
  Picture8.BorderStyle(0);
  Picture2.Move(7800, 0, 5655, 300);
  Picture2.BorderStyle(0);
  Picture4.Move(3840, 30, 200, 200);
  Picture4.BorderStyle(0);
  Drive1.Move(240, 480, 4935, 315);
  Drive1.BackColor(0x00E0E0E0);
  Dir1.Move(240, 840, 4935, 2790);
  Dir1.ForeColor(0x00FF8080);
  Listbox_externe_texte.Move(5280, 480, 6495, 2820);
  Listbox_externe_texte.ForeColor(0x00800000);
  txt_suche1.Move(5280, 3480, 6495, 350);
  txt_suche1.BorderStyle(0);
  txt_suche1.SetFont({"Tahoma", 11.25, false, false, false});
  txt_suche1.ToolTipText("Datei auswählen...");
  // This box is never shown to the user; Form_Load passes the stored start folder through its
  // text.
  temp_load.Move(120, 600, 1455, 285);
  temp_load.Visible(false);
  temp_load.Text("temp_load");
  Picture6.Move(360, 4005, 11295, 495);
  Picture6.BorderStyle(0);
  Picture6.BackColor(0x00FCC9BA);
  Label3.Move(120, 120, 2535, 255);
  Label3.Caption("Informationen zum Layout");
  Label3.BackStyle(0);
  Label3.SetFont({"Tahoma", 8.25, true, false, false});
  Label3.ForeColor(0x006D3925);
  Picture_PDF.Move(7680, 0, 2775, 495);
  Picture_PDF.BorderStyle(0);
  Picture_PDF.BackColor(0x00FCC9BA);
  Picture_PDF.Visible(false);
  cmd_pdf_view.Move(600, 60, 2055, 375);
  cmd_pdf_view.Caption(kAnzeigen);
  Image_pdf.Move(160, 0, 450, 450);
  cmd_loesche_Datei.Move(10800, 0, 495, 495);
  cmd_loesche_Datei.ToolTipText("aktuelle Datei löschen");
  cmd_loesche_Datei.Visible(false);
  Picture_textinfos.Move(360, 4560, 11295, 2415);
  Picture_textinfos.BorderStyle(0);
  Picture_textinfos.BackColor(0x007D644F);
  // The rows start at 360, 720, 1080, 1440 and 1800. With a height of 375 the last one ends at
  // 2175, inside the panel's 2415.
  for (int z = 1; z <= 5; ++z) {
    Infozeile(z)->Move(480, 360 + 360 * (z - 1), 10455, 375);
    Infozeile(z)->BorderStyle(0);
  }
  cmd_save_info_text.Move(7900, 0, 3045, 255);
  cmd_save_info_text.Caption("geänderte Info zum Layout speichern");
  cmd_save_info_text.Visible(false);
  // This panel covers nearly the same area as Picture_textinfos, so the handlers that switch
  // between them show one and hide the other.
  Picture_pdfbrowser.Move(360, 4440, 11295, 4935);
  Picture_pdfbrowser.BorderStyle(0);
  Picture_pdfbrowser.BackColor(0x007D644F);
  Picture_pdfbrowser.Visible(false);
  cmd_full_screen_pdf.Move(7850, 120, 2485, 255);
  cmd_full_screen_pdf.Caption("Vorschau im Vollbild anzeigen");
  cmd_full_screen_pdf.ToolTipText("Zeigt das PDF im externen Browser an...");
  WebBrowser.Move(120, 480, 11040, 4335);
  WebBrowser.ToolTipText("Dateivorschau");
  WebBrowser.BackStyle(0);
  WebBrowser.ForeColor(0x00FFFFFF);
  WebBrowser.Visible(false);
  Picture_menu.Move(0, 9480, 12375, 495);
  Picture_menu.BorderStyle(0);
  Picture_menu.BackColor(0x00808080);
  Label_Drucker.Move(120, 0, 3735, 255);
  Label_Drucker.Caption("Druckvorlage laden und speichern...");
  Label_Drucker.BackStyle(0);
  Label_Drucker.SetFont({"Tahoma", 8.25, true, false, false});
  Label_Drucker.ForeColor(0x00E0E0E0);
  Label1.Move(120, 240, 735, 255);
  Label1.Caption("Name:");
  lbl_layout_name.Move(960, 240, 8295, 255);
  lbl_layout_name.Caption("-");
  for (forms::Label* l : {&Label1, &lbl_layout_name}) {
    l->BackStyle(0);
    l->SetFont({"MS Sans Serif", 8.25, true, false, false});
    l->ForeColor(0x00FFFFFF);
  }
  cmd_neue_layouts_im_internet.Move(5400, 93, 2420, 320);
  cmd_neue_layouts_im_internet.ToolTipText("Im Internet nach neuen Druckvorlagen suchen");
  cmd_neue_layouts_im_internet.Visible(false);
  Picture3.Move(7920, 93, 1050, 320);
  Picture3.ToolTipText("Das aktuelle Verzeichnis im Windows Explorer anzeigen");
  cmdCancel.Move(9120, 80, 1100, 320);
  // OK and save share the left edge 10560 and both start hidden. Form_Load shows at most one of
  // them, depending on the mode.
  cmdOK.Move(10560, 80, 1065, 330);
  cmdOK.Visible(false);
  cmd_SPEICHERN_exit.Move(10560, 80, 1185, 350);
  cmd_SPEICHERN_exit.ToolTipText("Speichert nun Änderungen zu Informationen des geöffneten Layout");
  cmd_SPEICHERN_exit.Visible(false);
  for (forms::PictureBox* k : {&cmd_neue_layouts_im_internet, &Picture3, &cmdCancel, &cmdOK, &cmd_SPEICHERN_exit})
    k->BorderStyle(0);

  Drive1.on.Change = [this] { Drive1_Change(); };
  Dir1.on.Change = [this] { Dir1_Change(); };
  // A key in the folder list only passes the folder on, whereas a click also empties the name box
  // first.
  Dir1.on.KeyUp = [this](int&, int) { Dir1_Change(); };
  Dir1.on.Click = [this] { Dir1_Click(); };
  Listbox_externe_texte.on.Click = [this] { Listbox_externe_texte_Click(); };
  Listbox_externe_texte.on.DblClick = [this] { Listbox_externe_texte_DblClick(); };
  txt_suche1.on.Change = [this] { txt_suche1_Change(); };
  // KeyPress is used instead of Change, so that filling the boxes from a selected file does not
  // count as an edit by the user.
  for (int z = 1; z <= 5; ++z) Infozeile(z)->on.KeyPress = [this](int&) { Info_KeyPress(); };
  cmd_save_info_text.on.Click = [this] { cmd_save_info_text_Click(); };
  cmd_pdf_view.on.Click = [this] { cmd_pdf_view_Click(); };
  Image_pdf.on.Click = [this] { cmd_pdf_view_Click(); };
  cmd_full_screen_pdf.on.Click = [this] { cmd_full_screen_pdf_Click(); };
  cmd_loesche_Datei.on.Click = [this] { cmd_loesche_Datei_Click(); };
  Picture3.on.Click = [this] { Picture3_Click(); };
  cmd_neue_layouts_im_internet.on.Click = [this] { cmd_neue_layouts_im_internet_Click(); };
  cmdOK.on.Click = [this] { cmdOK_Click(); };
  cmd_SPEICHERN_exit.on.Click = [this] { cmd_SPEICHERN_exit_Click(); };
  cmdCancel.on.Click = [this] { cmdCancel_Click(); };
  // The close picture takes the same way out as Cancel, so the caller's result is cleared here as
  // well.
  Picture4.on.Click = [this] { cmdCancel_Click(); };
  for (forms::Control* griff : {static_cast<forms::Control*>(&Picture1), static_cast<forms::Control*>(&Picture2),
                                static_cast<forms::Control*>(&Picture8), static_cast<forms::Control*>(&Picture_menu)})
    griff->on.MouseDown = [this](int Button, int, double, double) {
      if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
    };
  // The caption label lies on Picture1 and needs a handler of its own. Testing the button keeps a
  // mere pass of the mouse from dragging the window.
  Label_Dateimanager_fenster.on.MouseMove = [this](int Button, int, double, double) {
    if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
  };
}

Dateimanager::~Dateimanager() = default;

// The numbers 1 to 5 also select the info key in the layout file, so box and key stay paired in
// each loop. Any other number yields Info5, never null.
forms::TextBox* Dateimanager::Infozeile(int zeile) {
  switch (zeile) {
    case 1: return &Info;
    case 2: return &Info2;
    case 3: return &Info3;
    case 4: return &Info4;
    default: return &Info5;
  }
}

std::string Dateimanager::Gewaehlte_Datei() const {
  const std::string& ordner = Listbox_externe_texte.Path();
  // With nothing selected this is just the folder and its backslash, which names no file. The
  // handlers that save info lines or delete test FileName() first.
  return (!ordner.empty() && ordner.back() == '\\' ? ordner : ordner + "\\") + Listbox_externe_texte.FileName();
}

// Runs when the form is loaded, so the mode word has to be set before the caller shows it.
void Dateimanager::Form_Load() {
  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
  oberflaeche::Grauverlauf_malen(*this, 100, 450);
  oberflaeche::Fenster_abrunden(*this, 12);
  oberflaeche::Knopfbild_malen(cmd_neue_layouts_im_internet, "Neue Layouts online");
  oberflaeche::Knopfbild_malen(Picture3, "Explorer");
  oberflaeche::Knopfbild_malen(cmdCancel, "Abbrechen");
  oberflaeche::Knopfbild_malen(cmdOK, "OK");
  oberflaeche::Knopfbild_malen(cmd_SPEICHERN_exit, "Speichern");
  // The title bar's three strips, each as wide as its picture box; the right one, which holds the
  // close picture, lies over the middle one.
  Picture1.Picture(oberflaeche::Streifenbild(369, 20));
  // The strip sizes are the boxes' sizes divided by 15: 5535, 6375 and 5655 give 369, 425 and 377
  // pixels, and the height 300 gives 20. A changed Move needs a changed strip.
  Picture8.Picture(oberflaeche::Streifenbild(425, 20));
  Picture2.Picture(oberflaeche::Streifenbild(377, 20));
  Picture2.ZOrder(0);
  Picture4.Picture(oberflaeche::Schliessbild(13, 13));
  // The bottom bar's labels lie under its picture buttons (the layout's name reaches under them)
  // and are drawn onto the bar's one surface, where the caption's line and the name's share a
  // pixel row.
  Picture_menu.OneSurface(true);
  for (forms::Label* l : {&Label_Drucker, &Label1, &lbl_layout_name}) l->ZOrder(1);

  Listbox_externe_texte.Pattern("*.lay");
  // An unknown mode word matches neither branch: both closing buttons stay hidden and the caption
  // from the constructor remains, which leaves Cancel.
  if (mainfenster_dateimanager == "speichern") {
    cmd_SPEICHERN_exit.Visible(true);
    Label_Dateimanager_fenster.Caption("Druckvorlage speichern");
  } else if (mainfenster_dateimanager == "laden" || mainfenster_dateimanager == "frmlabel_queue1_laden") {
    cmdOK.Visible(true);
    cmd_neue_layouts_im_internet.Visible(true);
    Label_Dateimanager_fenster.Caption("Druckvorlage laden");
  }
  Layout_Ordner.clear();
  // Emptied before the stored folder is looked up, so that the setting is not sought in a layout
  // file that is still the target.
  config::INI_Zieldatei.clear();
  temp_load.Text(einstellungen::Einstellung_roh(einstellungen::Dateipfad_frmlabel_queue1_Layout_oeffnen));
  Layout_Ordner = temp_load.Text();
  // This default also guarantees that back() in the next line is not called on an empty string.
  if (Layout_Ordner.empty()) Layout_Ordner = Programmordner() + "\\layouts";
  if (Layout_Ordner.back() != '\\') Layout_Ordner += '\\';
  // A stored folder that is gone or holds no visible files gives way to the program's own. For
  // example "D:\Alt" becomes "D:\Alt\", is found empty, and is replaced by the layouts folder.
  if (!Ordner_hat_Dateien(Layout_Ordner)) Layout_Ordner = Programmordner() + "\\layouts";
  // A folder that is not there leaves both lists on the folder they show.
  if (!Dir1.Path(Layout_Ordner)) Dir1_Change();
  else if (Listbox_externe_texte.Path() != Dir1.Path()) Dir1_Change();
}

void Dateimanager::Drive1_Change() {
  // Dir1 refuses a drive it cannot open and keeps its folder, so after the message both lists
  // still show the previous place.
  if (!Dir1.Path(Drive1.Drive())) {
    forms::MsgBox("Kein Datenträger");
    return;
  }
  Dir1.Visible(true);
}

// Also called directly by the key handler and by Form_Load, so it has to work when the folder has
// not changed.
void Dateimanager::Dir1_Change() {
  Listbox_externe_texte.Visible(true);
  Listbox_externe_texte.Path(Dir1.Path());
}

void Dateimanager::Dir1_Click() {
  // Emptying a filled box raises its Change event, which resets the pattern to "*.lay". Otherwise
  // the old search text would go on filtering the newly chosen folder.
  txt_suche1.Text("");
  Dir1_Change();
}

void Dateimanager::txt_suche1_Change() {
  // The flag covers exactly one event: selecting a file sets it just before writing the name into
  // the box. Without it, choosing "Muster.lay" would filter the list down to "*Muster*.lay".
  if (Suche_ignorieren) {
    Suche_ignorieren = false;
    return;
  }
  Listbox_externe_texte.Pattern(dateimanager::Suchmuster(txt_suche1.Text()));
  // The PDF group belongs to the file selected before, which the new pattern may have removed from
  // the list, so the view returns to the info lines.
  if (Picture_PDF.Visible()) {
    if (cmd_pdf_view.Caption() == kAusblenden) {
      WebBrowser.Visible(false);
      cmd_pdf_view.Caption(kAnzeigen);
    }
    Picture_PDF.Visible(false);
    Picture_pdfbrowser.Visible(false);
    Picture_textinfos.Visible(true);
  }
}

void Dateimanager::Listbox_externe_texte_Click() {
  const std::string datei = Listbox_externe_texte.FileName();
  if (!datei.empty()) {
    const std::string pfad = Gewaehlte_Datei();
    // The manager may be shown while a layout file is the store's target: it is given back.
    const std::string vorher = config::INI_Zieldatei;
    // INI_lesen reads from whatever file this names. Nothing between here and the restoring line
    // may return early, or later settings would go to the layout file.
    config::INI_Zieldatei = pfad;
    // The layout's name has to be read first because it begins the info keys: "Muster" leads to
    // "Muster_Info" and "Muster_Info3".
    const std::string name = config::INI_lesen(layoutdatei::Abschnitt_Einstellungen, layoutdatei::Schluessel_Layout_Name);
    lbl_layout_name.Caption(name);
    // The name without its extension; only a real change of the box raises Change, so only then
    // is there a change to pass over.
    std::string ohne = datei;
    // The ending is matched in exact case, as in Speicherziel, so saving under the name shown
    // leads back to the same file.
    if (ohne.size() >= 4 && ohne.compare(ohne.size() - 4, 4, ".lay") == 0) ohne.resize(ohne.size() - 4);
    if (txt_suche1.Text() != ohne) {
      Suche_ignorieren = true;
      txt_suche1.Text(ohne);
    }
    for (int z = 1; z <= 5; ++z)
      Infozeile(z)->Text(config::INI_lesen(layoutdatei::Abschnitt_Designer, layoutdatei::Schluessel(name, layoutdatei::ebene::Info(z))));
    config::INI_Zieldatei = vorher;
  }
  // The lines of a selected file have just been read afresh, so edits made for the previous one
  // are gone and there is nothing left to save.
  cmd_save_info_text.Visible(false);
  // The preview still names the previous file's PDF. It is closed, and the caption is set back so
  // that the next click opens it for the new file.
  if (Picture_PDF.Visible() && cmd_pdf_view.Caption() == kAusblenden) {
    WebBrowser.Visible(false);
    cmd_pdf_view.Caption(kAnzeigen);
  }
  if (!datei.empty() && Datei_da(dateimanager::Begleit_PDF(Gewaehlte_Datei()))) {
    Picture_PDF.Visible(true);
  } else {
    Picture_PDF.Visible(false);
    Picture_pdfbrowser.Visible(false);
    Picture_textinfos.Visible(true);
  }
  cmd_loesche_Datei.Visible(!datei.empty());
  Listbox_externe_texte.SetFocus();
}

void Dateimanager::Listbox_externe_texte_DblClick() {
  // In save mode a double click saves under the clicked name (the click before put it into the
  // name box); OK there would hand the designer no target.
  if (mainfenster_dateimanager == "speichern") cmd_SPEICHERN_exit_Click();
  else cmdOK_Click();
}

void Dateimanager::Info_KeyPress() { cmd_save_info_text.Visible(true); }

void Dateimanager::cmd_save_info_text_Click() {
  if (!Listbox_externe_texte.FileName().empty()) {
    const std::string vorher = config::INI_Zieldatei;
    config::INI_Zieldatei = Gewaehlte_Datei();
    const std::string name = config::INI_lesen(layoutdatei::Abschnitt_Einstellungen, layoutdatei::Schluessel_Layout_Name);
    // Without a layout name there is no prefix for the keys, so the file is left as it is. The
    // target is still restored below, on this path too.
    if (name.empty()) {
      forms::MsgBox("Infotext kann nur von einem bereits existierenden Layout gespeichert werden.", forms::vbInformation,
                    "Speichern Info Text");
    } else {
      // All five lines are written, empty ones included, so a line the user has cleared replaces
      // its old text in the file.
      for (int z = 1; z <= 5; ++z)
        config::INI_schreiben(layoutdatei::Abschnitt_Designer, layoutdatei::Schluessel(name, layoutdatei::ebene::Info(z)),
                              Infozeile(z)->Text());
    }
    config::INI_Zieldatei = vorher;
  } else {
    forms::MsgBox("Infotext kann nur von einem bereits existierenden Layout gespeichert werden.", forms::vbInformation,
                  "Speichern Info Text");
  }
  cmd_save_info_text.Visible(false);
}

void Dateimanager::cmd_pdf_view_Click() {
  // The caption is the only record of whether the preview is open. Whoever hides the preview
  // elsewhere has to reset it, or the next click would do the opposite.
  if (cmd_pdf_view.Caption() == kAnzeigen) {
    WebBrowser.Caption(dateimanager::Begleit_PDF(Gewaehlte_Datei()));
    forms::DoEvents();
    WebBrowser.Visible(true);
    Picture_pdfbrowser.Visible(true);
    Picture_textinfos.Visible(false);
    cmd_pdf_view.Caption(kAusblenden);
  } else {
    WebBrowser.Visible(false);
    Picture_pdfbrowser.Visible(false);
    Picture_textinfos.Visible(true);
    cmd_pdf_view.Caption(kAnzeigen);
  }
}

// Relies on a selected file: the button lies on the preview panel, which is opened from the PDF
// group shown for a layout with a companion.
void Dateimanager::cmd_full_screen_pdf_Click() { oberflaeche::Oeffnen(dateimanager::Begleit_PDF(Gewaehlte_Datei())); }

void Dateimanager::Picture3_Click() { oberflaeche::Oeffnen(Listbox_externe_texte.Path()); }

void Dateimanager::cmd_neue_layouts_im_internet_Click() { oberflaeche::Online_Layouts_suchen(); }

void Dateimanager::cmd_loesche_Datei_Click() {
  const std::string datei = Listbox_externe_texte.FileName();
  // The bare name is checked before it is joined to the folder and deleted. A refused name ends
  // the handler without a message.
  if (datei.empty() || !helfer::Dateiname_zulaessig(datei)) return;
  if (forms::MsgBox("Soll die Datei " + datei + " wirklich gelöscht werden?", forms::vbYesNo, "Löschen bestätigen") !=
      forms::vbYes)
    return;
  // Only the layout file goes; its companion PDF stays in the folder.
  DeleteFileA(Gewaehlte_Datei().c_str());
  Listbox_externe_texte.Refresh();
}

void Dateimanager::cmdOK_Click() {
  // With no layout file as target, the folder setting written next goes into the program's own
  // configuration.
  config::INI_Zieldatei.clear();
  // The folder is remembered even if no file is selected, and Form_Load opens it next time.
  einstellungen::Einstellung_schreiben(einstellungen::Dateipfad_frmlabel_queue1_Layout_oeffnen,
                                       Listbox_externe_texte.Path());
  // Without a selected file nothing is chosen: the callers expect a layout file or nothing.
  const std::string gewaehlt = Listbox_externe_texte.FileName().empty() ? std::string() : Gewaehlte_Datei();
  // The mode word decides who receives the path, and at most one of the two conditions holds. An
  // unknown mode hands over nothing.
  if (mainfenster_dateimanager == "laden" && Designer.DATEI_SPEICHERN) *Designer.DATEI_SPEICHERN = gewaehlt;
  if (mainfenster_dateimanager == "frmlabel_queue1_laden" && Hauptfenster_vorhanden())
    Hauptfenster().DATEI_SPEICHERN = gewaehlt;
  Unload();
}

void Dateimanager::cmd_SPEICHERN_exit_Click() {
  if (mainfenster_dateimanager != "speichern") return;
  // A typed name takes precedence over the selected file, which serves only when the box is empty.
  std::string name = txt_suche1.Text();
  if (name.empty()) name = Listbox_externe_texte.FileName();
  const auto ziel = dateimanager::Speicherziel(Listbox_externe_texte.Path(), name);
  // Leaving here without Unload keeps the window open for another name, and nothing has been
  // written yet.
  if (!ziel) {
    forms::MsgBox("Bitte erst einen Dateinamen wählen unter der das Layout gespeichert werden soll.", forms::vbCritical,
                  "Dateiname zum speichern auswählen");
    return;
  }
  // Gives the reference below something to bind to when the designer has handed over no variable.
  std::string ersatz;
  std::string& layout_nr = Designer.layout_nr ? *Designer.layout_nr : ersatz;
  // Through the reference the designer's own variable receives "Layout" too, so its later keys
  // share the prefix used here, as in "Layout_Info".
  if (layout_nr.empty()) layout_nr = "Layout";
  // A target that cannot take the layout is left as it is; the designer's save reports it.
  if (layoutdatei::Speicherort_beschreibbar(*ziel)) {
    const std::string vorher = config::INI_Zieldatei;
    config::INI_Zieldatei = *ziel;
    for (int z = 1; z <= 5; ++z)
      config::INI_schreiben(layoutdatei::Abschnitt_Designer,
                            layoutdatei::Schluessel(layout_nr, layoutdatei::ebene::Info(z)), Infozeile(z)->Text());
    config::INI_Zieldatei = vorher;
  }
  // The path is handed over whether or not the info lines could be written.
  if (Designer.DATEI_SPEICHERN) *Designer.DATEI_SPEICHERN = *ziel;
  Unload();
}

void Dateimanager::cmdCancel_Click() {
  // Clearing keeps the caller from taking a path left by an earlier run for the present choice.
  if ((mainfenster_dateimanager == "laden" || mainfenster_dateimanager == "speichern") && Designer.DATEI_SPEICHERN)
    Designer.DATEI_SPEICHERN->clear();
  if (mainfenster_dateimanager == "frmlabel_queue1_laden" && Hauptfenster_vorhanden()) Hauptfenster().DATEI_SPEICHERN.clear();
  Unload();
}
