/*
 * Asks for one day and returns it as a day number together with its calendar week. Datum_erfragen
 * clears Ergebnis, shows the form modally and reads Ergebnis once the form has closed;
 * cmd_ok_Click is the one handler that fills it. While the prompt is open, each change of the
 * picker leads to Woche_zeigen, which keeps the week label in step with the date. Tageszahl also
 * serves other dialogs that need a date as a number.
 */
#include "print/DATUM_WAHL.h"

#include "db/value.h"
#include "forms/globals.h"
#include "foundation/hauptfenster.h"
#include "foundation/helfer.h"
#include "foundation/oberflaeche.h"

namespace {

using namespace std::chrono;

constexpr std::uint32_t Streifengrau = 0x00808080;

const forms::Font Fett{"MS Sans Serif", 8.25, true, false, false};

}  // namespace

// Goes through db::Value, so the result counts days as database dates do: 1 January 1900 gives 2.
// The double casts are needed because chrono's month and day convert to unsigned, not directly to
// int.
double Tageszahl(year_month_day d) {
  return db::Value::Date(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                         static_cast<int>(static_cast<unsigned>(d.day())))
      .number();
}

DATUM_WAHL::DATUM_WAHL() {
  Caption("Datum");
  BorderStyle(0);
  ShowInTaskbar(false);
  StartUpPosition(2);
  Move(0, 0, 4680, 3120);

  Picture2.Move(0, 0, 4680, 300);
  Picture2.BorderStyle(0);
  Picture2.BackColor(oberflaeche::Dunkelblau);
  Label_Drucker.Move(120, 45, 3000, 225);
  Label_Drucker.Caption("Drucken");
  Label_Drucker.BackStyle(0);
  Label_Drucker.ForeColor(oberflaeche::Weiss);
  Label_Drucker.SetFont(Fett);
  Picture4.Move(4440, 60, 180, 180);
  Picture4.BorderStyle(0);
  Picture4.ToolTipText("Schließen");

  Label2.Move(240, 420, 4200, 1095);
  Label2.Caption(
      "In der aktuellen Druckvorlage wurde eine allgemeine Datumsvariable erkannt. Bitte wählen Sie ein gewünschtes "
      "Datum um die Textvariable ausfüllen zu lassen.");
  Label2.BackStyle(0);
  Label2.ForeColor(oberflaeche::Dunkelblau);

  // Just element 0 of Label1 is styled here; element 1 is created in Form_Load.
  for (forms::Label* l : {&Label1[0], &lbl_KW}) {
    l->BackStyle(0);
    l->ForeColor(oberflaeche::Dunkelblau);
    l->SetFont(Fett);
  }
  Label1[0].Move(240, 2040, 1500, 255);
  Label1[0].Caption("Kalenderwoche:");
  txt_DATUM_von.Move(1800, 1580, 1815, 315);
  txt_DATUM_von.ToolTipText(
      "An diesem Tag soll die neue Blisterwoche beginnen. Die folgenden Tage werden automatisch berechnet...");
  lbl_KW.Move(1800, 2040, 600, 255);
  lbl_KW.Caption("-");
  lbl_KW.ToolTipText("aktuelle Kalenderwoche");

  Picture1.Move(0, 2520, 4680, 600);
  Picture1.BorderStyle(0);
  Picture1.BackColor(Streifengrau);
  cmd_ok.Move(3360, 135, 1080, 330);
  cmd_ok.BorderStyle(0);

  txt_DATUM_von.on.CloseUp = [this] { txt_DATUM_von_CloseUp(); };
  txt_DATUM_von.on.Change = [this] { txt_DATUM_von_Change(); };
  cmd_ok.on.Click = [this] { cmd_ok_Click(); };
  Picture4.on.Click = [this] { Picture4_Click(); };
  Picture2.on.MouseMove = [this](int Button, int, double, double) { Titelleiste_MouseMove(Button); };
  Label_Drucker.on.MouseMove = [this](int Button, int, double, double) { Titelleiste_MouseMove(Button); };
}

DATUM_WAHL::~DATUM_WAHL() = default;

// Gives back whether the label took the text. Form_Load treats that as its last step; the other
// callers ignore it.
bool DATUM_WAHL::Woche_zeigen() {
  return lbl_KW.Caption(std::to_string(helfer::Kalenderwoche(txt_DATUM_von.Value())));
}

void DATUM_WAHL::Form_Load() {
  // The form instance is used again for later prompts, so a choice from an earlier one must not
  // survive.
  Ergebnis.reset();
  // The first failing step ends the load with the message; the window still opens.
  bool ok = true;
  if (Label1.Load(1)) {
    Label1[1].Move(240, 1620, 1500, 255);
    Label1[1].Caption("Datum Auswahl:");
    Label1[1].Visible(true);
  }
  Picture4.Picture(oberflaeche::Schliessbild(12, 12));
  oberflaeche::Knopfbild_malen(cmd_ok, "OK");
  // Without a main window the icon is skipped and this does not count as a failure.
  if (Hauptfenster_vorhanden()) ok = Icon(Hauptfenster().Fenster().Icon());
  if (ok) oberflaeche::Fenster_abrunden(*this, 12);
  if (ok) oberflaeche::Grauverlauf_malen(*this, 150, 405);
  // Today's date has to be in the picker before the week is worked out from it.
  if (ok) ok = txt_DATUM_von.Value(oberflaeche::Heute());
  if (ok) ok = Woche_zeigen();
  if (!ok)
    forms::MsgBox("Ein Fehler beim Laden des Fenster ist aufgetreten. GGf. kann die Komplettinstallation einer "
                  "aktuellen Vollversion diesen Fehler in Zukunft vermeiden.",
                  forms::vbCritical, "");
}

void DATUM_WAHL::txt_DATUM_von_CloseUp() { Woche_zeigen(); }

// A date typed into the field, without the calendar, shows its own week as well: the week shown
// and handed over always belongs to the date shown.
void DATUM_WAHL::txt_DATUM_von_Change() {
  // Changes during the load are passed over; Form_Load shows the week itself once the date is set.
  if (Loaded()) Woche_zeigen();
}

void DATUM_WAHL::cmd_ok_Click() {
  // Date and week are both taken from this one reading, so they belong together. Near New Year the
  // ISO week may count to the neighbouring year: 1 January 2021 lies in week 53.
  const year_month_day d = txt_DATUM_von.Value();
  Woche_zeigen();
  // Must be set before Unload, which ends the modal wait in Datum_erfragen.
  Ergebnis = Wahl{Tageszahl(d), helfer::Kalenderwoche(d)};
  Unload();
}

void DATUM_WAHL::Picture4_Click() {
  Ergebnis.reset();
  Unload();
}

void DATUM_WAHL::Titelleiste_MouseMove(int Button) {
  if (Button == forms::vbLeftButton) oberflaeche::Fenster_ziehen(*this);
}

std::optional<DATUM_WAHL::Wahl> Datum_erfragen() {
  auto& f = forms::Instance<DATUM_WAHL>();
  // Cleared before showing, so that a close by whatever route other than OK yields nothing.
  f.Ergebnis.reset();
  f.Show(forms::vbModal);
  return f.Ergebnis;
}
