// Labels, images and lines: labels and images are windows of the runtime's own class that paint
// what lies under them in their container's image, then themselves; lines have no window and
// are drawn by their container over its image.
#include "runtime.h"

namespace forms {

using detail::px;
using detail::tw;

namespace {

// Labels and images paint all of themselves, background included: nothing to erase, and
// WM_PAINT draws their look (or their part of the one surface they belong to). False for every
// other message.
bool paints_itself(Control& c, HWND window, UINT m, LRESULT& r) {
  if (m == WM_ERASEBKGND) {
    r = 1;
    return true;
  }
  if (m != WM_PAINT) return false;
  gdi::PaintDC dc(window);
  RECT rc{};
  GetClientRect(window, &rc);
  detail::Runtime::paint_own(c, dc.get(), rc);
  r = 0;
  return true;
}

}  // namespace

void detail::Runtime::paint_under(Control& c, HDC dc, const RECT& rc, POINT at) {
  Container* parent = c.GetContainer();
  if (parent && parent->under_ready_ == &c) return;  // the surface holds the image there already
  bool drawn = parent && parent->window() && parent->copy_image(dc, rc, at.x, at.y);
  if (!drawn) gdi::Fill(dc, rc, ResolveColor(parent ? parent->BackColor() : 0x8000000F));
}

void detail::Runtime::paint_own(Control& c, HDC dc, const RECT& rc) {
  Container* parent = c.GetContainer();
  POINT at{0, 0};
  if (parent && parent->window()) MapWindowPoints(c.window(), parent->window(), &at, 1);
  if (Container* owner = c.surface_owner())
    if (owner->copy_surface(dc, rc, at.x, at.y)) return;
  c.draw_look(dc, rc, at);
}

// ---------------------------------------------------------------------------------------------
// Label

Label::Label(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.border_style = 0;
  p_.back_style = 1;
}

void Label::create_window() {
  if (make_window(detail::kClass, p_.border_style ? WS_BORDER : 0, 0, p_.caption.c_str())) fit();
}

bool Label::Caption(std::string text) {
  // The same text again changes nothing on the screen: a bound label gets its column's value at
  // every row change, mostly the one it shows already.
  if (text == p_.caption) return usable();
  return set(p_.caption, std::move(text), true, [&] {
    repaint();
    fit();
  });
}

bool Label::Alignment(int a) { return set(p_.alignment, a, a >= 0 && a <= 2, [&] { repaint(); }); }

bool Label::AutoSize(bool on) { return set(p_.auto_size, on, true, [&] { fit(); }); }

bool Label::BackStyle(int s) { return set(p_.back_style, s, s == 0 || s == 1, [&] { repaint(); }); }

bool Label::BorderStyle(int s) { return set(p_.border_style, s, s == 0 || s == 1, [&] { recreate(); }); }

void Label::fit() {
  if (!p_.auto_size) return;
  // A right-aligned label keeps its right edge, a centred one its centre.
  const double right = p_.left + p_.width, centre = p_.left + p_.width / 2;
  RECT rc{0, 0, 0, 0};
  {
    gdi::WindowDC screen;
    gdi::Selection font(screen.get(), font_handle());
    DrawTextA(screen.get(), p_.caption.empty() ? " " : p_.caption.c_str(), -1, &rc, DT_CALCRECT | DT_NOPREFIX);
  }
  p_.width = tw(rc.right + (p_.border_style ? 2 : 0));
  p_.height = tw(rc.bottom + (p_.border_style ? 2 : 0));
  if (p_.alignment == 1) p_.left = right - p_.width;
  if (p_.alignment == 2) p_.left = centre - p_.width / 2;
  place();
}

void Label::draw_look(HDC dc, const RECT& client, POINT at) {
  RECT rc = client;
  if (p_.back_style == 0) {
    detail::Runtime::paint_under(*this, dc, rc, at);
  } else {
    gdi::Fill(dc, rc, ResolveColor(p_.back));
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ResolveColor(p_.enabled ? p_.fore : 0x80000011));
  // The font stays selected: it lives as long as the program, and the next label drawn onto the
  // same surface mostly has the same one.
  const HFONT font = font_handle();
  if (GetCurrentObject(dc, OBJ_FONT) != font) SelectObject(dc, font);
  UINT align = p_.alignment == 1 ? DT_RIGHT : p_.alignment == 2 ? DT_CENTER : DT_LEFT;
  DrawTextA(dc, p_.caption.c_str(), -1, &rc, align | DT_WORDBREAK);
}

bool Label::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  return paints_itself(*this, hwnd_, m, r) || Control::message(m, w, l, r);
}

// ---------------------------------------------------------------------------------------------
// Image

Image::Image(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.border_style = 0;
  p_.width = p_.height = 495;
}

void Image::create_window() { make_window(detail::kClass, 0, 0, ""); }

bool Image::Picture(forms::Picture picture) {
  // The same picture again into a stretched image changes nothing on the screen (without Stretch
  // it still takes the picture's size back).
  if (p_.stretch && picture == p_.picture) return usable();
  return set(p_.picture, std::move(picture), true, [&] {
    if (p_.picture && !p_.stretch) {
      p_.width = tw(p_.picture.Width());
      p_.height = tw(p_.picture.Height());
      place();
    }
    repaint();
  });
}

bool Image::Stretch(bool on) { return set(p_.stretch, on, true, [&] { repaint(); }); }

void Image::draw_look(HDC dc, const RECT& rc, POINT at) {
  detail::Runtime::paint_under(*this, dc, rc, at);
  if (!p_.picture) return;
  if (p_.stretch) p_.picture.Draw(dc, 0, 0, rc.right, rc.bottom, detail::picture_source());
  else p_.picture.Draw(dc, 0, 0, p_.picture.Width(), p_.picture.Height(), detail::picture_source());
}

bool Image::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  return paints_itself(*this, hwnd_, m, r) || Control::message(m, w, l, r);
}

// ---------------------------------------------------------------------------------------------
// Line

Line::Line(Form* form, Container* container) : Control(form, container ? container : form) {
  p_.border_color = 0x80000008;
  p_.width = p_.height = 0;
}

double Line::X1() const { return container_ ? container_->FromTwipsX(p_.x1) : p_.x1; }
double Line::Y1() const { return container_ ? container_->FromTwipsY(p_.y1) : p_.y1; }
double Line::X2() const { return container_ ? container_->FromTwipsX(p_.x2) : p_.x2; }
double Line::Y2() const { return container_ ? container_->FromTwipsY(p_.y2) : p_.y2; }

// The container draws the line: it repaints.
bool Line::moved(double& field, double twips) {
  return set(field, twips, true, [&] {
    if (container_) detail::Runtime::repaint(*container_);
  });
}

bool Line::X1(double v) { return moved(p_.x1, pos_x(v)); }
bool Line::Y1(double v) { return moved(p_.y1, pos_y(v)); }
bool Line::X2(double v) { return moved(p_.x2, pos_x(v)); }
bool Line::Y2(double v) { return moved(p_.y2, pos_y(v)); }

bool Line::BorderColor(std::uint32_t c) {
  p_.border_color = c;
  return moved(p_.x1, p_.x1);
}

bool Line::BorderWidth(int w) {
  if (w < 1 || w > 8192) return false;
  p_.border_width = w;
  return moved(p_.x1, p_.x1);
}

bool Line::Visible(bool v) {
  p_.visible = v;
  return moved(p_.x1, p_.x1);
}

void Line::draw(HDC dc) {
  if (!p_.visible) return;
  gdi::Pen pen(CreatePen(PS_SOLID, p_.border_width, ResolveColor(p_.border_color)));
  gdi::Selection with_pen(dc, pen.get());
  MoveToEx(dc, px(p_.x1), px(p_.y1), nullptr);
  LineTo(dc, px(p_.x2), px(p_.y2));
}

}  // namespace forms
