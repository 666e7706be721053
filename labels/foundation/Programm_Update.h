// The update window `Programm_Update`: fetches the update list from the edition's update server,
// compares its newest update number with the installed one, asks, downloads the files of every
// newer update one after the other into the update folder data\Update, and hands over to the
// update starter varo_launch, which installs them and starts the program again; the program ends.
//
// The main window's start-up calls Command1_Click on the hidden window (automatic check); the
// settings window shows it modally (check on demand).
//
// Every file name of the list must be a plain name inside the update folder; a list naming any
// other refuses the whole update before anything is fetched. A file is written only when it
// arrived whole (see internet::Uebertragung); a broken transfer stops the run without hand-over.
// Every file of the update that the programs later run or open (programs, libraries, installers,
// scripts, help) must carry a valid signature of the running program's own publisher: when one does
// not, nothing of the update is installed or handed over, the update folder is emptied and the
// download failure message is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "foundation/internet_uebertragung.h"

class Programm_Update : public forms::Form {
 public:
  Programm_Update();
  ~Programm_Update() override;

  forms::PictureBox Picture6{this};  // title bar
  forms::Label Label_1{this, &Picture6};
  forms::PictureBox Picture4{this, &Picture6};  // close
  forms::Label lblTitle{this};
  forms::Label Label3{this};
  forms::Image imgLogo{this};
  forms::Image Image1{this};
  forms::Label lblWarning{this};
  forms::CommandButton Command1{this};
  forms::TextBox Infotext{this};
  forms::ListBox Tabelle_dateien{this};  // hidden: the files to fetch, in download order
  forms::ProgressBar progBar{this};
  forms::TextBox txtStatus{this};
  forms::PictureBox picture_Status_Leiste_unten{this};
  forms::Label lbl_update_info{this, &picture_Status_Leiste_unten};
  forms::CommandButton cmd_start_varo_launch{this};
  forms::Frame Frame1{this};
  forms::ComboBox Combo_Server_Domain{this, &Frame1};
  // Below the form's height, so not seen: the response headers, and the address to fetch with
  // the hidden button that starts its download.
  forms::PictureBox Picture1{this};
  forms::Label Label2{this, &Picture1};
  forms::TextBox txtMain{this, &Picture1};
  forms::TextBox txtFile{this, &Picture1};
  forms::CommandButton cmdGetFile{this, &Picture1};
  forms::Timer Uebertragung_abholen{this};  // delivers the transfer's states on this thread

  internet::Uebertragung Inet;

  void Form_Load() override;
  void Command1_Click();
  std::string OpenURL(const std::string& adresse, unsigned long zugriff);
  void WriteFile(std::string& pfad, const std::string& text);
  void LogMsg(const std::string& text);

  // The program's file name without extension, which the starter starts again.
  std::string Programmdatei;

  // Moves the files to the recycle bin (the shell asks as usual); the shell call's result. Nothing
  // of the update calls it.
  static std::int32_t Dateien_in_Papierkorb(const std::vector<std::string>& dateien);
  // Opens the served product's home page in the browser. No control calls it.
  static void Produktseite_oeffnen();
  static constexpr const char* Produktseite = "https://www.orvessa.example/";

  // Ends the program after the hand-over; tests replace it.
  static std::function<void()> Programm_beenden;

 private:
  void Combo_Server_Domain_Click();
  bool Updateliste_auswerten();
  void cmdGetFile_Click();
  void Inet_StateChanged(int zustand);
  void Uebergeben();
  void cmd_start_varo_launch_Click();
  void Update_Ordner_leeren();
  void Datei_anfordern(int nr);
  bool Starter_starten();

  std::string Update_Ordner;
  std::string Server_Basis;
  std::string Update_URL;
  std::string Download_URL;
  std::string Lokale_Datei;
  std::string Zieldatei;
  std::string Server_Version = "0";
  int Pruefschritt = 0;
  int Datei_Nr = 0;
  std::int64_t Dateilaenge = 0;
  std::int64_t Bytes_bisher = 0;
};
