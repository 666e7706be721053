// Pages drawn in logical units: one drawing (stock and solid brushes, wide pens, a rectangle, an
// ellipse, a pie, a rounded rectangle, Bézier curves, a clip rectangle, a pixel and, where the
// mapping keeps the axes, text) under each mapping mode, window and viewport settings, and world
// transforms that turn, scale and shear it; and pages of text turned by the font and by the world
// transform, underlined and struck out, going on from the current position, and spaced by arrays
// of advances or by the font. Each is recorded as a metafile for the engine host and drawn straight
// onto a bitmap as the reference.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "base/gdi.h"
#include "driver/testdata/test_page.h"

namespace driver_test {

// The drawing's box in logical units: the device rectangle `on_device` taken back through the
// mapping the page set up (before any world transform).
inline RECT LogicalBox(HDC dc, const RECT& on_device) {
  POINT corners[2] = {{on_device.left, on_device.top}, {on_device.right, on_device.bottom}};
  DPtoLP(dc, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// A world transform that turns by `degrees` about a point (counterclockwise as seen on a page whose
// y grows downwards is a negative turn in GDI's terms).
inline XFORM TurnAbout(double degrees, double cx, double cy) {
  const double a = degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
  return XFORM{static_cast<FLOAT>(c), static_cast<FLOAT>(s), static_cast<FLOAT>(-s), static_cast<FLOAT>(c),
               static_cast<FLOAT>(cx - cx * c + cy * s), static_cast<FLOAT>(cy - cx * s - cy * c)};
}

// The drawing itself, inside `box` (logical units; its top may lie above or below its bottom).
inline void DrawInBox(HDC dc, const RECT& b, bool ovals, bool text) {
  auto x = [&](double f) { return static_cast<int>(std::lround(b.left + f * (b.right - b.left))); };
  auto y = [&](double f) { return static_cast<int>(std::lround(b.top + f * (b.bottom - b.top))); };
  const int unit = std::abs(b.right - b.left) / 40;  // a pen's width, in logical units
  LOGBRUSH lb{BS_SOLID, RGB(0, 0, 160), 0};
  gdi::Pen wide(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, unit, &lb, 0, nullptr));
  gdi::Pen thick(CreatePen(PS_SOLID, unit / 2, RGB(160, 0, 0)));
  gdi::Brush orange(CreateSolidBrush(RGB(240, 140, 0)));
  GdiComment(dc, 12, reinterpret_cast<const BYTE*>("EMF+\x01\x40\x00\x00\x0C\x00\x00\x00"));
  HGDIOBJ old_pen = SelectObject(dc, wide.get());
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Rectangle(dc, x(0.05), y(0.03), x(0.6), y(0.25));
  SelectObject(dc, GetStockObject(DKGRAY_BRUSH));
  const POINT star[] = {{x(0.8), y(0.03)}, {x(0.95), y(0.25)}, {x(0.65), y(0.1)}, {x(0.95), y(0.1)}, {x(0.65), y(0.25)}};
  if (ovals)
    Ellipse(dc, x(0.65), y(0.03), x(0.95), y(0.25));
  else
    Polygon(dc, star, 5);
  SelectObject(dc, thick.get());
  SelectObject(dc, orange.get());
  if (ovals) Pie(dc, x(0.05), y(0.3), x(0.45), y(0.55), x(0.45), y(0.3), x(0.05), y(0.3));
  SaveDC(dc);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  IntersectClipRect(dc, x(0.5), y(0.3), x(0.95), y(0.45));
  if (ovals)
    RoundRect(dc, x(0.5), y(0.3), x(0.95), y(0.55), x(0.1) - x(0), y(0.1) - y(0));
  else
    Rectangle(dc, x(0.5), y(0.3), x(0.95), y(0.55));
  RestoreDC(dc, -1);
  SelectObject(dc, wide.get());
  const POINT curve[] = {{x(0.05), y(0.6)}, {x(0.3), y(0.5)}, {x(0.6), y(0.8)}, {x(0.95), y(0.6)}};
  PolyBezier(dc, curve, 4);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, x(0.05), y(0.66), x(0.3), y(0.72));
  for (int i = 0; i < 9; ++i) SetPixelV(dc, x(0.5 + 0.01 * i), y(0.7), RGB(200, 0, 0));
  if (text) {
    LOGFONTW lf{};
    lf.lfHeight = -std::abs(y(0.07) - y(0));
    lf.lfWeight = FW_BOLD;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    lstrcpynW(lf.lfFaceName, kTextFaceLatin, LF_FACESIZE);
    gdi::Font font(CreateFontIndirectW(&lf));
    HGDIOBJ old_font = SelectObject(dc, font.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 96, 0));
    TextAt(dc, x(0.05), y(0.8), 0, nullptr, L"Ma\u00DFstab");
    SelectObject(dc, old_font);
    font.reset();
  }
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  wide.reset();
  thick.reset();
  orange.reset();
}

// One way of placing the drawing: a mapping mode with its window and viewport, then a world
// transform (none for a turn of 0 and the identity). Pages without a world transform are drawn in
// the compatible graphics mode, where text stays upright whichever way the mapping runs; the others
// in the advanced mode. Wine's GDI draws ellipses, pies and rounded rectangles under a turn or shear
// as if unturned (it maps only their box's corners), so those pages draw polygons in their place.
struct MappedPage {
  const char* name;
  int mode;
  SIZE window, viewport;        // extents for the scalable modes (0: as the mode sets them)
  POINT viewport_origin;
  RECT on_device;               // where the drawing's box lies on the page before the world transform
  double turn;                  // degrees, about the box's centre
  XFORM also;                   // then multiplied in from the left (identity for none)
  bool ovals;                   // an ellipse, a pie and a rounded rectangle
  bool text;                    // a line of text
};

inline constexpr XFORM kIdentity{1, 0, 0, 1, 0, 0};

inline constexpr MappedPage kMappedPages[] = {
    {"mm_text_origin", MM_TEXT, {0, 0}, {0, 0}, {25, 30}, {10, 10, 280, 430}, 0, kIdentity, true, true},
    {"mm_lometric", MM_LOMETRIC, {0, 0}, {0, 0}, {0, 0}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"mm_himetric", MM_HIMETRIC, {0, 0}, {0, 0}, {0, 0}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"mm_loenglish", MM_LOENGLISH, {0, 0}, {0, 0}, {0, 0}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"mm_hienglish", MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"mm_twips", MM_TWIPS, {0, 0}, {0, 0}, {0, 0}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    // The viewport asks for twice as much in y as in x: the isotropic mode shrinks it to match.
    {"mm_isotropic", MM_ISOTROPIC, {1000, 1000}, {280, -560}, {10, 440}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"mm_anisotropic", MM_ANISOTROPIC, {1440, 2000}, {280, 430}, {10, 10}, {10, 10, 290, 440}, 0, kIdentity, true, true},
    {"turned_30", MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {45, 95, 255, 355}, 30, kIdentity, false, false},
    {"turned_90_lometric", MM_LOMETRIC, {0, 0}, {0, 0}, {0, 0}, {20, 90, 280, 360}, 90, kIdentity, false, false},
    {"scaled", MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {10, 10, 200, 300}, 0, XFORM{1.4f, 0, 0, 1.4f, 5, 8}, true, true},
    {"sheared", MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {10, 10, 200, 420}, 0, XFORM{1, 0, 0.4f, 1, 0, 0}, false, false},
};

// Sets up the page's mapping, draws it, and leaves the device context as it found it.
inline void DrawMappedPage(HDC dc, const MappedPage& page) {
  const int saved = SaveDC(dc);
  const bool world = page.turn != 0 || std::memcmp(&page.also, &kIdentity, sizeof kIdentity) != 0;
  if (world) SetGraphicsMode(dc, GM_ADVANCED);
  SetMapMode(dc, page.mode);
  if (page.window.cx) SetWindowExtEx(dc, page.window.cx, page.window.cy, nullptr);
  if (page.viewport.cx) SetViewportExtEx(dc, page.viewport.cx, page.viewport.cy, nullptr);
  // Scaled once more by halves, back to the same extents.
  if (page.mode == MM_ANISOTROPIC) {
    ScaleViewportExtEx(dc, 1, 2, 1, 2, nullptr);
    ScaleWindowExtEx(dc, 1, 2, 1, 2, nullptr);
  }
  SetViewportOrgEx(dc, page.viewport_origin.x, page.viewport_origin.y, nullptr);
  const RECT box = LogicalBox(dc, page.on_device);
  if (page.turn != 0) {
    const XFORM turn = TurnAbout(page.turn, (box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0);
    SetWorldTransform(dc, &turn);
  }
  if (world) ModifyWorldTransform(dc, &page.also, MWT_LEFTMULTIPLY);
  DrawInBox(dc, box, page.ovals, page.text);
  RestoreDC(dc, saved);
}

// Text as office programs and report writers place it, drawn in logical units inside the box of
// the page (10, 10, 290, 440 on the device) under a mapping mode, and in the advanced graphics mode
// under a world transform that turns the page about its centre.
struct TextPage {
  const char* name;
  int mode;
  double turn;        // degrees about the box's centre (0: none, the compatible graphics mode)
  bool font_spacing;  // the host gets the strings without their spacing arrays: the font spaces them
  void (*draw)(HDC dc, const RECT& box);
};

// Where the text pages' drawing lies on the device before a world transform.
inline constexpr RECT kTextBox{10, 10, 290, 440};

// The page's box in logical units by fractions of its width and height, and sizes in logical units.
struct LogicalFrame {
  RECT b;
  int x(double f) const { return static_cast<int>(std::lround(b.left + f * (b.right - b.left))); }
  int y(double f) const { return static_cast<int>(std::lround(b.top + f * (b.bottom - b.top))); }
  int width(double f) const { return std::abs(x(f) - x(0)); }
  // A quarter of a pixel over a whole number of them: the mapping rounds such a height of text to
  // the same pixels whether it rounds to the nearest (as the host does) or down (as Wine does).
  int pixels(int n) const {
    return static_cast<int>(std::lround((n + 0.25) * std::abs(b.bottom - b.top) / (kTextBox.bottom - kTextBox.top)));
  }
};

// The text pages' font: characters `height` logical units high, turned by `escapement` tenths of a
// degree (their glyphs with them), with GDI's lines.
inline HFONT TurnedFont(int height, int escapement, bool underline, bool strike_out) {
  return TextPageFont(kTextFaceLatin, height, ANSI_CHARSET, FW_BOLD, escapement, underline, strike_out);
}

// Strings turned by their font's escapement: a third of a quarter up, straight up and a third of a
// quarter down. They start where they stay on the page whichever way the mapping turns them. None
// has a background of its own: Wine fills that unturned, where the string is not.
inline void DrawTurnedText(HDC dc, const RECT& box) {
  const LogicalFrame f{box};
  const int size = f.pixels(34);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 128));
  const struct {
    int escapement;
    bool underline, strike_out;
    double x, y;
    const wchar_t* text;
  } strings[] = {{300, true, false, 0.03, 0.3, L"Drei\u00DFig Grad"},
                 {900, true, true, 0.93, 0.52, L"Senkrecht"},
                 {3300, false, true, 0.03, 0.8, L"Abw\u00E4rts"}};
  for (const auto& s : strings) {
    gdi::Font font(TurnedFont(size, s.escapement, s.underline, s.strike_out));
    HGDIOBJ old = SelectObject(dc, font.get());
    TextAt(dc, f.x(s.x), f.y(s.y), 0, nullptr, s.text);
    SelectObject(dc, old);
    font.reset();
  }
}

// Underlined and struck-out lines, and strings that go on from the current position: to the right,
// leftwards from the right edge, and a line drawn on from where the last string left it. All stand
// on their reference points: under a world transform that turns them, Wine moves text aligned by its
// top or bottom straight down by a height of its own rather than across the turned baseline.
inline void DrawLinedText(HDC dc, const RECT& box) {
  const LogicalFrame f{box};
  const int size = f.pixels(28);
  gdi::Font plain(TurnedFont(size, 0, false, false)), under(TurnedFont(size, 0, true, false)),
      struck(TurnedFont(size, 0, false, true)), both(TurnedFont(f.pixels(42), 0, true, true));
  LOGBRUSH lb{BS_SOLID, RGB(128, 0, 0), 0};
  gdi::Pen pen(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, f.pixels(4), &lb, 0, nullptr));
  HGDIOBJ old_font = SelectObject(dc, under.get()), old_pen = SelectObject(dc, pen.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 96, 0));
  SetTextAlign(dc, TA_BASELINE);
  TextAt(dc, f.x(0.03), f.y(0.09), 0, nullptr, L"Unterstrichen");
  SelectObject(dc, struck.get());
  TextAt(dc, f.x(0.03), f.y(0.21), 0, nullptr, L"Durchgestrichen");
  SelectObject(dc, both.get());
  TextAt(dc, f.x(0.03), f.y(0.36), 0, nullptr, L"Beides");
  SetTextColor(dc, RGB(0, 0, 0));
  SetTextAlign(dc, TA_UPDATECP | TA_BASELINE);
  MoveToEx(dc, f.x(0.03), f.y(0.55), nullptr);
  for (const auto& [font, text] :
       {std::pair{plain.get(), L"Weiter"}, std::pair{under.get(), L"so"}, std::pair{struck.get(), L"fort"}}) {
    SelectObject(dc, font);
    TextAt(dc, 0, 0, 0, nullptr, text);
  }
  SetTextAlign(dc, TA_UPDATECP | TA_RIGHT | TA_BASELINE);
  MoveToEx(dc, f.x(0.97), f.y(0.72), nullptr);
  for (const auto& [font, text] : {std::pair{under.get(), L"links"}, std::pair{plain.get(), L"nach"}}) {
    SelectObject(dc, font);
    TextAt(dc, 0, 0, 0, nullptr, text);
  }
  SetTextAlign(dc, TA_UPDATECP | TA_BASELINE);
  MoveToEx(dc, f.x(0.03), f.y(0.9), nullptr);
  SelectObject(dc, struck.get());
  TextAt(dc, 0, 0, 0, nullptr, L"Strich");
  LineTo(dc, f.x(0.97), f.y(0.9));
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SelectObject(dc, old_font);
  SelectObject(dc, old_pen);
  plain.reset();
  under.reset();
  struck.reset();
  both.reset();
  pen.reset();
}

// Strings spaced by arrays of advances in logical units: spread out, drawn together, in steps up
// (pairs of advances along and up), and as GDI spaces them itself.
inline void DrawSpacedText(HDC dc, const RECT& box) {
  const LogicalFrame f{box};
  gdi::Font font(TurnedFont(f.pixels(30), 0, false, false));
  HGDIOBJ old = SelectObject(dc, font.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(96, 0, 96));
  const wchar_t spread[] = L"Gesperrt";
  std::vector<INT> wide(std::size(spread) - 1, f.width(0.11));
  ExtTextOutW(dc, f.x(0.03), f.y(0.05), 0, nullptr, spread, static_cast<UINT>(wide.size()), wide.data());
  const wchar_t steps[] = L"Treppe";
  std::vector<INT> pairs;
  for (size_t i = 0; i + 1 < std::size(steps); ++i) {
    pairs.push_back(f.width(0.14));
    pairs.push_back(f.pixels(20));
  }
  ExtTextOutW(dc, f.x(0.03), f.y(0.55), ETO_PDY, nullptr, steps, static_cast<UINT>(pairs.size() / 2), pairs.data());
  const wchar_t tight[] = L"Zusammengezogen";
  std::vector<INT> narrow(std::size(tight) - 1);
  for (size_t i = 0; i < narrow.size(); ++i) {
    GetCharWidth32W(dc, tight[i], tight[i], &narrow[i]);
    narrow[i] = narrow[i] * 4 / 5;
  }
  ExtTextOutW(dc, f.x(0.03), f.y(0.2), 0, nullptr, tight, static_cast<UINT>(narrow.size()), narrow.data());
  TextOutW(dc, f.x(0.03), f.y(0.7), L"Von GDI gesetzt", 15);
  SelectObject(dc, old);
  font.reset();
}

// Strings the font spaces: the host gets them without spacing arrays. GDI draws them here with the
// advances the font reports, for Wine's own spacing of a string without them runs up to two pixels
// off those along a line.
inline void DrawFontSpacedText(HDC dc, const RECT& box) {
  const LogicalFrame f{box};
  const int sizes[] = {f.pixels(20), f.pixels(32), f.pixels(40)};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 64, 128));
  for (int i = 0; i < 3; ++i) {
    gdi::Font font(TurnedFont(sizes[i], 0, i == 1, false));
    HGDIOBJ old = SelectObject(dc, font.get());
    for (const auto& [text, y] : {std::pair{L"Schriftbreiten", 0.05 + 0.3 * i}, std::pair{L"Abst\u00E4nde", 0.17 + 0.3 * i}}) {
      const int n = lstrlenW(text);
      std::vector<INT> ends(n), advances(n);
      SIZE extent{};
      GetTextExtentExPointW(dc, text, n, 0, nullptr, ends.data(), &extent);
      for (int k = 0; k < n; ++k) advances[k] = ends[k] - (k ? ends[k - 1] : 0);
      ExtTextOutW(dc, f.x(0.03), f.y(y), 0, nullptr, text, static_cast<UINT>(n), advances.data());
    }
    SelectObject(dc, old);
    font.reset();
  }
}

inline constexpr TextPage kTextPages[] = {
    {"text_turned", MM_TEXT, 0, false, DrawTurnedText},
    {"text_turned_lometric", MM_LOMETRIC, 0, false, DrawTurnedText},
    {"text_lined", MM_TEXT, 0, false, DrawLinedText},
    {"text_lined_world_turn", MM_TEXT, 30, false, DrawLinedText},
    {"text_spaced_lometric", MM_LOMETRIC, 0, false, DrawSpacedText},
    {"text_font_spaced_lometric", MM_LOMETRIC, 0, true, DrawFontSpacedText},
};

inline void DrawTextPage(HDC dc, const TextPage& page) {
  const int saved = SaveDC(dc);
  if (page.turn != 0) SetGraphicsMode(dc, GM_ADVANCED);
  SetMapMode(dc, page.mode);
  const RECT box = LogicalBox(dc, kTextBox);
  if (page.turn != 0) {
    const XFORM turn = TurnAbout(page.turn, (box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0);
    SetWorldTransform(dc, &turn);
  }
  page.draw(dc, box);
  RestoreDC(dc, saved);
}

// The page recorded as a writer of metafiles writes it. Wine's recorder keeps only the first n of
// the 2n numbers a string with ETO_PDY has (one for each character): the pages' steps are all alike,
// so the record is made whole from its first pair. Pages whose font spaces their strings come
// without spacing arrays, as writers that leave the advances to the font write them. Null when the
// recording fails.
inline HENHMETAFILE RecordTextPage(const TextPage& page) {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  DrawTextPage(dc, page);
  gdi::Metafile recorded(CloseEnhMetaFile(dc));
  std::vector<BYTE> bytes(GetEnhMetaFileBits(recorded.get(), 0, nullptr));
  GetEnhMetaFileBits(recorded.get(), static_cast<UINT>(bytes.size()), bytes.data());
  recorded.reset();
  std::vector<BYTE> out;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const auto* r = reinterpret_cast<const ENHMETARECORD*>(&bytes[at]);
    if (r->nSize < 8 || r->nSize > bytes.size() - at) return nullptr;
    std::vector<BYTE> record(bytes.begin() + at, bytes.begin() + at + r->nSize);
    at += r->nSize;
    if (r->iType == EMR_EXTTEXTOUTW && record.size() >= sizeof(EMREXTTEXTOUTW)) {
      EMRTEXT& t = reinterpret_cast<EMREXTTEXTOUTW*>(record.data())->emrtext;
      if (page.font_spacing) {
        t.offDx = 0;
      } else if ((t.fOptions & ETO_PDY) && t.nChars >= 1 && record.size() == t.offDx + 4 * t.nChars) {
        LONG pair[2];
        std::memcpy(pair, record.data() + t.offDx, sizeof pair);
        record.resize(t.offDx);
        for (DWORD i = 0; i < t.nChars; ++i)
          record.insert(record.end(), reinterpret_cast<const BYTE*>(pair), reinterpret_cast<const BYTE*>(pair + 2));
        reinterpret_cast<EMREXTTEXTOUTW*>(record.data())->emr.nSize = static_cast<DWORD>(record.size());
      }
    }
    out.insert(out.end(), record.begin(), record.end());
  }
  if (out.size() < sizeof(ENHMETAHEADER)) return nullptr;
  reinterpret_cast<ENHMETAHEADER*>(out.data())->nBytes = static_cast<DWORD>(out.size());
  return SetEnhMetaFileBits(static_cast<UINT>(out.size()), out.data());
}

}  // namespace driver_test
