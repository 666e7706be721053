// Forms, frames and picture boxes: their children, their current scale, and the persistent image
// they draw into (AutoRedraw) or straight onto the window. Messages of child windows (commands,
// notifications, scrolling, colours) come here and go on to the child's control.
#include "runtime.h"

#include <algorithm>

namespace forms {

using detail::px;
using detail::tw;

HDC detail::picture_source() {
  static const gdi::DC source(CreateCompatibleDC(nullptr));
  return source.get();
}

Container::Container(Form* form, Container* container) : Control(form, container) { is_container_ = true; }

Container::~Container() { Container::destroy_window(); }

double Container::client_w() const { return p_.width; }
double Container::client_h() const { return p_.height; }

std::optional<double> Container::window_client(bool width) const {
  if (!hwnd_) return std::nullopt;
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  return tw(width ? rc.right : rc.bottom);
}

double Container::event_x(int px_) const { return FromTwipsX(tw(px_)); }
double Container::event_y(int py) const { return FromTwipsY(tw(py)); }

bool Container::ScaleMode(int mode) {
  if (!usable()) return false;
  return p_.scale.SetMode(mode, client_w(), client_h());
}
double Container::ScaleWidth() const {
  touch();
  return p_.scale.Width(client_w());
}
double Container::ScaleHeight() const {
  touch();
  return p_.scale.Height(client_h());
}
bool Container::ScaleWidth(double w) { return usable() && p_.scale.SetWidth(w, client_w(), client_h()); }
bool Container::ScaleHeight(double h) { return usable() && p_.scale.SetHeight(h, client_w(), client_h()); }
bool Container::ScaleLeft(double l) {
  if (!usable()) return false;
  p_.scale.SetLeft(l, client_w(), client_h());
  return true;
}
bool Container::ScaleTop(double t) {
  if (!usable()) return false;
  p_.scale.SetTop(t, client_w(), client_h());
  return true;
}

void Container::make_container_window(DWORD style, DWORD ex_style, const char* text) {
  if (!make_window(detail::kClass, style, ex_style, text)) return;
  make_image();
  create_children();
}

void Container::create_children() {
  auto list = children_;
  for (Control* c : list) c->create_window();
}

void Container::destroy_window() {
  shown_.reset();  // goes with the image, as a drawing does
  surface_.reset();
  surface_parts_.clear();
  parts_stale_ = surface_all_ = true;
  repaint_asked_ = false;
  image_.reset();
  Control::destroy_window();
}

void Container::after_props_copied() {
  if (image_) paint_background();
}

void Container::make_image() {
  if (!hwnd_) return;
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  int w = std::max<int>(rc.right, 1), h = std::max<int>(rc.bottom, 1);
  if (image_ && w <= image_.width() && h <= image_.height()) return;
  w = std::max(w, image_.width());
  h = std::max(h, image_.height());
  gdi::MemoryImage grown(w, h);
  if (!grown) return;
  gdi::Fill(grown.dc(), RECT{0, 0, w, h}, ResolveColor(p_.back));
  // the picture is the background of the grown part; what was drawn stays on top of it
  if (p_.picture) p_.picture.Draw(grown.dc(), 0, 0, p_.picture.Width(), p_.picture.Height(), detail::picture_source());
  if (image_) BitBlt(grown.dc(), 0, 0, image_.width(), image_.height(), image_.dc(), 0, 0, SRCCOPY);
  image_ = std::move(grown);
  repaint();
}

bool Container::copy_image(HDC dc, const RECT& to, int x, int y) {
  settle();
  if (!image_) return false;
  return BitBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, image_.dc(), x, y, SRCCOPY) != 0;
}

void Container::paint_background() {
  shown_.reset();  // covered by the background
  if (!image_) return;
  gdi::Fill(image_.dc(), RECT{0, 0, image_.width(), image_.height()}, ResolveColor(p_.back));
  if (p_.picture) p_.picture.Draw(image_.dc(), 0, 0, p_.picture.Width(), p_.picture.Height(), detail::picture_source());
  repaint();
}

// ---------------------------------------------------------------------------------------------
// One surface

bool Container::OneSurface(bool on) {
  return set(one_surface_, on, true, [&] {
    if (!hwnd_) return;
    // The one surface covers the children's places too: the window must not leave them out.
    const LONG_PTR style = GetWindowLongPtrA(hwnd_, GWL_STYLE);
    SetWindowLongPtrA(hwnd_, GWL_STYLE, on ? style & ~static_cast<LONG_PTR>(WS_CLIPCHILDREN) : style | WS_CLIPCHILDREN);
    surface_layout_changed();
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  });
}

// The window is told where to repaint: as a whole when the whole surface is out of date, else only
// the changed places, so the repaint puts up only what changed. The first place brings the
// repaint; the places that change after it are told together just before it (tell_places). The
// window covers its children's places with the pixels their own windows would paint, so none of
// them repaints.
void Container::ask_repaint(const RECT* place) {
  if (repaint_asked_ || !hwnd_) return;
  if (!place) {
    repaint_asked_ = true;
  } else {
    if (places_told_ > 0) return;  // a repaint is on its way; this place goes with the others
    places_told_ = surface_dirty_.size();
  }
  RedrawWindow(hwnd_, place, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

void Container::tell_places() {
  const std::size_t from = places_told_;
  places_told_ = surface_dirty_.size();
  if (repaint_asked_ || !hwnd_ || from >= surface_dirty_.size()) return;
  gdi::Region places(CreateRectRgnIndirect(&surface_dirty_[from]));
  for (std::size_t i = from + 1; places && i < surface_dirty_.size(); ++i) {
    gdi::Region place(CreateRectRgnIndirect(&surface_dirty_[i]));
    if (!place || CombineRgn(places.get(), places.get(), place.get(), RGN_OR) == ERROR) places.reset();
  }
  // Without a region the whole window repaints: more than needed, never less.
  RedrawWindow(hwnd_, nullptr, places.get(), RDW_INVALIDATE | RDW_NOCHILDREN);
}

void Container::surface_changed() {
  surface_all_ = true;
  surface_dirty_.clear();
  places_told_ = 0;
  ask_repaint(nullptr);
}

void Container::surface_changed(const Control& child) {
  if (surface_all_ || parts_stale_) return ask_repaint(nullptr);
  auto part = std::find_if(surface_parts_.begin(), surface_parts_.end(),
                           [&](const SurfacePart& p) { return p.control == &child; });
  if (part == surface_parts_.end()) {
    surface_changed();  // not drawn yet: it is new, and its place is not known here
  } else if (std::none_of(surface_dirty_.begin(), surface_dirty_.end(),
                          [&](const RECT& r) { return EqualRect(&r, &part->outer); })) {
    surface_dirty_.push_back(part->outer);
    ask_repaint(&part->outer);
  }
}

void Container::surface_layout_changed() {
  parts_stale_ = true;
  surface_changed();
}

void Container::refresh_surface() {
  if (!hwnd_) return;
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  const int w = std::max<int>(rc.right, 1), h = std::max<int>(rc.bottom, 1);
  if (!surface_ || surface_.width() < w || surface_.height() < h) {
    surface_ = gdi::MemoryImage(std::max(w, surface_.width()), std::max(h, surface_.height()));
    surface_all_ = true;
  }
  if (!surface_) return;
  if (parts_stale_) {
    // The children from the bottom of the stack to the top, as their windows lie on the screen.
    parts_stale_ = false;
    surface_parts_.clear();
    for (HWND c = GetWindow(GetWindow(hwnd_, GW_CHILD), GW_HWNDLAST); c; c = GetWindow(c, GW_HWNDPREV)) {
      Control* child = detail::control_of(c);
      if (!child || child->container_ != this || !child->draws_look()) continue;
      const LONG_PTR style = GetWindowLongPtrA(c, GWL_STYLE);
      if (!(style & WS_VISIBLE)) continue;
      SurfacePart part{child, {}, {0, 0}, {}, (style & WS_BORDER) != 0,
                       (GetWindowLongPtrA(c, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0};
      GetWindowRect(c, &part.outer);
      MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&part.outer), 2);
      MapWindowPoints(c, hwnd_, &part.origin, 1);
      GetClientRect(c, &part.inner);
      surface_parts_.push_back(part);
    }
  }
  // The changed places drawn now must reach the screen too (the whole surface was asked for as a
  // whole).
  tell_places();
  if (surface_all_) {
    surface_dirty_.assign(1, RECT{0, 0, surface_.width(), surface_.height()});
    surface_all_ = false;
  }
  std::vector<RECT> dirty;
  dirty.swap(surface_dirty_);
  places_told_ = 0;
  if (dirty.empty()) return;
  // All changed places make one clip: what lies in any of them is drawn once, from the image up,
  // each element over those beneath it, and what lies beside them is not drawn again.
  gdi::Region clip(CreateRectRgnIndirect(&dirty.front()));
  if (!clip) return;
  for (std::size_t i = 1; i < dirty.size(); ++i) {
    gdi::Region place(CreateRectRgnIndirect(&dirty[i]));
    if (place) CombineRgn(clip.get(), clip.get(), place.get(), RGN_OR);
  }
  HDC dc = surface_.dc();
  const int whole = SaveDC(dc);
  SelectClipRgn(dc, clip.get());
  paint(dc);
  // Each element starts from the state the surface had before the first: its clip, origin and the
  // colours and mode it may set are put back after it (cheaper than saving the whole state for
  // each element).
  const COLORREF text_colour = GetTextColor(dc), back_colour = GetBkColor(dc);
  const int back_mode = GetBkMode(dc);
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  // Where no element drawn before has drawn, the surface holds this container's image as paint
  // put it there: an element that shows what lies under it need not copy it again. (Lines are
  // drawn over the image by paint but lie under no element, so with lines it is copied.)
  const bool image_under = (shown_ || image_) && std::none_of(children_.begin(), children_.end(), [](const Control* c) {
                             return dynamic_cast<const forms::Line*>(c) != nullptr;
                           });
  std::vector<RECT> drawn;
  for (const SurfacePart& part : surface_parts_) {
    if (!RectInRegion(clip.get(), &part.outer)) continue;
    const RECT& o = part.outer;
    under_ready_ = image_under && std::none_of(drawn.begin(), drawn.end(), [&](const RECT& d) {
                     return d.left < o.right && o.left < d.right && d.top < o.bottom && o.top < d.bottom;
                   }) ? part.control : nullptr;
    drawn.push_back(o);
    SelectClipRgn(dc, clip.get());
    // The frames as the system draws them.
    if (part.border || part.edge) {
      IntersectClipRect(dc, part.outer.left, part.outer.top, part.outer.right, part.outer.bottom);
      RECT frame = part.outer;
      if (part.border) {
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&frame, -1, -1);
      }
      if (part.edge) DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    }
    IntersectClipRect(dc, part.origin.x, part.origin.y, part.origin.x + part.inner.right,
                      part.origin.y + part.inner.bottom);
    SetViewportOrgEx(dc, part.origin.x, part.origin.y, nullptr);
    part.control->draw_look(dc, part.inner, part.origin);
    under_ready_ = nullptr;
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    if (GetTextColor(dc) != text_colour) SetTextColor(dc, text_colour);
    if (GetBkColor(dc) != back_colour) SetBkColor(dc, back_colour);
    if (GetBkMode(dc) != back_mode) SetBkMode(dc, back_mode);
  }
  RestoreDC(dc, whole);
}

bool Container::copy_surface(HDC dc, const RECT& to, int x, int y) {
  refresh_surface();
  if (!surface_) return false;
  return BitBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, surface_.dc(), x, y, SRCCOPY) != 0;
}

// A container's look for its owner's surface: its image and lines, when no child window of its
// own would have to be drawn over them.
bool Container::draws_look() const {
  for (const Control* c : children_)
    if (c->hwnd_) return false;
  return true;
}

void Container::draw_look(HDC dc, const RECT& rc, POINT at) {
  (void)at;
  if (one_surface_) copy_surface(dc, rc, 0, 0);
  else paint(dc);
}

void Container::paint(HDC dc) {
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  if (shown_) {
    // The same pixels the image would hold after Cls and PaintPicture, drawn straight.
    gdi::Fill(dc, rc, ResolveColor(p_.back));
    if (p_.picture) p_.picture.Draw(dc, 0, 0, p_.picture.Width(), p_.picture.Height(), detail::picture_source());
    if (*shown_) shown_->Draw(dc, 0, 0, shown_->Width(), shown_->Height(), detail::picture_source());
  } else if (image_) {
    BitBlt(dc, 0, 0, rc.right, rc.bottom, image_.dc(), 0, 0, SRCCOPY);
  }
  for (Control* c : children_)
    if (auto* line = dynamic_cast<forms::Line*>(c)) line->draw(dc);
}

bool Container::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  switch (m) {
    case WM_PAINT: {
      if (one_surface_) tell_places();
      repaint_asked_ = false;
      gdi::PaintDC dc(hwnd_);
      RECT rc{};
      GetClientRect(hwnd_, &rc);
      if (one_surface_) {
        // Children that cannot be drawn onto the surface paint themselves.
        for (Control* c : children_)
          if (c->hwnd_ && !c->draws_look() && IsWindowVisible(c->hwnd_)) {
            RECT cr{};
            GetWindowRect(c->hwnd_, &cr);
            MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&cr), 2);
            ExcludeClipRect(dc.get(), cr.left, cr.top, cr.right, cr.bottom);
          }
        copy_surface(dc.get(), rc, 0, 0);
      } else if (surface_owner()) {
        detail::Runtime::paint_own(*this, dc.get(), rc);
      } else {
        paint(dc.get());
      }
      r = 0;
      return true;
    }
    case WM_ERASEBKGND:
      r = 1;
      return true;
    case WM_SIZE:
      make_image();
      return false;
    case WM_COMMAND:
      if (Control* c = detail::control_of(reinterpret_cast<HWND>(l))) {
        if (c->alive()) c->notify(HIWORD(w));
        r = 0;
        return true;
      }
      return false;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(l);
      if (Control* c = n ? detail::control_of(n->hwndFrom) : nullptr)
        if (c->alive() && c->notified(*n, r)) return true;
      return false;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (Control* c = detail::control_of(reinterpret_cast<HWND>(l))) {
        if (c->alive()) c->scrolled(LOWORD(w), static_cast<short>(HIWORD(w)));
        r = 0;
        return true;
      }
      return false;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (Control* c = detail::control_of(reinterpret_cast<HWND>(l))) {
        if (HBRUSH b = c->ctl_color(reinterpret_cast<HDC>(w))) {
          r = reinterpret_cast<LRESULT>(b);
          return true;
        }
      }
      return false;
    default:
      return Control::message(m, w, l, r);
  }
}

bool Container::AutoRedraw(bool on) { return set(p_.auto_redraw, on); }

HDC Container::draw_dc() {
  touch();
  if (!hwnd_) return nullptr;
  if (p_.auto_redraw) {
    settle();
    make_image();
    return image_.dc();
  }
  return GetDC(hwnd_);  // the class keeps one DC per window: nothing to release
}

void Container::done_drawing(HDC dc) {
  if (dc == image_.dc() && hwnd_) repaint();
}

HDC Container::hDC() { return draw_dc(); }

bool Container::Cls() {
  if (!usable() || !hwnd_) return false;
  paint_background();
  if (!p_.auto_redraw) {
    repaint();
    update_now();
  }
  p_.current_x = p_.current_y = 0;
  return true;
}

bool Container::Line(double x1, double y1, double x2, double y2, std::optional<std::uint32_t> color, LineKind kind) {
  if (!usable()) return false;
  HDC dc = draw_dc();
  if (!dc) return false;
  COLORREF c = ResolveColor(color.value_or(p_.fore));
  int ax = px(ToTwipsX(x1)), ay = px(ToTwipsY(y1)), bx = px(ToTwipsX(x2)), by = px(ToTwipsY(y2));
  int rop = SetROP2(dc, p_.draw_mode >= 1 && p_.draw_mode <= 16 ? p_.draw_mode : R2_COPYPEN);
  if (kind == LineKind::FilledBox) {
    RECT rc{std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1};
    if (p_.draw_mode == 13) {
      gdi::Fill(dc, rc, c);
    } else {
      gdi::Brush brush(CreateSolidBrush(c));
      gdi::Selection with_brush(dc, brush.get());
      gdi::Selection without_pen(dc, GetStockObject(NULL_PEN));
      Rectangle(dc, rc.left, rc.top, rc.right + 1, rc.bottom + 1);
    }
  } else {
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    int style = p_.draw_style >= 0 && p_.draw_style <= 6 ? styles[p_.draw_style] : PS_SOLID;
    gdi::Pen pen(CreatePen(style, std::max(1, p_.draw_width), c));
    gdi::Selection with_pen(dc, pen.get());
    if (kind == LineKind::Box) {
      gdi::Selection hollow(dc, GetStockObject(NULL_BRUSH));
      Rectangle(dc, std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1);
    } else {
      MoveToEx(dc, ax, ay, nullptr);
      LineTo(dc, bx, by);
    }
  }
  SetROP2(dc, rop);
  p_.current_x = ToTwipsX(x2);
  p_.current_y = ToTwipsY(y2);
  done_drawing(dc);
  return true;
}

bool Container::PaintPicture(const forms::Picture& picture, double x, double y, std::optional<double> width,
                             std::optional<double> height) {
  if (!usable() || !picture) return false;
  HDC dc = draw_dc();
  if (!dc) return false;
  int w = width ? px(p_.scale.WToTwips(*width, client_w())) : picture.Width();
  int h = height ? px(p_.scale.HToTwips(*height, client_h())) : picture.Height();
  bool ok = picture.Draw(dc, px(ToTwipsX(x)), px(ToTwipsY(y)), w, h, detail::picture_source());
  done_drawing(dc);
  return ok;
}

bool Container::ShowPicture(forms::Picture picture) {
  if (!usable() || !hwnd_ || !p_.auto_redraw) {
    Cls();
    return PaintPicture(picture, 0, 0);
  }
  const bool ok = static_cast<bool>(picture);
  shown_ = std::move(picture);
  p_.current_x = p_.current_y = 0;
  repaint();
  return ok;
}

void Container::settle() {
  if (!shown_) return;
  const forms::Picture picture = std::move(*shown_);
  paint_background();
  if (picture && image_) {
    picture.Draw(image_.dc(), 0, 0, picture.Width(), picture.Height(), detail::picture_source());
    repaint();
  }
}

bool Container::Refresh() {
  if (!usable() || !hwnd_) return false;
  repaint();
  update_now();
  return true;
}

forms::Picture Container::Image() {
  touch();
  if (!hwnd_) return {};
  settle();
  make_image();
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  return Picture::FromDC(image_.dc(), 0, 0, rc.right, rc.bottom);
}

bool Container::Picture(forms::Picture picture) {
  return set(p_.picture, std::move(picture), true, [&] { paint_background(); });
}

bool Container::BackColor(std::uint32_t c) {
  // a new back colour clears the drawing, as in the original
  return set(p_.back, c, true, [&] { paint_background(); });
}

bool Container::DrawWidth(int w) { return set(p_.draw_width, w, w >= 1 && w <= 32767); }
bool Container::DrawStyle(int s) { return set(p_.draw_style, s, s >= 0 && s <= 6); }
bool Container::DrawMode(int m) { return set(p_.draw_mode, m, m >= 1 && m <= 16); }

}  // namespace forms
