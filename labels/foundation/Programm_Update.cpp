/*
 * Runs an update as a chain that begins with a click and continues in transfer events.
 * Command1_Click fetches the list, has Updateliste_auswerten fill Tabelle_dateien and, after a
 * yes, lets Datei_anfordern start the first file. From then on Inet_StateChanged stores each
 * finished file and requests the next, until Uebergeben checks the signatures and launches the
 * starter. The steps share Tabelle_dateien, Datei_Nr and Zieldatei. Form_Load has to come first,
 * because it chooses the server address and enables the timer that delivers the events.
 */
#include "foundation/Programm_Update.h"

#include <windows.h>
#include <wininet.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "base/handle.h"
#include "forms/globals.h"
#include "base/vb_convert.h"
#include "foundation/hauptfenster.h"
#include "foundation/helfer.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "foundation/signatur.h"

namespace pb = programm_bezeichnungen;

namespace {

constexpr const char* Updateliste = "upd_start_dat_list.htm";
constexpr const char* Starterdatei = "varo_launch.exe";
constexpr const char* Downloadfehler =
    "Entschuldigung, da gab es einen Fehler beim Download. Bitte später noch einmal versuchen. Bei wiederholtem "
    "Fehler kann alternativ die aktuellste Komplett Installation manuell heruntergeladen und installiert werden";

// The detour over unsigned char is needed because toupper is undefined for negative values, which
// a plain char above 0x7F can be.
std::string gross(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Folders count as present too, since any attributes at all are enough.
bool vorhanden(const std::string& pfad) { return GetFileAttributesA(pfad.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A value of the update list: at most 99 characters, surrounding blanks removed.
std::string Listenwert(const std::string& datei, const std::string& abschnitt, const std::string& schluessel) {
  char puffer[100] = {};
  // A missing file, section or key gives the empty default, which callers read as the number 0 or
  // as a gap in the list. The path must be a full one, because Windows looks for a bare file name
  // in its own folder.
  GetPrivateProfileStringA(abschnitt.c_str(), schluessel.c_str(), "", puffer, sizeof puffer, datei.c_str());
  std::string wert = puffer;
  const auto a = wert.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return wert.substr(a, wert.find_last_not_of(' ') - a + 1);
}

}  // namespace

// ExitProcess does not return and runs no destructors of local objects, so whatever has to be
// saved must be saved before this is called. A replacement may return, and callers have to allow
// for that.
std::function<void()> Programm_Update::Programm_beenden = [] { ExitProcess(0); };

Programm_Update::Programm_Update() {
  Programmdatei = forms::App().EXEName();
  BorderStyle(0);
  ShowInTaskbar(false);
  BackColor(0x006D3925);
  Move(0, 0, 7170, 5985);

  Picture6.Move(0, 0, 7170, 375);
  Picture6.BorderStyle(0);
  Picture6.BackColor(0x00800000);
  Label_1.Move(120, 60, 3000, 255);
  Label_1.Caption("Programm Update");
  Label_1.BackStyle(0);
  Label_1.ForeColor(0x00FFFFFF);
  Picture4.Move(6915, 45, 200, 200);
  Picture4.BorderStyle(0);
  Picture4.BackColor(0x002828C8);
  lblTitle.Move(360, 600, 5000, 480);
  lblTitle.BackStyle(0);
  lblTitle.ForeColor(0x00FFFFFF);
  lblTitle.SetFont({"Tahoma", 18, false, false, false});
  Label3.Move(360, 1080, 3000, 480);
  Label3.Caption("Update");
  Label3.BackStyle(0);
  Label3.ForeColor(0x00FFFFFF);
  Label3.SetFont({"Tahoma", 18, false, false, false});
  imgLogo.Move(5400, 500, 1500, 800);
  Image1.Move(5400, 1400, 1500, 800);
  lblWarning.Move(360, 1680, 5000, 255);
  lblWarning.BackStyle(0);
  lblWarning.ForeColor(0x00C0C0C0);
  lblWarning.SetFont({"Tahoma", 8.25, false, false, true});
  Command1.Move(360, 2400, 6495, 495);
  Command1.Caption("auf neue Version prüfen und aktualisieren.");
  Command1.BackColor(0x0080FFFF);
  Infotext.Move(360, 3000, 6495, 1815);
  Infotext.MultiLine(true);
  Infotext.ScrollBars(2);
  Infotext.Locked(true);
  Tabelle_dateien.Visible(false);
  progBar.Move(360, 4320, 6495, 225);
  progBar.Min(0);
  progBar.Max(100);
  txtStatus.Move(360, 4560, 6495, 285);
  txtStatus.Locked(true);
  txtStatus.Text("Idle");
  picture_Status_Leiste_unten.Move(0, 5505, 7170, 480);
  picture_Status_Leiste_unten.BorderStyle(0);
  picture_Status_Leiste_unten.BackColor(0x00404040);
  lbl_update_info.Move(120, 90, 6900, 300);
  lbl_update_info.BackStyle(0);
  lbl_update_info.ForeColor(0x0000FFFF);
  cmd_start_varo_launch.Caption("bereits heruntergeladene neue Dateien erneut entpacken");
  cmd_start_varo_launch.Visible(false);
  // Right of the form's width: not seen, "SERVER 1" stays selected.
  Frame1.Move(7560, 2120, 2000, 700);
  Frame1.Caption("Update Server:");
  Combo_Server_Domain.Move(120, 240, 1700, 315);
  Combo_Server_Domain.Style(forms::ComboBox::DropdownList);
  Picture1.Move(0, 6000, 7170, 2000);
  Picture1.BorderStyle(0);
  Label2.Move(120, 60, 3495, 255);
  Label2.Caption("weitere Download Informationen:");
  Label2.BackStyle(0);
  txtMain.Move(120, 360, 6930, 1000);
  txtMain.MultiLine(true);
  txtFile.Move(120, 1440, 4935, 285);
  txtFile.Visible(false);
  cmdGetFile.Move(5280, 1440, 1770, 375);
  cmdGetFile.Caption("&Get File");
  cmdGetFile.Visible(false);
  Uebertragung_abholen.Interval(50);

  Command1.on.Click = [this] { Command1_Click(); };
  Picture4.on.Click = [this] { Unload(); };
  Picture6.on.MouseMove = [this](int, int, double, double) { oberflaeche::Fenster_ziehen(*this); };
  Combo_Server_Domain.on.Click = [this] { Combo_Server_Domain_Click(); };
  cmd_start_varo_launch.on.Click = [this] { cmd_start_varo_launch_Click(); };
  cmdGetFile.on.Click = [this] { cmdGetFile_Click(); };
  Uebertragung_abholen.on.Timer = [this] { Inet.Ereignisse_abholen(); };
  Inet.StateChanged = [this](int zustand) { Inet_StateChanged(zustand); };
}

Programm_Update::~Programm_Update() = default;

void Programm_Update::Form_Load() {
  Move(Left(), Top(), 7170, 5985);
  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
  lbl_update_info.Caption(
      "Klicken Sie rechts auf Symbol [auf neue Version prüfen und aktualisieren.] um die Aktualisierung zu starten.");
  if (Hauptfenster_vorhanden()) {
    auto& h = Hauptfenster().Fenster();
    // The difference is cut to a whole number before halving: 15000 - 7170 = 7830 gives a left
    // edge of 3915. If the main window is narrower, the result is negative.
    Move(static_cast<double>(static_cast<long>(h.ScaleWidth() - Width()) / 2),
         static_cast<double>(static_cast<long>(h.ScaleHeight() - Height()) / 2));
  }
  oberflaeche::Fenster_abrunden(*this, 12);
  Infotext.Text("");

  const std::string p = forms::App().Path();
  // A logo that cannot be loaded leaves its image empty and does not stop the loading.
  if (auto bild = forms::LoadPicture(p + "\\" + pb::Logodatei_1)) imgLogo.Picture(*bild);
  if (auto bild = forms::LoadPicture(p + "\\" + pb::Logodatei_2)) Image1.Picture(*bild);
  lblTitle.Caption(pb::Produktname);
  lblWarning.Caption(pb::Webadresse_2);

  // CreateDirectoryA makes one level per call, so data has to come before data\Update. A folder
  // that already exists makes the call fail, which does no harm here.
  CreateDirectoryA((p + "\\data").c_str(), nullptr);
  CreateDirectoryA((p + "\\data\\Update").c_str(), nullptr);
  Update_Ordner = p + "\\data\\Update\\";

  Combo_Server_Domain.Clear();
  Combo_Server_Domain.AddItem("SERVER 1");
  Combo_Server_Domain.AddItem("SERVER 2");
  Combo_Server_Domain.ListIndex(0);
  // Called directly so that the addresses are set whether or not setting ListIndex raises Click; a
  // second pass would assign the same values again.
  Combo_Server_Domain_Click();

  // Loading the window discards what an earlier run downloaded. Update_Ordner must be set by now,
  // otherwise the call returns without doing anything.
  Update_Ordner_leeren();
  // The transfer's states arrive as long as the window is loaded.
  Uebertragung_abholen.Enabled(true);
}

void Programm_Update::Update_Ordner_leeren() {
  const std::string p = forms::App().Path();
  // An empty folder name would turn the pattern below into "*", the current directory, and the
  // program folder would lose the program's own files; both cases end here.
  if (Update_Ordner.empty() || Update_Ordner == p || Update_Ordner == p + "\\") return;
  WIN32_FIND_DATAA fd;
  // The pattern relies on Update_Ordner ending with a backslash. FindFirstFileA already delivers
  // the first entry, hence the loop that tests at its end.
  if (const base::Find h(FindFirstFileA((Update_Ordner + "*").c_str(), &fd)); h) {
    do {
      // Subfolders and their contents stay. A file that cannot be deleted is passed over.
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((Update_Ordner + fd.cFileName).c_str());
    } while (FindNextFileA(h.get(), &fd));
  }
  // If the folder was gone, the search found nothing, and these calls bring it back so that the
  // next download has a place to go.
  CreateDirectoryA((p + "\\data").c_str(), nullptr);
  CreateDirectoryA((p + "\\data\\Update").c_str(), nullptr);
}

// Any other text leaves both addresses as they were. File names are appended to Update_URL without
// a separator, so the path constants have to end with a slash.
void Programm_Update::Combo_Server_Domain_Click() {
  const std::string wahl = Combo_Server_Domain.Text();
  if (wahl == "SERVER 1") {
    Server_Basis = pb::Updateserver_1;
    Update_URL = pb::Updateserver_1 + pb::Updatepfad_1;
  } else if (wahl == "SERVER 2") {
    Server_Basis = pb::Updateserver_2;
    Update_URL = pb::Updateserver_2 + pb::Updatepfad_2;
  }
}

void Programm_Update::LogMsg(const std::string& text) { txtStatus.Text(text); }

// Returns the whole answer as text. DoEvents goes along as a callback so that the window can react
// during the wait, which means that other handlers may run before this returns.
std::string Programm_Update::OpenURL(const std::string& adresse, unsigned long zugriff) {
  return internet::Adresse_lesen(adresse, zugriff, [] { forms::DoEvents(); });
}

void Programm_Update::WriteFile(std::string& pfad, const std::string& text) {
  // A path containing the starter's name, compared with case, is redirected to the program folder.
  // The parameter is a reference, so the caller's variable then names the new place as well.
  if (pfad.find(Starterdatei) != std::string::npos) pfad = forms::App().Path() + "\\" + Starterdatei;
  // Binary mode keeps the line ends as the server sent them. An empty text still replaces the old
  // file with an empty one.
  std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
  aus << text;
}

void Programm_Update::Command1_Click() {
  // Covers a call made before Form_Load has set the folder.
  if (Update_Ordner.empty()) Update_Ordner = forms::App().Path() + "\\data\\Update\\";
  Update_Ordner_leeren();
  lbl_update_info.Caption(" ");
  // Disabled before the first point at which events can be handled, so that a second click cannot
  // start another check while the list is being fetched.
  Command1.Enabled(false);
  Infotext.Text("");
  Datei_Nr = 0;
  Pruefschritt = 0;
  Tabelle_dateien.Clear();

  Lokale_Datei = Update_Ordner + Updateliste;
  Download_URL = Update_URL + Updateliste;
  // The list is always fetched over a direct connection.
  WriteFile(Lokale_Datei, OpenURL(Download_URL, INTERNET_OPEN_TYPE_DIRECT));

  // Pruefschritt is 1 after this line, and Updateliste_auswerten raises it to 2 only for a newer
  // version. With 15 installed, a list naming 17 leads to 2 and the question; a list naming 15 or
  // 14, or an empty one, leaves 1 and ends as up to date.
  Pruefschritt = Pruefschritt + 1;
  if (Pruefschritt == 1 && !Updateliste_auswerten()) {
    // Names accepted ahead of the refused one are already in the table and must go too.
    Tabelle_dateien.Clear();
    lbl_update_info.Caption(" Die Aktualisierung wurde abgelehnt.");
    forms::MsgBox(
        "Die Update Liste nennt eine Datei, deren Name nicht im Programmordner bleibt. Es wird nichts "
        "heruntergeladen.",
        forms::vbCritical, "Programm Aktualiserung fehlgeschlagen");
    Command1.Enabled(true);
    return;
  }
  if (Pruefschritt <= 1) {
    lbl_update_info.Caption(" Sie haben bereits die aktuellste Version.");
    Command1.Enabled(true);
    return;
  }

  const std::string cr = "\r";
  const std::string anzahl = std::to_string(Tabelle_dateien.ListCount());
  std::string frage = "Es ist eine neuere Programmversion verfügbar." + cr + cr +
                      "Verfügbare Programmversion: " + Server_Version + cr +
                      "Installierte Programmversion: " + std::to_string(pb::Updatenummer) + cr + cr +
                      "Verfügbare Dateien zum aktualisieren: " + anzahl + cr + cr;
  if (pb::Edition == "ORVESSA")
    frage += cr + cr +
             "Bitte informieren Sie nach der Installation im Info Center (i Symbol) über die Neuigkeiten in der "
             "neuen Version." + cr + "Sie können sich alternativ auch vorher im Internet unter " +
             std::string(pb::Downloadserver_ORVESSA) + "/orvessadrucker/update/Update_Info-OrvessaRuduvuvaduvuru.txt" +
             cr + "über die Inhalte der neuen Version informieren und die Aktualisierung später vornehmen." + cr + cr;
  frage += "Sollen die neuen Daten nun herunter geladen werden?";
  if (forms::MsgBox(frage, forms::vbYesNo, "Download bestätigen") != forms::vbYes) {
    Command1.Enabled(true);
    return;
  }

  // The check may have run on a hidden window; from here on the user should see the progress.
  Visible(true);
  Infotext.Text("Verfügbare Dateien zum aktualisieren: " + anzahl + cr + Infotext.Text());
  // Reached when the server's number is newer but its sections name no file, for example with
  // anzahl=0.
  if (Tabelle_dateien.ListCount() == 0) {
    forms::MsgBox(Downloadfehler, forms::vbCritical, "Programm Aktualiserung fehlgeschlagen");
    Command1.Enabled(true);
    return;
  }
  forms::DoEvents();
  // This only starts the first transfer. The remaining files are requested from Inet_StateChanged,
  // after this method has returned.
  Datei_anfordern(1);
  forms::DoEvents();
  Command1.Enabled(true);
}

// False means that a name was refused. True says only that the list could be used; whether there
// is something newer is told by Pruefschritt.
bool Programm_Update::Updateliste_auswerten() {
  const std::string liste = Update_Ordner + Updateliste;
  Server_Version = "0";
  Server_Version = Listenwert(liste, "GLOBAL", "version");
  const double server = vb::Val(Server_Version);
  // Ends without a message when the server is behind, such as 14 against 15, and also when the
  // installed number is 0, which switches the comparison off.
  if (pb::Updatenummer > server || pb::Updatenummer == 0) return true;
  Infotext.Text("Programmversion: " + std::to_string(pb::Updatenummer) + ". (Update auf Server: " + Server_Version +
                ")\r" + Infotext.Text());
  if (server == pb::Updatenummer) {
    lbl_update_info.Caption("Ihre Programmversion befindet sich bereits auf dem aktuellen Stand.");
    return true;
  }
  // Walks through each update the program has missed: with 15 installed and 17 on the server,
  // sections 16 and 17 are read. A missing section has the count 0 and adds nothing.
  for (long v = pb::Updatenummer + 1; v <= server; ++v) {
    forms::DoEvents();
    const std::string abschnitt = std::to_string(v);
    const double anzahl = vb::Val(Listenwert(liste, abschnitt, "anzahl"));
    for (long k = 1; k <= anzahl; ++k) {
      const std::string name = Listenwert(liste, abschnitt, "file" + std::to_string(k));
      // Gaps are allowed: with anzahl=4 and only file1 and file2 filled in, the other two numbers
      // are skipped.
      if (name.empty()) continue;
      // Leaves before Pruefschritt is raised and before any file of the update has been requested.
      if (!helfer::Dateiname_zulaessig(name)) return false;
      // Windows file names ignore case, so B.DLL in section 16 and b.dll in section 17 are one
      // file. The first spelling and position are kept, and it is fetched once.
      bool doppelt = false;
      for (int i = 0; i < Tabelle_dateien.ListCount() && !doppelt; ++i)
        doppelt = gross(*Tabelle_dateien.List(i)) == gross(name);
      if (!doppelt) Tabelle_dateien.AddItem(name);
    }
  }
  Pruefschritt = Pruefschritt + 1;
  return true;
}

void Programm_Update::Datei_anfordern(int nr) {
  // nr counts from 1 and the table from 0. It must lie between 1 and ListCount, because the entry
  // is used without a test.
  const std::string name = *Tabelle_dateien.List(nr - 1);
  Lokale_Datei = Update_Ordner + name;
  Download_URL = Update_URL + name;
  Infotext.Text("Download Datei: " + name + " ( " + std::to_string(nr) + " von " +
                std::to_string(Tabelle_dateien.ListCount()) + ") Bitte warten...");
  Datei_Nr = nr;
  // Inet_StateChanged writes to this path once the transfer is complete, so it must be set before
  // the request goes out.
  Zieldatei = Lokale_Datei;
  txtFile.Text(Download_URL);
  // The bar shows each file on its own.
  Dateilaenge = 0;
  Bytes_bisher = 0;
  // Takes the same way as the hidden button, which reads the address from txtFile.
  cmdGetFile_Click();
}

void Programm_Update::cmdGetFile_Click() {
  // Execute refuses while a transfer is still running; that one goes on undisturbed.
  if (!Inet.Execute(txtFile.Text()))
    forms::MsgBox("Die Übertragung läuft noch.", forms::vbOKOnly);
}

void Programm_Update::Inet_StateChanged(int zustand) {
  switch (zustand) {
    case internet::Uebertragung::Anfrage:
      LogMsg("Requesting file");
      return;
    case internet::Uebertragung::Antwort_erhalten:
      txtMain.Text("Header: \r\n" + Inet.GetHeader());
      // 0 stands for an unknown length, so a negative value is raised to 0 and the bar then stays
      // where it is. A length already noted for this file is kept.
      if (Dateilaenge == 0) Dateilaenge = std::max<std::int64_t>(Inet.Laenge(), 0);
      return;
    case internet::Uebertragung::Fehler:
      LogMsg("Error");
      Inet.Cancel();
      // A file that did not arrive whole is not written, and nothing is handed over.
      forms::MsgBox(Downloadfehler, forms::vbCritical, "Programm Aktualiserung fehlgeschlagen");
      return;
    // Only the finished state goes on to the code below the switch.
    case internet::Uebertragung::Antwort_fertig:
      break;
    default:
      return;
  }

  LogMsg("File is available");
  {
    // The surrounding block closes the file before the next request and before Uebergeben has
    // signatures checked, so that nothing is still waiting in the stream's buffer.
    std::ofstream aus(Zieldatei, std::ios::binary | std::ios::trunc);
    auto teil = Inet.GetChunk(1024);
    forms::DoEvents();
    LogMsg("Grabbing first chunk");
    aus.write(teil.data(), static_cast<std::streamsize>(teil.size()));
    Bytes_bisher += static_cast<std::int64_t>(teil.size());
    // A chunk of fewer than 2 bytes marks the end, and it has been written by then. With full
    // chunks, 5000 bytes come as four times 1024, then 904, then an empty one; a file of a single
    // byte never enters the loop.
    while (teil.size() >= 2) {
      teil = Inet.GetChunk(1024);
      forms::DoEvents();
      LogMsg("Grabbing another chunk, length so far: " + std::to_string(Bytes_bisher));
      aus.write(teil.data(), static_cast<std::streamsize>(teil.size()));
      Bytes_bisher += static_cast<std::int64_t>(teil.size());
      if (Dateilaenge > 0) {
        // After two chunks of a 5000-byte file, 2048 / 5000 * 100 = 40.96 is rounded to 41. Values
        // above 100, possible when more arrives than was announced, are not passed to the bar.
        const long prozent = std::lround(static_cast<double>(Bytes_bisher) / static_cast<double>(Dateilaenge) * 100);
        if (prozent >= 0 && prozent <= 100) progBar.Value(static_cast<int>(prozent));
      }
    }
  }
  // Datei_Nr counts from 1, so with three files the first two request a successor and the third
  // leads to the hand-over. A download by the hidden button with an empty table also falls
  // through, and Uebergeben then only resets the display.
  if (Datei_Nr < Tabelle_dateien.ListCount()) {
    Datei_anfordern(Datei_Nr + 1);
    progBar.Value(0);
    LogMsg("Download complete");
    return;
  }
  Uebergeben();
}

bool Programm_Update::Starter_starten() {
  // The starter by its full path, quoted, and the program's name as its one argument.
  const std::string befehl =
      "\"" + forms::App().Path() + "\\" + Starterdatei + "\" " + Programmdatei;
  // A value means that the process was started, not that it has installed anything. Without one,
  // the callers keep the program running.
  return forms::Shell(befehl, 1).has_value();
}

void Programm_Update::Uebergeben() {
  Infotext.Text(std::to_string(Tabelle_dateien.ListCount()) + " Datei Download beendet. \r\r" + Infotext.Text());
  if (Tabelle_dateien.ListCount() == 0) {
    progBar.Value(0);
    LogMsg("Download complete");
    return;
  }
  // Every file that the programs later run or open must be signed by the running program's own
  // publisher, and the update comes only whole: one file without it refuses every file, the starter
  // among them.
  std::vector<std::string> namen;
  for (int i = 0; i < Tabelle_dateien.ListCount(); ++i) namen.push_back(*Tabelle_dateien.List(i));
  if (const auto ohne = signatur::Nicht_vom_Herausgeber(Update_Ordner, namen); !ohne.empty()) {
    std::string liste;
    for (const auto& n : ohne) liste += (liste.empty() ? "" : ", ") + n;
    // Empties the folder completely, the list included, so that a starter launched later finds
    // nothing of the refused update.
    Update_Ordner_leeren();
    Infotext.Text("Nicht vom Herausgeber des Programms signiert: " + liste + "\r" + Infotext.Text());
    Command1.Enabled(true);
    progBar.Value(0);
    LogMsg("Download complete");
    forms::MsgBox(Downloadfehler, forms::vbCritical, "Programm Aktualiserung fehlgeschlagen");
    return;
  }
  const std::string p = forms::App().Path();
  // The starter cannot overwrite its own file while it runs, so a new one is put in place before
  // the launch. The other files stay in the update folder for it to install. This comes after the
  // signature check, so a refused update leaves the old starter untouched.
  if (vorhanden(Update_Ordner + Starterdatei)) {
    CopyFileA((Update_Ordner + Starterdatei).c_str(), (p + "\\" + Starterdatei).c_str(), FALSE);
    forms::MsgBox(
        "Eine neue Version des Programm Updater wurde ebenfalls herunter geladen und nun vorm Aufruf kopiert. Bitte "
        "mit OK bestätigen um die Aktualiserung der Hauptanwendung nun zu starten...",
        forms::vbInformation);
    helfer::Warten_Sekunden(2);
  }
  Command1.Enabled(true);
  if (forms::MsgBox("Der Download der Update Dateien wurde beendet. Das Programm muss nun erst beendet werden die "
                    "Aktualisierung durchzuführen. Fortfahren?",
                    forms::vbYesNo, "Update " + Programmdatei) == forms::vbYes) {
    if (Starter_starten()) {
      Programm_beenden();
      // Reached only with a replaced Programm_beenden that returns; without it the message about a
      // missing starter would follow.
      return;
    }
    forms::MsgBox("Varo_launch.exe zum aktualisieren der neuen Dateien nicht in " + p +
                      " gefunden. Wechseln Sie bitte manuell in den Unterordner data\\Update und kopieren die neuen "
                      "Dateien von dort manuell.",
                  forms::vbInformation);
  }
  // Also reached after a No. The files then stay in the update folder until the next check or the
  // next loading of the window empties it.
  progBar.Value(0);
  LogMsg("Download complete");
}

void Programm_Update::cmd_start_varo_launch_Click() {
  forms::MsgBox(
      "Die Hauptanwendung wird nun beendet und der Programm updater gestartet. Stellen Sie sicher, dass die "
      "Hauptanwendung an keinen anderen PC noch geöffnet ist. Bei Meldungen, dass die Hauptanwendung nicht "
      "aktualisert werden kann, starten Sie ggf. den Rechner neu und wiederholen den Vorgang",
      forms::vbInformation, "Neue Dateien entpacken");
  // If the starter cannot be launched, the program simply goes on.
  if (Starter_starten()) Programm_beenden();
}

std::int32_t Programm_Update::Dateien_in_Papierkorb(const std::vector<std::string>& dateien) {
  // The shell's list: every path followed by a zero character, and one more at the end.
  std::string liste;
  for (const auto& d : dateien) {
    liste += d;
    liste += '\0';
  }
  liste += '\0';
  SHFILEOPSTRUCTA op{};
  op.hwnd = nullptr;
  op.wFunc = FO_DELETE;
  // Points into liste, which must stay alive and unchanged until the call below has returned.
  op.pFrom = liste.c_str();
  op.pTo = nullptr;
  // Allowing undo is what sends the files to the recycle bin instead of erasing them, and the
  // shell needs full paths for that. No flag suppresses its question.
  op.fFlags = FOF_ALLOWUNDO;
  return SHFileOperationA(&op);
}

// Explorer passes the address to the default browser, so no browser has to be known here.
void Programm_Update::Produktseite_oeffnen() { forms::Shell(std::string("explorer.exe ") + Produktseite, 1); }
