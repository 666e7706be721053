/*
 * Builds the trace window and feeds it: Debug_Spur adds a line to the text box, whose change
 * handler then selects the last character to bring that line into view.
 */
#include "foundation/debug1.h"

#include "forms/globals.h"
#include "foundation/hauptfenster.h"

debug1::debug1() {
  Caption("debug");
  BorderStyle(2);
  Move(0, 0, 10905, 1530);
  Text1.Move(120, 120, 12015, 1335);
  Text1.MultiLine(true);
  Text1.ScrollBars(3);
  Text1.Text("Text1");
  Text1.on.Change = [this] { Text1_Change(); };
}

debug1::~debug1() = default;

void debug1::Form_Resize() {
  if (Hauptfenster_vorhanden()) Icon(Hauptfenster().Fenster().Icon());
  Width(forms::Screen().Width());
  Text1.Width(Width());
}

void debug1::Text1_Change() {
  // Scroll to the newest line; an empty text has nothing to select.
  const int n = static_cast<int>(Text1.Text().size());
  if (n == 0) return;
  Text1.SelStart(n - 1);
  Text1.SelLength(1);
}

void Debug_Spur(const std::string& zeile) {
  // Both tests come before the form is fetched, so outside debug mode debug1 is not touched.
  if (!Hauptfenster_vorhanden() || !(Hauptfenster().debug_test > 0)) return;
  auto& d = forms::Loaded<debug1>();
  d.Text1.Text(d.Text1.Text() + "\r\n" + zeile);
}
