// The window `AutoUpdate` of the update starter varo_launch: it installs the files the label
// program downloaded into data\Update of the starter's own folder (the program folder). When the
// main program varo.exe is among them it counts down from ten and installs: archives are unpacked
// when the archiver lies in the program folder, running copies of the programs it replaces are
// ended, replaced files are kept as ".old", the new files are copied in, the update folder is
// emptied and the label program named on the command line is started again. The update is installed
// only when every file that the programs later run or open (programs, libraries, installers, scripts,
// help) carries a valid signature of the starter's own publisher.
#pragma once

#include <string>
#include <vector>

#include "forms/forms.h"

class AutoUpdate : public forms::Form {
 public:
  AutoUpdate();
  ~AutoUpdate() override;

  forms::PictureBox Titel{this};  // title strip
  forms::Label Label2{this, &Titel};
  forms::PictureBox Picture4{this, &Titel};  // close
  forms::CommandButton Command1{this};
  forms::CommandButton Command2{this};
  forms::Label Label1{this};
  forms::Label Label_status{this};
  forms::Timer Timer1{this};

  // The label program's file name without extension; empty when started by hand.
  std::string Kommandozeile;

  void Form_Load() override;
  void Timer1_Timer();
  void Command1_Click();
  void Command2_Click();
  void Picture4_Click();

 private:
  std::string Programmordner() const;
  std::string Updateordner() const;
  std::vector<std::string> Dateien_auflisten() const;
  void Archive_entpacken(const std::vector<std::string>& dateien);
  bool Datei_ersetzen(const std::string& name);
  void Programm_starten();
  void Ende();

  int Countdown_Sekunden = 10;
  std::string Fehler;  // " mit Fehlern" once a file stays unreplaced
};

// Ends every running process, other than this one, whose program file is `pfad` (compared
// without regard to case), and waits a few seconds for each to be gone. The number ended.
int Laufende_Kopien_beenden(const std::string& pfad);
