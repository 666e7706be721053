#include "tests/layout_check.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

namespace test {

// Not anonymous: the sources of the test support library are compiled a batch at a time.
namespace layout_walk {

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(lstrlenA(text.c_str())));
  return text;
}

bool Has(const std::vector<HWND>& list, HWND window) {
  return std::find(list.begin(), list.end(), window) != list.end();
}

bool Same(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// The control's rectangle in its parent's client coordinates.
RECT PlaceOf(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string Rect(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%ldx%ld at %ld,%ld", r.right - r.left, r.bottom - r.top, r.left, r.top);
  return text;
}

// How much room a caption has inside its control, and how it is drawn there.
struct Caption {
  std::string text;
  HFONT font = nullptr;
  UINT format = 0;   // DrawText flags: wrapping and the accelerator mark
  RECT room{};       // in the control's client coordinates
  bool opaque = true;  // covers what lies under it
  // A label of the caller's: its whole caption is text. (A standard control's caption may hold
  // blanks that another control is placed over on purpose.)
  bool drawn_by_lookup = false;
  int alignment = 0;  // 0 left, 1 right, 2 centred
};

// The caption of a standard control as the system draws it, or false for a control without one.
bool StandardCaption(HWND control, Caption* caption) {
  const std::string cls = ClassOf(control);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  RECT client{};
  GetClientRect(control, &client);
  caption->room = client;
  caption->text = TextOf(control);
  if (Same(cls, "Static")) {
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
      return false;
    // A text that ends in an ellipsis is cut on purpose.
    if (style & SS_ELLIPSISMASK) return false;
    caption->format = (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK) |
                      ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    caption->opaque = false;
    return true;
  }
  if (!Same(cls, "Button")) return false;
  const LONG type = style & BS_TYPEMASK;
  caption->format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  const int edge = GetSystemMetrics(SM_CXEDGE);
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE)) {
    // The raised edge and the focus rectangle inside it.
    InflateRect(&caption->room, -(edge + 1), -GetSystemMetrics(SM_CYEDGE));
    return true;
  }
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
      type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    // The box and half a digit's width of gap before the text.
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE digit{};
    GetTextExtentPoint32A(dc, "0", 1, &digit);
    const int box = MulDiv(12, GetDeviceCaps(dc, LOGPIXELSX), 96) + 1;
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    if (style & BS_LEFTTEXT)
      caption->room.right -= box + digit.cx / 2;
    else
      caption->room.left += box + digit.cx / 2;
    caption->opaque = false;
    return true;
  }
  if (type == BS_GROUPBOX) {
    // The caption sits in the top line, a little in from both ends of the frame.
    InflateRect(&caption->room, -(2 * edge + 4), 0);
    caption->opaque = false;
    return true;
  }
  return false;
}

bool CaptionOf(HWND control, const LayoutRules& rules, Caption* caption) {
  CaptionLook look;
  if (rules.lookup && rules.lookup(control, &look)) {
    caption->text = look.text;
    caption->font = look.font;
    caption->format = (look.wraps ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX;
    caption->opaque = look.opaque;
    caption->drawn_by_lookup = true;
    caption->alignment = look.alignment;
    GetClientRect(control, &caption->room);
    return true;
  }
  if (!StandardCaption(control, caption)) return false;
  caption->font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  return true;
}

// A white picture to draw into, with a margin around the area under test, that tells where ink
// fell. Text is drawn wider than its measured extent under some display drivers (glyph advances
// rounded one by one), so what fits is judged by the ink as well as by the measure.
class InkCanvas {
 public:
  // An area of w x h pixels with `margin` pixels on every side; the area's top-left corner is the
  // origin of the canvas's coordinates.
  InkCanvas(int w, int h, int margin) : margin_(margin), width_(w + 2 * margin), height_(h + 2 * margin) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!dc_ || !bitmap_ || !bits_) return;
    old_ = SelectObject(dc_, bitmap_);
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = kBlank;
    SetViewportOrgEx(dc_, margin_, margin_, nullptr);
  }
  ~InkCanvas() {
    if (old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  InkCanvas(const InkCanvas&) = delete;
  InkCanvas& operator=(const InkCanvas&) = delete;

  HDC dc() const { return bits_ ? dc_ : nullptr; }
  // The smallest rectangle around every pixel drawn (canvas coordinates), or an empty one.
  RECT Ink() const {
    GdiFlush();
    RECT ink{width_, height_, -1, -1};
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if ((bits_[y * width_ + x] & 0xFFFFFF) != kBlank) {
          ink.left = std::min<LONG>(ink.left, x);
          ink.right = std::max<LONG>(ink.right, x + 1);
          ink.top = std::min<LONG>(ink.top, y);
          ink.bottom = std::max<LONG>(ink.bottom, y + 1);
        }
    if (ink.right < 0) return RECT{};
    OffsetRect(&ink, -margin_, -margin_);
    return ink;
  }

 private:
  static constexpr DWORD kBlank = 0x00FF00FF;  // a colour no window draws with: magenta
  int margin_, width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD* bits_ = nullptr;
};

// The rectangle the caption takes when drawn into its room (left aligned), in the control's client
// coordinates: its measure, widened by where its ink falls when drawn.
RECT Measure(HWND control, const Caption& caption) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, caption.font ? caption.font : GetStockObject(SYSTEM_FONT));
  RECT r = caption.room;
  r.bottom = r.top;
  if (caption.format & DT_SINGLELINE) r.right = r.left;
  DrawTextA(dc, caption.text.c_str(), -1, &r, caption.format | DT_CALCRECT | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  {
    const RECT& room = caption.room;
    InkCanvas canvas(room.right - room.left, std::max<LONG>(r.bottom - r.top, room.bottom - room.top), 64);
    if (HDC ink_dc = canvas.dc()) {
      HGDIOBJ was = SelectObject(ink_dc, caption.font ? caption.font : GetStockObject(SYSTEM_FONT));
      SetBkMode(ink_dc, TRANSPARENT);
      SetTextColor(ink_dc, RGB(0, 0, 0));
      RECT at{0, 0, room.right - room.left, r.bottom - r.top};
      DrawTextA(ink_dc, caption.text.c_str(), -1, &at, caption.format | DT_NOCLIP | DT_EXPANDTABS);
      SelectObject(ink_dc, was);
      const RECT ink = canvas.Ink();
      // Past the measured end only: a glyph may start a pixel before its advance on the left.
      if (ink.right > ink.left) r.right = std::max<LONG>(r.right, r.left + ink.right);
    }
  }
  const int spare = (caption.room.right - caption.room.left) - (r.right - r.left);
  if (spare > 0 && caption.alignment) OffsetRect(&r, caption.alignment == 1 ? spare : spare / 2, 0);
  return r;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

bool IsGroupBox(HWND control) {
  return Same(ClassOf(control), "Button") && (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The room a group box leaves for the controls inside its frame: below the caption's line, and
// a little away from the other three sides.
RECT GroupRoom(HWND group) {
  RECT r = PlaceOf(group);
  HDC dc = GetDC(group);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(group, WM_GETFONT, 0, 0)));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(group, dc);
  const int margin = 2 * GetSystemMetrics(SM_CXEDGE);
  r.left += margin;
  r.right -= margin;
  r.bottom -= margin;
  r.top += tm.tmHeight / 2 + GetSystemMetrics(SM_CYEDGE);
  return r;
}

class Walk {
 public:
  Walk(const LayoutRules& rules, std::vector<std::string>* faults) : rules_(rules), faults_(faults) {}

  void Parent(HWND parent) {
    RECT area{};
    GetClientRect(parent, &area);
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!IsWindowVisible(child) || Has(rules_.skip, child)) continue;
      RECT place = PlaceOf(child);
      RECT seen{};
      // Wholly outside its parent, a control is not seen at all.
      if (!IntersectRect(&seen, &place, &area)) continue;
      if (!Inside(place, area) && !Has(rules_.may_stick_out, child))
        Fault(child, "is cut off by its parent (" + Rect(place) + " in " + Rect(area) + ")");
      children.push_back(child);
    }
    for (HWND child : children) CaptionFits(child);
    for (HWND child : children) DrawsInside(child);
    for (HWND child : children) Labelled(child, children);
    for (size_t i = 0; i < children.size(); ++i)
      for (size_t j = i + 1; j < children.size(); ++j) Overlap(children[i], children[j]);
    // The standard controls made of windows of their own (the edit of a combo box, the header of
    // a list) lay those out themselves.
    for (HWND child : children) {
      const std::string cls = ClassOf(child);
      bool composite = false;
      for (const char* name : {"ComboBox", "ComboBoxEx32", "SysListView32", "SysTreeView32", "SysDateTimePick32",
                               "msctls_updown32", "ReBarWindow32", "ToolbarWindow32", "msctls_statusbar32"})
        composite = composite || Same(cls, name);
      if (!composite) Parent(child);
    }
  }

 private:
  void Fault(HWND control, const std::string& what) { faults_->push_back(Describe(control) + " " + what); }

  void CaptionFits(HWND control) {
    Caption caption;
    if (!CaptionOf(control, rules_, &caption) || caption.text.empty() || Has(rules_.may_cut, control)) return;
    const RECT used = Measure(control, caption);
    const RECT& room = caption.room;
    if (used.right - used.left > room.right - room.left || used.bottom - used.top > room.bottom - room.top)
      Fault(control, "needs " + std::to_string(used.right - used.left) + "x" + std::to_string(used.bottom - used.top) +
                         " px for its caption and has " + std::to_string(room.right - room.left) + "x" +
                         std::to_string(room.bottom - room.top));
  }

  // A label or button that its window draws (owner-drawn) must keep what it draws inside its box:
  // what falls outside is cut off on the screen. It is drawn once more as the window draws it, into
  // a picture with room around the box.
  void DrawsInside(HWND control) {
    const std::string cls = ClassOf(control);
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    UINT kind = 0;
    if (Same(cls, "Static") && (style & SS_TYPEMASK) == SS_OWNERDRAW) kind = ODT_STATIC;
    if (Same(cls, "Button") && (style & BS_TYPEMASK) == BS_OWNERDRAW) kind = ODT_BUTTON;
    if (!kind || Has(rules_.may_cut, control)) return;
    RECT box{};
    GetClientRect(control, &box);
    const int margin = std::max<int>(32, box.right);
    InkCanvas canvas(box.right, box.bottom, margin);
    if (!canvas.dc()) return;
    HGDIOBJ was = SelectObject(canvas.dc(), reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    DRAWITEMSTRUCT item{};
    item.CtlType = kind;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(control));
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = control;
    item.hDC = canvas.dc();
    item.rcItem = box;
    SendMessageA(GetParent(control), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    if (was) SelectObject(canvas.dc(), was);
    const RECT ink = canvas.Ink();
    if (ink.right > ink.left && !Inside(ink, box))
      Fault(control, "draws beyond its box (" + Rect(ink) + " drawn, box " + Rect(box) + ")");
  }

  // An edit or combo box needs a caption that names it: left of it on its row, just above it, or
  // around it (a check box whose caption leaves a gap for it).
  void Labelled(HWND field, const std::vector<HWND>& siblings) {
    const std::string cls = ClassOf(field);
    if ((!Same(cls, "Edit") && !Same(cls, "ComboBox")) || Has(rules_.unlabelled, field)) return;
    const RECT f = PlaceOf(field);
    const int height = f.bottom - f.top;
    for (HWND other : siblings) {
      Caption caption;
      if (other == field || !CaptionOf(other, rules_, &caption) || caption.text.empty()) continue;
      const RECT c = PlaceOf(other);
      const bool same_row = c.top < f.bottom && c.bottom > f.top;
      // Left of it on its row (a row's caption may stand before several fields), or above it and
      // starting where it starts or a little before (a check box that the field is indented under).
      const bool left = same_row && c.left < f.left && c.right <= f.left + height;
      const bool above = c.bottom <= f.top + 2 && f.top - c.bottom <= height && c.left >= f.left - 2 * height &&
                         c.left <= f.left + height;
      RECT both{};
      const bool around = IntersectRect(&both, &c, &f) && !IsGroupBox(other);
      if (left || above || around) return;
    }
    Fault(field, "has no label (" + Rect(f) + ")");
  }

  bool Allowed(HWND a, HWND b) const {
    for (const auto& pair : rules_.overlaps)
      if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a)) return true;
    return false;
  }

  // A tab control holds its pages; a group box frames the controls that lie in it; an up-down
  // control sits on the edge of its buddy.
  bool Holds(HWND outer, HWND inner) {
    if (Same(ClassOf(outer), UPDOWN_CLASSA) && reinterpret_cast<HWND>(SendMessageA(outer, UDM_GETBUDDY, 0, 0)) == inner)
      return true;
    const RECT in = PlaceOf(inner);
    if (Same(ClassOf(outer), WC_TABCONTROLA)) return Inside(in, PlaceOf(outer));
    if (!IsGroupBox(outer) || IsGroupBox(inner)) return false;
    if (Inside(in, GroupRoom(outer))) return true;
    Fault(inner, "lies on the frame of " + Describe(outer) + " (" + Rect(in) + ", room " +
                     Rect(GroupRoom(outer)) + ")");
    return true;
  }

  // What a control shows and what it hides of the controls under it: the whole control, but only
  // its text for a label of the caller's that draws no background of its own.
  RECT Content(HWND control) {
    Caption caption;
    if (!CaptionOf(control, rules_, &caption) || !caption.drawn_by_lookup) return PlaceOf(control);
    if (caption.text.empty()) return RECT{};
    RECT text = Measure(control, caption);
    MapWindowPoints(control, GetParent(control), reinterpret_cast<POINT*>(&text), 2);
    return text;
  }
  // What `above` hides of `below`: a caller's label without a background of its own lets the
  // caller's controls under it show beside its text, but a window of another kind it covers whole.
  RECT Cover(HWND above, HWND below) {
    Caption upper, lower;
    if (CaptionOf(above, rules_, &upper) && upper.drawn_by_lookup && !upper.opaque && CaptionOf(below, rules_, &lower) &&
        lower.drawn_by_lookup)
      return Content(above);
    return PlaceOf(above);
  }

  // `above` lies over `below` in the z-order. Controls placed over each other on purpose may
  // overlap as long as nothing of the lower one that shows is hidden by the upper one.
  void Overlap(HWND above, HWND below) {
    RECT ra = PlaceOf(above), rb = PlaceOf(below), both{};
    if (!IntersectRect(&both, &ra, &rb) || Holds(above, below) || Holds(below, above)) return;
    if (Has(rules_.backdrops, below)) return;
    const RECT hides = Cover(above, below), shows = Content(below);
    if (Allowed(above, below)) {
      // A control may lie over another's edge or field on purpose, but a label's text stays whole.
      Caption lower;
      if (!Has(rules_.may_cut, below) && CaptionOf(below, rules_, &lower) && lower.drawn_by_lookup &&
          IntersectRect(&both, &hides, &shows))
        Fault(below, "has its caption hidden by " + Describe(above) + " (" + Rect(shows) + " under " + Rect(hides) + ")");
      return;
    }
    const RECT ca = Content(above), cb = Content(below);
    if (IntersectRect(&both, &ca, &cb) || IntersectRect(&both, &hides, &shows))
      Fault(above, "overlaps " + Describe(below) + " (" + Rect(ca) + " and " + Rect(cb) + ")");
  }

  // A control by its class, id and caption (a label of the caller's by the caption it draws).
  std::string Describe(HWND control) {
    Caption caption;
    if (!CaptionOf(control, rules_, &caption) || !caption.drawn_by_lookup) return DescribeControl(control);
    std::string text = caption.text.size() > 40 ? caption.text.substr(0, 37) + "..." : caption.text;
    return ClassOf(control) + " " + std::to_string(GetDlgCtrlID(control)) + " \"" + text + "\"";
  }

  const LayoutRules& rules_;
  std::vector<std::string>* faults_;
};

}  // namespace layout_walk

std::string DescribeControl(HWND control) {
  std::string text = layout_walk::TextOf(control);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return layout_walk::ClassOf(control) + " " + std::to_string(GetDlgCtrlID(control)) + " \"" + text + "\"";
}

std::vector<std::string> LayoutFaults(HWND window, const LayoutRules& rules) {
  std::vector<std::string> faults;
  // A window not on the screen shows nothing to look at: its controls count as hidden.
  if (!IsWindowVisible(window)) faults.push_back("the window is not shown");
  layout_walk::Walk(rules, &faults).Parent(window);
  std::vector<std::string> lines;
  const std::string name = "\"" + layout_walk::TextOf(window) + "\": ";
  for (const std::string& fault : faults) lines.push_back(name + fault);
  return lines;
}

}  // namespace test
