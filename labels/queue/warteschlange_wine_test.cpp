// The queue of the test database printed from the main window on a real printer: Wine's PostScript
// driver in the test's Wine prefix, printing into a file. warteschlange_ps_check then renders that
// file with Ghostscript on the host and reads every barcode back with zbarimg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "forms/printer.h"
#include "queue/druckprobe.h"
#include "tests/wine_printer.h"

namespace {

using namespace druckprobe;

const char kDrucker[] = "Varo Warteschlange PS";

std::string lesen(const std::string& pfad) {
  std::ifstream in(pfad, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class WarteschlangeAufWine : public Hauptfenster {};

// 4 rows from row 2: records 1 and 2 on the first sheet, record 3 on the second.
TEST_F(WarteschlangeAufWine, DieWarteschlangeErreichtDieDruckerdatei) {
  const char* aus = std::getenv("VARO_PRINT_OUT");
  ASSERT_NE(aus, nullptr) << "VARO_PRINT_OUT names the file the printer writes";
  const std::string port = test::WindowsPathOf(aus);
  DeleteFileA(port.c_str());
  std::string fehler;
  ASSERT_TRUE(test::InstallWinePrinter(kDrucker, port, &fehler)) << fehler;
  struct Entfernen {
    ~Entfernen() {
      forms::Printer().Release();
      test::RemoveWinePrinter(kDrucker);
    }
  } entfernen;

  frmlabel_queue1* w = Starten(k4Zeilen);
  ASSERT_NE(w, nullptr);
  w->DRUCKER = kDrucker;
  w->Druck_DS_VON = 1;
  w->Druck_DS_BIS = 4;
  w->DRUCK_Zeile_Beginn = 2;
  w->Etiketten_drucken();
  EXPECT_EQ(forms::Printer().DeviceName(), kDrucker);

  const std::string ps = lesen(aus);
  ASSERT_EQ(ps.rfind("%!PS-Adobe", 0), 0u) << ps.substr(0, 200);
  EXPECT_NE(ps.find("%%Page: 2 2"), std::string::npos);
  EXPECT_EQ(ps.find("%%Page: 3 3"), std::string::npos);
}

}  // namespace
