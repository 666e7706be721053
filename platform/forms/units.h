// Units of measure of forms and containers. Geometry is kept as floating-point twips; every
// container has its own current scale, in which its children's positions are read and written.
#pragma once

namespace forms {

// The scale modes the label program uses, numbered as its code numbers them.
enum ScaleModeKind : int {
  vbUser = 0,
  vbTwips = 1,
  vbPoints = 2,
  vbPixels = 3,
  vbInches = 5,
  vbMillimeters = 6,
  vbCentimeters = 7,
};

// Twips per pixel of the screen (15 at 96 dpi); tests may pin it.
double TwipsPerPixel();
void TwipsPerPixel_festlegen(double twips_per_pixel);  // 0 = ask the screen again

// Twips in one unit of a fixed mode; 0 for vbUser and unknown modes.
double TwipsPerUnit(int mode);

// The current scale of one container: its mode, and for the user mode its origin and extent.
// The client size (in twips) is given by the container when converting, since a user scale
// stretches over whatever size the container has now.
class Scale {
 public:
  int Mode() const { return mode_; }
  // Switches to a fixed mode (origin 0); false for an unknown mode. vbUser keeps the current
  // extent as the user scale.
  bool SetMode(int mode, double client_w, double client_h);
  // The user scale: setting one extent switches to vbUser and keeps the other axis as it is.
  bool SetWidth(double w, double client_w, double client_h);
  bool SetHeight(double h, double client_w, double client_h);
  void SetLeft(double l, double client_w, double client_h);
  void SetTop(double t, double client_w, double client_h);

  double Left() const { return mode_ == vbUser ? left_ : 0; }
  double Top() const { return mode_ == vbUser ? top_ : 0; }
  double Width(double client_w) const;
  double Height(double client_h) const;

  // Positions (with origin) and sizes (without) between this scale and twips.
  double XToTwips(double x, double client_w) const;
  double YToTwips(double y, double client_h) const;
  double WToTwips(double w, double client_w) const;
  double HToTwips(double h, double client_h) const;
  double XFromTwips(double x, double client_w) const;
  double YFromTwips(double y, double client_h) const;
  double WFromTwips(double w, double client_w) const;
  double HFromTwips(double h, double client_h) const;

  // A device with pixels of its own (a printer): twips per pixel across and down. 0 = the screen's.
  void PixelSize(double twips_x, double twips_y);

 private:
  void to_user(double client_w, double client_h);
  double fx(double client_w) const;  // twips per unit, x
  double fy(double client_h) const;
  int mode_ = vbTwips;
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;  // user scale
  double pixel_x_ = 0, pixel_y_ = 0;                     // twips per device pixel, 0 = screen
};

}  // namespace forms
