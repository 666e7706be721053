// The drawing state of a page as the engine keeps it for a device context: the objects the page
// created and selected (pens, brushes, fonts realised for the driver), the clip region, and the
// states SaveDC keeps and RestoreDC brings back.
#pragma once

#include "base/gdi.h"
#include "engine/engine.h"
#include "engine/host_driver.h"
#include "engine/host_mapping.h"
#include "engine/host_records.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine_host {

// A pen or brush the metafile created, as the host keeps it.
struct Object {
  Object() = default;
  Object(bool is_pen, DWORD kind, DWORD w, COLORREF c, ULONG h, std::shared_ptr<HostBitmap> bitmap = nullptr)
      : pen(is_pen), style(kind), width(w), color(c), hatch(h), pattern(std::move(bitmap)) {}
  bool pen = false;
  DWORD style = 0;  // PS_* or BS_*
  DWORD width = 0;
  COLORREF color = 0;
  ULONG hatch = 0;
  std::shared_ptr<HostBitmap> pattern;  // BS_DIBPATTERNPT
  bool font = false;
  LOGFONTW logfont{};
};

// The fonts of a document as the engine realises them: one font object for each logical font the
// pages select, made from the font GDI selects for it, and handed back to the driver at the end.
// The logical font asked for is the one on the device: its height and width in pixels, and in its
// escapement the turn of its glyphs on the device (tenths of a degree, counterclockwise as seen),
// which the font object's transform carries. Underline and strike-out are not the font's: the
// engine draws them as lines of their own, so the font is realised without them.
class HostFonts {
 public:
  explicit HostFonts(const Driver& driver) : driver_(driver), dc_(CreateCompatibleDC(nullptr)) {}
  ~HostFonts();
  HostFonts(const HostFonts&) = delete;
  HostFonts& operator=(const HostFonts&) = delete;

  // A line GDI draws with the text: its distance above the baseline and its thickness, in pixels.
  struct Line {
    LONG position, size;
  };
  struct Realized {
    LOGFONTW logfont;
    HFONT font;  // upright: for glyph indices and advances
    FONTOBJ* object;
    LONG ascent, descent;
    UINT code_page;
    Line underline, strike_out;
  };
  // The realisation of a logical font; null for a font that is not an outline font.
  const Realized* Realize(const LOGFONTW& logfont);
  // The font selected for its glyph indices; the previous selection comes back with Unselect.
  HDC Select(const Realized& r) {
    old_ = SelectObject(dc_, r.font);
    return dc_;
  }
  void Unselect() { SelectObject(dc_, old_); }

 private:
  // The em's height on the device, as the font was scaled: a negative height asks for that
  // character height itself, a positive one for that cell height (the font's Windows ascent and
  // descent in font units). The text metrics give it only rounded: their height and internal
  // leading are each rounded on their own, so that a 40-pixel Liberation Sans would come out 39.
  LONG EmHeight(const LOGFONTW& logfont, UINT units_per_em, const TEXTMETRICW& tm);
  // Creates the font and selects it into the context (the previous selection into *old).
  HFONT CreateSelected(const LOGFONTW& upright, HGDIOBJ* old);
  const Realized* Make(const LOGFONTW& logfont, HFONT font);

  const Driver& driver_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
  std::list<Realized> fonts_;
  std::vector<std::wstring> files_;
};

// A clip region of GDI's, owned, and copied with the state that holds it (SaveDC keeps a copy);
// none stands for no clip (the whole page).
class Region {
 public:
  Region() = default;
  explicit Region(HRGN region) : region_(region) {}
  Region(const Region& other) { *this = other; }
  Region& operator=(const Region& other) {
    if (this == &other) return *this;
    region_.reset();
    if (other.get()) {
      region_.reset(CreateRectRgn(0, 0, 0, 0));
      CombineRgn(region_.get(), other.get(), nullptr, RGN_COPY);
    }
    return *this;
  }
  void Reset(HRGN region) { region_.reset(region); }
  HRGN get() const { return region_.get(); }

 private:
  gdi::Region region_;
};

// What SaveDC keeps and RestoreDC brings back.
struct DcState {
  Object pen{true, PS_SOLID, 0, 0x000000, 0};
  Object brush{false, BS_SOLID, 0, 0xFFFFFF, 0};
  POINTL position{0, 0};
  COLORREF background = 0xFFFFFF;
  BYTE rop2 = R2_COPYPEN;
  FLONG fill_mode = FP_ALTERNATEMODE;
  int arc_direction = AD_COUNTERCLOCKWISE;
  Region clip;
  COLORREF text_color = 0x000000;
  int background_mode = OPAQUE;
  UINT text_align = TA_LEFT | TA_TOP;
  ULONG stretch_mode = BLACKONWHITE;  // how a stretch that shrinks keeps or drops pixels
  bool has_font = false;
  LOGFONTW font{};
  Mapping mapping;
};

// The objects a page created, the current state and the saved ones.
class DrawingState {
 public:
  DcState& Current() { return state_; }
  void Create(DWORD index, const Object& object) { objects_[index] = object; }
  void Delete(DWORD index) { objects_.erase(index); }
  // SelectObject: an object of the page's or a stock object (the index with its high bit); false
  // for a stock object that is not known.
  bool Select(DWORD handle);
  void Save() { saved_.push_back(state_); }
  // RestoreDC: a negative level counts back from the latest SaveDC, a positive one names a level
  // (the first SaveDC is 1). A level that was never saved changes nothing, as in GDI; false then.
  bool Restore(LONG level);

 private:
  std::map<DWORD, Object> objects_;
  DcState state_;
  std::vector<DcState> saved_;
};

}  // namespace engine_host
