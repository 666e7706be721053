/*
 * Lays out a small box with message labels, a progress bar and a lower strip of two drawn buttons,
 * and turns its end into an answer for the main window. OK, Abbrechen and the expired countdown
 * set the main window's flags before unloading, while a click on the form or its upper labels
 * unloads without touching them. Without a main window the answer is dropped and the box still
 * closes.
 */
#include "foundation/Dialog.h"

#include "base/vb_convert.h"
#include "foundation/hauptfenster.h"
#include "foundation/oberflaeche.h"

Dialog::Dialog() {
  Caption("Info");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(1);
  BackColor(0x00FCC9BA);
  Move(0, 0, 5430, 1980);

  Label1.Move(240, 120, 4935, 495);
  Label1.Alignment(2);
  Label1.BackStyle(0);
  Label2.Move(240, 720, 4935, 495);
  Label2.Alignment(2);
  Label2.BackStyle(0);
  Label2.SetFont({"MS Sans Serif", 8.25, true, false, false});
  Label2.ForeColor(0x000000C0);
  Fortschritt.Move(0, 1275, 5415, 210);
  Fortschritt.Min(0);
  Picture2.Move(0, 1440, 5415, 540);
  Picture2.BorderStyle(0);
  Label3.Move(120, 120, 2535, 255);
  Label3.BackStyle(0);
  Label3.SetFont({"MS Sans Serif", 9.75, true, false, false});
  Label3.ForeColor(0x00C0E0FF);
  cmd_ok.Move(3000, 80, 1080, 330);
  cmd_ok.BorderStyle(0);
  cmd_ok.Visible(false);
  cmd_abbruch.Move(4200, 80, 1100, 340);
  cmd_abbruch.BorderStyle(0);
  cmd_abbruch.Visible(false);
  // The class itself never enables this timer or shows the two buttons, so the box opens as plain
  // information unless its user turns them on.
  Timer1_auto_print.Enabled(false);

  cmd_ok.on.Click = [this] { cmd_ok_Click(); };
  cmd_abbruch.on.Click = [this] { cmd_abbruch_Click(); };
  on.Click = [this] { Form_Click(); };
  Label1.on.Click = [this] { Form_Click(); };
  Label2.on.Click = [this] { Form_Click(); };
  Timer1_auto_print.on.Timer = [this] { Timer1_auto_print_Timer(); };
}

Dialog::~Dialog() = default;

void Dialog::Form_Load() {
  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
  Label1.Caption("");
  Label2.Caption("");
  Label3.Caption("");
  // Each loading starts the countdown afresh, even if an earlier one was cut short.
  zaehler_ = 0;
  oberflaeche::Grauverlauf_malen(*this, 150, 405);
  Picture2.BackColor(0x00808080);
  oberflaeche::Knopfbild_malen(cmd_ok, "OK");
  oberflaeche::Knopfbild_malen(cmd_abbruch, "Abbrechen");
  Topmost(true);
  oberflaeche::Fenster_abrunden(*this, 12);
}

void Dialog::cmd_ok_Click() {
  if (Hauptfenster_vorhanden()) Hauptfenster().AUTO_DB_CONNECT_print_now = true;
  Unload();
}

void Dialog::cmd_abbruch_Click() {
  if (Hauptfenster_vorhanden()) {
    Hauptfenster().abbruch = true;
    Hauptfenster().AUTO_DB_CONNECT_print_now = false;
  }
  Unload();
}

void Dialog::Form_Click() { Unload(); }

void Dialog::Timer1_auto_print_Timer() {
  ++zaehler_;
  // The first tick shows 19 and the twentieth 0; the twenty-first acts as a click on OK.
  Label3.Caption(vb::Str(20 - zaehler_));
  if (zaehler_ > 20) {
    cmd_ok_Click();
    zaehler_ = 0;
  }
}
