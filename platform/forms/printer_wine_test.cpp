// The printer object on a real printer: Wine's PostScript driver in the test's Wine prefix,
// printing into a file. forms_printer_ps_check then renders that file with Ghostscript on the
// host and reads the barcodes back with zbarimg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "forms/printer.h"
#include "tests/wine_printer.h"

namespace {

const char kPrinter[] = "Varo Etiketten PS";

// Code 39 as bars and gaps, 9 elements each, 1 = wide; only what this test prints.
const char* code39(char c) {
  switch (c) {
    case '*': return "010010100";
    case '-': return "010000101";
    case '2': return "001100001";
    case '4': return "000110001";
    case '7': return "000100101";
    case 'A': return "100001001";
    case 'E': return "100011000";
    case 'O': return "100010010";
    case 'Q': return "000000111";
    case 'R': return "100000110";
    case 'U': return "110000001";
    case 'V': return "011000001";
    default: return nullptr;
  }
}

// Draws "*text*" as filled rectangles at (x, y) in device units; narrow bars `narrow` units wide,
// wide ones three times that, one narrow gap between characters.
bool draw_code39(HDC dc, const std::string& text, int x, int y, int narrow, int height) {
  const std::string all = "*" + text + "*";
  for (char c : all) {
    const char* p = code39(c);
    if (!p) return false;
    for (int i = 0; i < 9; ++i) {
      const int w = p[i] == '1' ? 3 * narrow : narrow;
      if (i % 2 == 0) {
        RECT r{x, y, x + w, y + height};
        if (!FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)))) return false;
      }
      x += w;
    }
    x += narrow;
  }
  return true;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PrinterOnWine, PagesWithTextAndBarcodesReachThePrinterFile) {
  const char* out = std::getenv("VARO_PRINT_OUT");
  ASSERT_NE(out, nullptr) << "VARO_PRINT_OUT names the file the printer writes";
  const std::string port = test::WindowsPathOf(out);
  DeleteFileA(port.c_str());
  std::string error;
  ASSERT_TRUE(test::InstallWinePrinter(kPrinter, port, &error)) << error;
  // The printer lives only as long as this test, also when it fails half-way.
  struct Removal {
    ~Removal() {
      forms::set_print_system(nullptr);
      test::RemoveWinePrinter(kPrinter);
    }
  } removal;

  bool found = false;
  for (const auto& p : forms::Printers()) {
    if (p.DeviceName == kPrinter) {
      ASSERT_TRUE(forms::SelectPrinter(p));
      found = true;
    }
  }
  ASSERT_TRUE(found);
  auto& printer = forms::Printer();
  EXPECT_EQ(printer.DeviceName(), kPrinter);

  // The driver's page: a printable area of a Letter or A4 sheet, portrait.
  ASSERT_TRUE(printer.ScaleMode(forms::vbInches));
  const double inch_w = printer.ScaleWidth();
  ASSERT_TRUE(printer.ScaleMode(forms::vbPixels));
  const int dpi = static_cast<int>(std::lround(printer.ScaleWidth() / inch_w));
  EXPECT_GE(dpi, 150);
  ASSERT_TRUE(printer.ScaleMode(forms::vbMillimeters));
  const double portrait_w = printer.ScaleWidth(), portrait_h = printer.ScaleHeight();
  EXPECT_GT(portrait_w, 180);
  EXPECT_LT(portrait_w, 216);
  EXPECT_GT(portrait_h, portrait_w);

  // Page 1, portrait: a name and a barcode.
  ASSERT_TRUE(printer.FontName("Arial"));
  ASSERT_TRUE(printer.FontSize(14));
  ASSERT_TRUE(printer.CurrentX(20));
  ASSERT_TRUE(printer.CurrentY(20));
  ASSERT_TRUE(printer.Print("Etikett für Müller"));
  const int narrow = dpi / 75;  // 0.34 mm
  HDC dc = printer.hDC();
  ASSERT_NE(dc, nullptr);
  ASSERT_TRUE(draw_code39(dc, "VARO-42", dpi, dpi * 2, narrow, dpi / 2));
  ASSERT_TRUE(printer.NewPage());

  // Page 2, landscape: set between pages, the device turns before the page starts.
  ASSERT_TRUE(printer.Orientation(forms::vbPRORLandscape));
  EXPECT_NEAR(printer.ScaleWidth(), portrait_h, 1.0);
  EXPECT_NEAR(printer.ScaleHeight(), portrait_w, 1.0);
  ASSERT_TRUE(printer.CurrentX(20));
  ASSERT_TRUE(printer.CurrentY(20));
  ASSERT_TRUE(printer.Print("QUERFORMAT"));
  dc = printer.hDC();
  ASSERT_NE(dc, nullptr);
  ASSERT_TRUE(draw_code39(dc, "QUER-7", dpi, dpi * 2, narrow, dpi / 2));
  ASSERT_TRUE(printer.NewPage());
  ASSERT_TRUE(printer.EndDoc());  // no third, empty page

  const std::string ps = read_all(out);
  ASSERT_EQ(ps.rfind("%!PS-Adobe", 0), 0u) << ps.substr(0, 200);
  EXPECT_NE(ps.find("%%Page: 2 2"), std::string::npos);
  EXPECT_EQ(ps.find("%%Page: 3 3"), std::string::npos);
}

}  // namespace
