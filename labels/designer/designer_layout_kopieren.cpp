/*
 * Builds the import dialog, fills its list on loading and passes the choice on. The constructor
 * sets geometry and handlers, while Form_Load paints the buttons and reads layout_nr_bez, so an
 * opener wanting a preselection must set that before loading. The result leaves through the shared
 * designer instance, not through a return value.
 */
#include "designer/designer_layout_kopieren.h"

#include "designer/designer.h"
#include "forms/globals.h"
#include "foundation/hauptfenster.h"
#include "foundation/oberflaeche.h"
#include "layoutfile/layout_format.h"

designer_layout_kopieren::designer_layout_kopieren() {
  Caption("Layout aus config.ini importieren");
  BorderStyle(1);
  ShowInTaskbar(false);
  StartUpPosition(1);
  // Inner size 3855 x 3450 twips under a single border and a title bar.
  Move(0, 0, 3855 + 2 * 15 * GetSystemMetrics(SM_CXFIXEDFRAME),
       3450 + 15 * (GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFIXEDFRAME)));

  Label1.at(0)->Move(120, 360, 3615, 615);
  Label1.at(0)->Caption("Geben Sie das Layout an, welches Sie aus der Datei config.ini importieren möchten.");
  Label1.at(0)->BackStyle(0);
  Combo_Layout.Style(forms::ComboBox::DropdownList);
  Combo_Layout.Move(720, 1800, 2415, 315);
  Combo_Layout.BackColor(0x00E0E0E0);
  Picture2.Move(0, 2880, 3855, 540);
  Picture2.BorderStyle(0);
  Picture2.BackColor(0x8000000C);
  cmd_Abbruch.Move(1440, 80, 1100, 340);
  cmd_ok.Move(2640, 80, 1080, 330);
  // These picture boxes serve as buttons; Form_Load paints their faces.
  for (forms::PictureBox* k : {&cmd_Abbruch, &cmd_ok}) k->BorderStyle(0);

  cmd_ok.on.Click = [this] { cmd_ok_Click(); };
  cmd_Abbruch.on.Click = [this] { cmd_Abbruch_Click(); };
}

designer_layout_kopieren::~designer_layout_kopieren() = default;

void designer_layout_kopieren::Form_Load() {
  Picture2.Picture(oberflaeche::Streifenbild());
  oberflaeche::Knopfbild_malen(cmd_Abbruch, "Abbruch");
  oberflaeche::Knopfbild_malen(cmd_ok, "OK");
  // Emptying first keeps a repeated load from listing names twice.
  Combo_Layout.Clear();
  for (const std::string& name : layoutdatei::Alte_Layoutnamen()) Combo_Layout.AddItem(name);
  // The list must be filled before a name can be selected in it.
  Combo_Layout.Text(layout_nr_bez);
  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
}

void designer_layout_kopieren::cmd_ok_Click() {
  const std::string name = Combo_Layout.Text();
  // An empty choice keeps the designer's present layout_nr.
  if (!name.empty()) forms::Instance<designer>().layout_nr = name;
  Unload();
}

void designer_layout_kopieren::cmd_Abbruch_Click() { Unload(); }
