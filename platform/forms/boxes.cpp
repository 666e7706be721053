// Frames and picture boxes: containers with a window of the runtime's own class.
#include "runtime.h"

#include <algorithm>

namespace forms {

using detail::tw;

Frame::Frame(Form* form, Container* container) : Container(form, container ? container : form) {
  p_.width = 2000;
  p_.height = 1500;
}

// The children are clipped out of the frame's own painting unless one surface draws them too; then
// their places must stay paintable.
void Frame::create_window() {
  make_container_window(one_surface_ ? 0 : WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, p_.caption.c_str());
}

bool Frame::Caption(std::string text) { return set(p_.caption, std::move(text), true, [&] { repaint(); }); }

void Frame::paint(HDC dc) {
  Container::paint(dc);
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  gdi::Selection font(dc, font_handle());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The top edge runs through the middle of the caption line: with a text height of 16 it lies at
  // y = 8. The caption is drawn afterwards with an opaque background, which breaks the etched line
  // behind the letters.
  RECT edge{0, tm.tmHeight / 2, rc.right, rc.bottom};
  DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
  if (!p_.caption.empty()) {
    SetBkColor(dc, ResolveColor(p_.back));
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, ResolveColor(p_.fore));
    TextOutA(dc, 8, 0, p_.caption.c_str(), static_cast<int>(p_.caption.size()));
  }
}

PictureBox::PictureBox(Form* form, Container* container) : Container(form, container ? container : form) {
  p_.width = 1215;
  p_.height = 1215;
  p_.border_style = 1;
}

void PictureBox::create_window() {
  make_container_window((one_surface_ ? 0 : WS_CLIPCHILDREN) | WS_TABSTOP, p_.border_style ? WS_EX_CLIENTEDGE : 0, "");
}

// Before the window exists, the client area is the size less the sunken border.
double PictureBox::client_w() const {
  if (auto w = window_client(true)) return *w;
  // The sunken edge takes 2 pixels on each side, hence 4 in both directions.
  return std::max(0.0, p_.width - (p_.border_style ? tw(4) : 0));
}

double PictureBox::client_h() const {
  if (auto h = window_client(false)) return *h;
  return std::max(0.0, p_.height - (p_.border_style ? tw(4) : 0));
}

bool PictureBox::AutoSize(bool on) { return set(p_.auto_size, on, true, [&] { fit(); }); }

// A new frame needs a new window; what was drawn into the persistent image stays.
bool PictureBox::BorderStyle(int s) {
  return set(p_.border_style, s, s == 0 || s == 1, [&] {
    // A picture that is only shown, not yet drawn, goes into the image first, since destroying the
    // window drops both.
    settle();
    gdi::MemoryImage gezeichnet = std::move(image_);
    recreate();
    // Without a new image the old one is kept whole; otherwise its pixels are copied over the
    // fresh background from the top left.
    if (!image_) {
      image_ = std::move(gezeichnet);
    } else if (gezeichnet) {
      BitBlt(image_.dc(), 0, 0, gezeichnet.width(), gezeichnet.height(), gezeichnet.dc(), 0, 0, SRCCOPY);
      repaint();
    }
  });
}

bool PictureBox::Picture(forms::Picture picture) {
  if (!Container::Picture(std::move(picture))) return false;
  fit();
  return true;
}

// Sizes the box so that its client area matches the picture: 100 pixels wide with a border gives
// 104. Without a picture the size stays.
void PictureBox::fit() {
  if (!p_.auto_size || !p_.picture) return;
  int border = p_.border_style ? 4 : 0;
  p_.width = tw(p_.picture.Width() + border);
  p_.height = tw(p_.picture.Height() + border);
  place();
  value_changed();
}

bool PictureBox::message(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
  if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) ::SetFocus(hwnd_);  // takes the focus on a click
  if (m == WM_GETDLGCODE) {
    // Arrow keys and characters reach the box instead of serving dialog navigation; Tab is not
    // claimed.
    r = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return true;
  }
  return Container::message(m, w, l, r);
}

}  // namespace forms
