/*
 * Converts between twips and the units of a container's current scale. Position and size
 * conversions go through fx or fy, the twips per unit of one axis: constant in a fixed mode,
 * client extent divided by user extent in vbUser. Setting an extent or origin first turns the
 * present scale into user values through to_user, then overwrites one of them. The client size is
 * passed in on every call and not stored.
 */
#include "units.h"

#include <windows.h>

namespace forms {
namespace {
double festgelegt = 0;
}

double TwipsPerPixel() {
  // Tested on every call, so pinning also takes effect after the screen's value has been cached.
  if (festgelegt > 0) return festgelegt;
  // The screen's pixels per inch stay for the program's life (the system takes them at log-on),
  // and every conversion between twips and pixels asks for them: the screen is asked once.
  static const double vom_bildschirm = [] {
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    // 1440 twips make an inch: 96 dpi gives 15, 120 dpi gives 12. Without a DC or a positive
    // reading, 96 is assumed.
    return 1440.0 / (dpi > 0 ? dpi : 96);
  }();
  return vom_bildschirm;
}

void TwipsPerPixel_festlegen(double twips_per_pixel) { festgelegt = twips_per_pixel; }

double TwipsPerUnit(int mode) {
  switch (mode) {
    case vbTwips: return 1;
    case vbPoints: return 20;
    case vbPixels: return TwipsPerPixel();
    case vbInches: return 1440;
    case vbMillimeters: return 1440 / 25.4;
    case vbCentimeters: return 1440 / 2.54;
    default: return 0;
  }
}

double Scale::fx(double client_w) const {
  if (mode_ == vbPixels && pixel_x_ > 0) return pixel_x_;
  if (mode_ != vbUser) return TwipsPerUnit(mode_);
  // A client of 3000 twips with a width of 200 units gives 15 twips per unit; a zero extent gives
  // 1 instead of dividing by zero.
  return width_ != 0 ? client_w / width_ : 1;
}

double Scale::fy(double client_h) const {
  if (mode_ == vbPixels && pixel_y_ > 0) return pixel_y_;
  if (mode_ != vbUser) return TwipsPerUnit(mode_);
  return height_ != 0 ? client_h / height_ : 1;
}

void Scale::to_user(double client_w, double client_h) {
  if (mode_ == vbUser) return;
  // Both extents must be read before mode_ changes, since in vbUser Width and Height return the
  // stored fields. In vbPoints, 3000 twips become 150.
  width_ = Width(client_w);
  height_ = Height(client_h);
  left_ = top_ = 0;
  mode_ = vbUser;
}

bool Scale::SetMode(int mode, double client_w, double client_h) {
  if (mode == vbUser) {
    to_user(client_w, client_h);
    return true;
  }
  // vbUser also yields 0 here, so it has to be handled above. An unknown mode leaves the scale
  // untouched.
  if (TwipsPerUnit(mode) == 0) return false;
  mode_ = mode;
  left_ = top_ = 0;
  return true;
}

bool Scale::SetWidth(double w, double client_w, double client_h) {
  // Refused before to_user runs, so a failed call changes neither mode nor extents.
  if (w == 0) return false;
  to_user(client_w, client_h);
  width_ = w;
  return true;
}

bool Scale::SetHeight(double h, double client_w, double client_h) {
  if (h == 0) return false;
  to_user(client_w, client_h);
  height_ = h;
  return true;
}

void Scale::SetLeft(double l, double client_w, double client_h) {
  to_user(client_w, client_h);
  left_ = l;
}

void Scale::SetTop(double t, double client_w, double client_h) {
  to_user(client_w, client_h);
  top_ = t;
}

void Scale::PixelSize(double twips_x, double twips_y) {
  pixel_x_ = twips_x > 0 ? twips_x : 0;
  pixel_y_ = twips_y > 0 ? twips_y : 0;
}

double Scale::Width(double client_w) const { return mode_ == vbUser ? width_ : client_w / fx(client_w); }
double Scale::Height(double client_h) const { return mode_ == vbUser ? height_ : client_h / fy(client_h); }

// With Left 100 and 15 twips per unit, x = 120 gives 300 twips.
double Scale::XToTwips(double x, double cw) const { return (x - Left()) * fx(cw); }
double Scale::YToTwips(double y, double ch) const { return (y - Top()) * fy(ch); }
double Scale::WToTwips(double w, double cw) const { return w * fx(cw); }
double Scale::HToTwips(double h, double ch) const { return h * fy(ch); }
double Scale::XFromTwips(double x, double cw) const { return x / fx(cw) + Left(); }
double Scale::YFromTwips(double y, double ch) const { return y / fy(ch) + Top(); }
double Scale::WFromTwips(double w, double cw) const { return w / fx(cw); }
double Scale::HFromTwips(double h, double ch) const { return h / fy(ch); }

}  // namespace forms
