// Where a page's logical units land on the device, as GDI places them: the mapping mode with its
// window and viewport (origins and extents, the isotropic mode keeping the aspect), and the world
// transform in front of it. The metric modes measure the device the page was recorded for: its size
// in pixels and millimetres from the metafile's header.
#pragma once

#include <windows.h>

namespace engine_host {

// An affine map as GDI's XFORM: x' = x * eM11 + y * eM21 + eDx, y' = x * eM12 + y * eM22 + eDy.
struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  static Affine Of(const XFORM& x) { return Affine{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
  // This map, then `then`.
  Affine Then(const Affine& then) const;
  void Apply(double x, double y, double* out_x, double* out_y) const {
    *out_x = x * m11 + y * m21 + dx;
    *out_y = x * m12 + y * m22 + dy;
  }
  // The length on the device of a vector of this length along x (GDI's measure of a pen's width).
  double LengthOfX(double length) const;
  // Keeps the axes on the axes (scales and mirrors, no rotation or shear).
  bool AxisAligned() const { return m12 == 0 && m21 == 0; }
  // Turns the page over: what runs counterclockwise runs clockwise after it.
  bool Mirrors() const { return m11 * m22 - m12 * m21 < 0; }
  // The map back (of a map that has one: GDI refuses the others).
  Affine Inverse() const;
};

// The device a page was recorded for, from its header.
struct RecordedDevice {
  SIZEL pixels{1, 1};
  SIZEL millimeters{1, 1};
  SIZEL micrometers{0, 0};  // the same size more finely, where the header has it
};

// The device that plays the pages: its resolution, and where its pixels start on the sheet and how
// large the sheet is in them.
struct PlayingDevice {
  SIZEL dpi{1, 1};
  POINTL sheet_offset{0, 0};  // the printable area's corner on the sheet
  SIZEL sheet{0, 0};
};

// Where a page's device units land on the playing device. A page recorded for a device of the
// playing device's resolution is in its units, as the page of a spool file is. So is a page
// recorded against the display: where the system cannot make a context of the printer, programs
// and the print system record against the display and draw in the printer's units. A page recorded
// for any other device (an office program's picture of a page) is placed as the system places a
// picture on a device: at its size, its device's pixels scaled by the two devices' pixels per
// millimetre, its device's origin on the sheet's corner.
Affine PagePlacement(const RecordedDevice& recorded, const PlayingDevice& device, const RecordedDevice& display);

// What SetMapMode, the window and viewport functions and the world transform functions leave in a
// device context.
class Mapping {
 public:
  // SetMapMode; an unknown mode changes nothing.
  void SetMode(int mode, const RecordedDevice& device);
  // The extent functions act only in the isotropic and anisotropic modes; an extent of zero is refused.
  void SetWindowExtent(LONG cx, LONG cy, const RecordedDevice& device);
  void SetViewportExtent(LONG cx, LONG cy, const RecordedDevice& device);
  void ScaleWindowExtent(LONG x_num, LONG x_den, LONG y_num, LONG y_den, const RecordedDevice& device);
  void ScaleViewportExtent(LONG x_num, LONG x_den, LONG y_num, LONG y_den, const RecordedDevice& device);
  void SetWindowOrigin(LONG x, LONG y) { window_org_ = POINTL{x, y}; }
  void SetViewportOrigin(LONG x, LONG y) { viewport_org_ = POINTL{x, y}; }
  // SetWorldTransform and ModifyWorldTransform (MWT_IDENTITY, MWT_LEFTMULTIPLY, MWT_RIGHTMULTIPLY,
  // MWT_SET); false for a transform GDI refuses (no inverse) or an unknown mode.
  bool SetWorld(const XFORM& world);
  bool ModifyWorld(const XFORM& by, DWORD mode);
  // Where the page's device units land on the playing device (set once, from the page's header).
  void SetPlacement(const Affine& placement) { placement_ = placement; }
  const Affine& Placement() const { return placement_; }
  // Logical units to device pixels: the world transform, then the window to the viewport, then the
  // page's placement.
  Affine ToDevice() const;

 private:
  bool Scalable() const { return mode_ == MM_ISOTROPIC || mode_ == MM_ANISOTROPIC; }
  void FixIsotropic(const RecordedDevice& device);
  // Scales one of the extents as both scale records do; a scale to nothing leaves it as it was.
  void ScaleExtent(SIZEL* extent, LONG x_num, LONG x_den, LONG y_num, LONG y_den, const RecordedDevice& device);

  int mode_ = MM_TEXT;
  POINTL window_org_{0, 0}, viewport_org_{0, 0};
  SIZEL window_ext_{1, 1}, viewport_ext_{1, 1};
  Affine world_;
  Affine placement_;
};

}  // namespace engine_host
