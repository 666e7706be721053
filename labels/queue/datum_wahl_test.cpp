// The date prompt and the date and week placeholders of the main window's layout: the prompt's
// choices (the calendar, a typed date, closing without a choice) and the templates they fill.
#include <windows.h>

#include <gtest/gtest.h>

#include "db/value.h"
#include "forms/globals.h"
#include "foundation/config.h"
#include "foundation/oberflaeche.h"
#include "foundation/programm_bezeichnungen.h"
#include "layoutfile/layout_format.h"
#include "print/DATUM_WAHL.h"
#include "queue/frmlabel_queue1.h"
#include "queue/hauptfenster_probe.h"
#include "tests/date_picker.h"
#include "tests/screen.h"
#include "tests/temp_folder.h"

namespace {

using namespace std::chrono;
namespace ld = layoutdatei;

// Expected texts come from the same conversion as db::Value's own, so the tests do not fix one
// date format.
std::string text(int j, int m, int t) { return db::Value::Date(j, m, t).ToText(); }
double tag(int j, int m, int t) { return db::Value::Date(j, m, t).number(); }

// What the user does in the open prompt.
enum class Handlung { OK, Kalender_OK, Getippt_OK, Schliessen };

// Gives the week the prompt shows just before OK ("" when closed without OK).
std::string handeln(DATUM_WAHL& f, Handlung h) {
  switch (h) {
    case Handlung::OK:
      break;
    case Handlung::Kalender_OK:
      // Goes past the week's end into another calendar week, so a week left over from the 14th
      // would show.
      EXPECT_TRUE(test::date_picker_choose(f.txt_DATUM_von.hWnd(), 2026y / December / 29));
      break;
    case Handlung::Getippt_OK:
      // Today is the 14th; the typed day is the 29th of the same month.
      test::date_picker_type(f.txt_DATUM_von.hWnd(), "29");
      break;
    case Handlung::Schliessen:
      // Closing leaves at once: no week is read and cmd_ok is never clicked.
      forms::fire(f.Picture4, forms::Click{});
      return {};
  }
  // Read before the click, because a closed prompt is back at its design and its label shows "-"
  // again.
  std::string kw = f.lbl_KW.Caption();
  forms::fire(f.cmd_ok, forms::Click{});
  return kw;
}

class Datumswahl : public hauptfenster_probe::Hauptfenster_Test {
 protected:
  void SetUp() override {
    Hauptfenster_Test::SetUp();
    // Pins today to a Monday in calendar week 51, so that the expected dates and weeks do not
    // depend on the day the tests run.
    oberflaeche::Heute = [] { return 2026y / December / 14; };
  }
  void TearDown() override {
    // The handlers hold references to locals of the test that set them, so none may stay
    // registered after it.
    forms::on_modal<DATUM_WAHL>(nullptr);
    Hauptfenster_Test::TearDown();
  }

  // A layout of combination fields with the given templates, opened by the main window over a
  // CSV queue of one record.
  frmlabel_queue1& starten(const std::vector<std::string>& vorlagen) {
    const std::string pfad = dir.path() + "\\Woche.lay";
    {
      // Lives in a block of its own, so the object is gone before the main window opens the same
      // file.
      ld::Layoutdatei d(pfad, "Woche");
      d.Name_schreiben("Woche");
      d.schreiben(ld::ebene::Kombi_Felder, std::to_string(vorlagen.size()));
      for (std::size_t i = 0; i < vorlagen.size(); ++i) {
        // Fields are numbered from 1 in the file, as they are in Kombi_txtFields.
        const int n = static_cast<int>(i) + 1;
        d.schreiben(ld::Art::Kombi_txtFields, "", n, vorlagen[i]);
        // Tops at 11, 17 and 23 with a height of 5 keep the fields from overlapping.
        d.schreiben(ld::Art::Kombi_txtFields, "_TOP", n, ld::Ortszahl_schreiben(5.0 + 6 * n));
        d.schreiben(ld::Art::Kombi_txtFields, "_LEFT", n, ld::Ortszahl_schreiben(5));
        d.schreiben(ld::Art::Kombi_txtFields, "_WIDTH", n, ld::Ortszahl_schreiben(90));
        d.schreiben(ld::Art::Kombi_txtFields, "_HEIGHT", n, ld::Ortszahl_schreiben(5));
      }
    }
    test::write_file(dir.path() + "\\queue.csv", "Name;aMedikation\r\nMüller;ASS\r\n");
    config::INI_schreiben("Einstellungen", "Option_Anbindung", "CSV");
    config::INI_schreiben("Datenimport", "txt_Imput_Datei", dir.path() + "\\queue.csv");
    config::INI_schreiben("Datenimport", "txt_csv_Trennzeichen", ";");
    // Without the header setting the columns would be called "1", "2" and so on, and <<Name>>
    // would find no column.
    config::INI_schreiben("Datenimport", "Check_erste_zeile_enthält_SpaltenName", "1");
    auto& w = forms::Instance<frmlabel_queue1>();
    // The path has to be in place before the Loaded call, since the load is what opens the layout.
    w.Befehlszeile = pfad;
    forms::Loaded<frmlabel_queue1>();
    return w;
  }
};

TEST_F(Datumswahl, PromptShowsItsTextsAndTodaysWeek) {
  auto& f = forms::Instance<DATUM_WAHL>();
  std::string kw_beim_Oeffnen;
  // The checks run while the prompt is open; after closing, its controls no longer show what the
  // user saw. The week is copied out for the same reason.
  forms::on_modal<DATUM_WAHL>([&](DATUM_WAHL& p) {
    kw_beim_Oeffnen = p.lbl_KW.Caption();
    EXPECT_EQ(p.txt_DATUM_von.Value(), 2026y / December / 14);
    EXPECT_EQ(p.BorderStyle(), 0);
    EXPECT_FALSE(p.ShowInTaskbar());
    EXPECT_NEAR(p.Width(), 4680, 15);
    EXPECT_NEAR(p.Height(), 3120, 15);
    EXPECT_EQ(p.Label_Drucker.Caption(), "Drucken");
    EXPECT_EQ(p.Label2.Caption(),
              "In der aktuellen Druckvorlage wurde eine allgemeine Datumsvariable erkannt. Bitte wählen Sie ein "
              "gewünschtes Datum um die Textvariable ausfüllen zu lassen.");
    EXPECT_EQ(p.Label1[1].Caption(), "Datum Auswahl:");
    EXPECT_EQ(p.Label1[0].Caption(), "Kalenderwoche:");
    EXPECT_EQ(p.txt_DATUM_von.ToolTipText(),
              "An diesem Tag soll die neue Blisterwoche beginnen. Die folgenden Tage werden automatisch berechnet...");
    EXPECT_EQ(p.lbl_KW.ToolTipText(), "aktuelle Kalenderwoche");
    // The grey background: grey 150 rising by one per band of 2/512 of the height, white below.
    RECT r{};
    GetClientRect(p.hWnd(), &r);
    // With a client height of 208, for example, row 25 lies 25 * 256 / 208 = 30 bands down, which
    // gives grey 180. White is reached after 105 bands, about two fifths of the height, so row 160
    // is well below it.
    const int oben = test::grey_of(test::client_pixel(p.hWnd(), 150, 25));
    const int unten = test::grey_of(test::client_pixel(p.hWnd(), 150, 160));
    EXPECT_NEAR(oben, 150 + 25 * 256 / r.bottom, 2);
    EXPECT_EQ(unten, 255);
    // Ends the prompt from inside the handler, so that Datum_erfragen can return, here without a
    // date.
    forms::fire(p.Picture4, forms::Click{});
  });
  EXPECT_FALSE(Datum_erfragen().has_value());
  // Also proves that the handler ran: otherwise the text would still be empty.
  EXPECT_EQ(kw_beim_Oeffnen, "51");
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(f.lbl_KW.Caption(), "-") << "closed, the prompt is back at its design";
}

TEST_F(Datumswahl, ChoicesOfThePrompt) {
  struct Fall {
    const char* name;
    Handlung handlung;
    bool gewaehlt;
    double datum;
    int kw;
  } faelle[] = {
      {"OK takes today", Handlung::OK, true, tag(2026, 12, 14), 51},
      {"a day from the calendar", Handlung::Kalender_OK, true, tag(2026, 12, 29), 53},
      // A typed date brings its own week, not the one shown before.
      {"a typed day", Handlung::Getippt_OK, true, tag(2026, 12, 29), 53},
      {"closed without a choice", Handlung::Schliessen, false, 0, 0},
  };
  for (const auto& c : faelle) {
    std::string kw_vor_OK;
    forms::on_modal<DATUM_WAHL>([&](DATUM_WAHL& p) { kw_vor_OK = handeln(p, c.handlung); });
    const auto wahl = Datum_erfragen();
    ASSERT_EQ(wahl.has_value(), c.gewaehlt) << c.name;
    // The zeros in the table's last entry are only fillers; with no choice there is nothing to
    // compare them with.
    if (!wahl) continue;
    EXPECT_EQ(wahl->Datum, c.datum) << c.name;
    EXPECT_EQ(wahl->KW, c.kw) << c.name;
    // The label was read before OK and the week returned after it, so this catches a prompt that
    // works out the right week but still shows the old one.
    EXPECT_EQ(kw_vor_OK, std::to_string(c.kw)) << c.name << ": the week shown belongs to the date shown";
  }
}

TEST_F(Datumswahl, LayoutPlaceholdersFilledAfterThePrompt) {
  // Offsets count from the chosen day, not from today. From 29 December 2026, +6 gives 4 January
  // 2027 and -5 gives 24 December. Week offsets cross the year as dates do: two weeks on is 12
  // January, week 2 and not 55; four weeks back is 1 December, week 49. #DATUM_HEUTE# ignores the
  // choice, and #DATUM+41# stays unfilled in every case.
  const std::vector<std::string> vorlagen = {
      "<<Name>> ab #DATUM_Frage#, KW #Aktuelle_KalenderWoche#",
      "bis #DATUM+6#, gedruckt #DATUM_HEUTE#",
      "#DATUM-5# / KW #Aktuelle_KalenderWo+2# / #Aktuelle_KalenderWo-4# / #DATUM+41#",
  };
  struct Fall {
    const char* name;
    Handlung handlung;
    std::vector<std::string> danach;  // the captions after the prompt
  } faelle[] = {
      {"closed: nothing filled, the button stays",
       Handlung::Schliessen,
       {"Müller ab #DATUM_Frage#, KW #Aktuelle_KalenderWoche#", "bis #DATUM+6#, gedruckt " + text(2026, 12, 14),
        "#DATUM-5# / KW #Aktuelle_KalenderWo+2# / #Aktuelle_KalenderWo-4# / #DATUM+41#"}},
      {"the 29th of December from the calendar",
       Handlung::Kalender_OK,
       {"Müller ab " + text(2026, 12, 29) + ", KW 53", "bis " + text(2027, 1, 4) + ", gedruckt " + text(2026, 12, 14),
        text(2026, 12, 24) + " / KW 2 / 49 / #DATUM+41#"}},
      {"the 29th typed", Handlung::Getippt_OK,
       {"Müller ab " + text(2026, 12, 29) + ", KW 53", "bis " + text(2027, 1, 4) + ", gedruckt " + text(2026, 12, 14),
        text(2026, 12, 24) + " / KW 2 / 49 / #DATUM+41#"}},
  };
  for (const auto& c : faelle) {
    auto& w = starten(vorlagen);
    // Stops the test here if fields are missing, as the checks below index 1 to 3.
    ASSERT_EQ(w.anzahl_Kombifelder, 3) << c.name;
    EXPECT_TRUE(w.cmd_variablen_ausfuellen.Visible()) << c.name;
    EXPECT_EQ(w.Kombi_txtFields[2].Caption(), "bis #DATUM+6#, gedruckt " + text(2026, 12, 14))
        << "today goes in at the load";
    // 7 is a marker that none of the choices yields, so a date written in spite of closing would
    // be noticed.
    const double datum_vorher = w.akt_Datum = 7;
    forms::on_modal<DATUM_WAHL>([&](DATUM_WAHL& p) { handeln(p, c.handlung); });
    // The click opens the prompt, the handler above answers it, and the captions are final when
    // fire returns.
    forms::fire(w.cmd_variablen_ausfuellen, forms::Click{});
    // The fields count from 1, the expected texts from 0.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(w.Kombi_txtFields[i].Caption(), c.danach[i - 1]) << c.name << " " << i;
    if (c.handlung == Handlung::Schliessen) {
      EXPECT_TRUE(w.cmd_variablen_ausfuellen.Visible()) << c.name;
      EXPECT_EQ(w.akt_Datum, datum_vorher) << c.name;
      // The tooltip carries the template itself: <<Name>> is still in it, while the caption
      // already shows the record's value. Closing must leave the placeholders there, so that a
      // later click can still fill them.
      EXPECT_EQ(w.Kombi_txtFields[1].ToolTipText(), "<<Name>> ab #DATUM_Frage#, KW #Aktuelle_KalenderWoche#");
    } else {
      EXPECT_FALSE(w.cmd_variablen_ausfuellen.Visible()) << c.name;
      EXPECT_EQ(w.akt_Datum, tag(2026, 12, 29)) << c.name;
      EXPECT_EQ(w.akt_KW, 53) << c.name;
      // The templates keep the filled text until the layout is loaded again.
      EXPECT_EQ(w.Kombi_txtFields[1].ToolTipText(), "<<Name>> ab " + text(2026, 12, 29) + ", KW 53") << c.name;
    }
    // The next round needs a fresh load, because the filled templates have lost their placeholders
    // and the layout file is written anew.
    w.Unload();
  }
}

TEST_F(Datumswahl, OnlyDayOffsetsNeedNoButton) {
  // A day offset alone does not bring up the button, so #DATUM+3# stays as it is, while
  // #DATUM_HEUTE# needs no prompt and is filled during the load.
  auto& w = starten({"ab #DATUM+3#, heute #DATUM_HEUTE#"});
  EXPECT_FALSE(w.cmd_variablen_ausfuellen.Visible());
  EXPECT_EQ(w.Kombi_txtFields[1].Caption(), "ab #DATUM+3#, heute " + text(2026, 12, 14));
}

}  // namespace
