// What the foundation's forms and helpers use of the main window (frmlabel_queue1): its public
// variables and the few controls they touch. The main window derives from this (after
// forms::Form, whose controls these are) and registers itself, so that the small forms can answer
// it (Dialog sets its print flags) without the foundation depending on the queue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/forms.h"

class Hauptfenster_Dienste {
 public:
  explicit Hauptfenster_Dienste(forms::Form* fenster);
  virtual ~Hauptfenster_Dienste();
  Hauptfenster_Dienste(const Hauptfenster_Dienste&) = delete;
  Hauptfenster_Dienste& operator=(const Hauptfenster_Dienste&) = delete;

  forms::Form& Fenster() { return *fenster_; }  // icon, inner size, handle
  // The columns of the queue's current data source, as its column search offers them.
  virtual std::vector<std::string> Spalten();

  // Public variables that other forms set.
  bool AUTO_DB_CONNECT_print_now = false;  // answer of the auto-print question
  bool abbruch = false;                    // request to stop the running print
  double debug_test = 0;                   // the DEBUG setting; above 0 the layout code writes traces
  std::string DATEI_SPEICHERN;             // layout file chosen for the main window, "" for none
  std::int16_t AUTO_DB_CONNECT_TIME = 0;   // minutes of the automatic refresh, 0 = off

  // The window's top edge: the menu-bar graphic with the toolbar's icons, and the click areas
  // over them (the windows of the queue and the preview add theirs).
  forms::PictureBox Picture_Menu;
  forms::Image Image_Spende;                     // donation button, shown only in edition NO-NAME
  forms::ControlArray<forms::Image> Image_feiern;  // greeting pictures; element 0 is the template
  forms::Image Ostern;                           // hidden holders of the three greeting pictures
  forms::Image weihnachten;
  forms::Image Silvester;

 private:
  forms::Form* fenster_;
};

// The registered main window; the program registers it before any other form runs.
Hauptfenster_Dienste& Hauptfenster();
bool Hauptfenster_vorhanden();
void Hauptfenster_anmelden(Hauptfenster_Dienste* fenster);
