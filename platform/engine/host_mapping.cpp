#include "engine/host_mapping.h"

#include <cmath>

namespace engine_host {

Affine Affine::Then(const Affine& t) const {
  return Affine{m11 * t.m11 + m12 * t.m21, m11 * t.m12 + m12 * t.m22, m21 * t.m11 + m22 * t.m21,
                m21 * t.m12 + m22 * t.m22, dx * t.m11 + dy * t.m21 + t.dx, dx * t.m12 + dy * t.m22 + t.dy};
}

Affine Affine::Inverse() const {
  const double det = m11 * m22 - m12 * m21;
  if (det == 0) return Affine{};
  const Affine inv{m22 / det, -m12 / det, -m21 / det, m11 / det, 0, 0};
  return Affine{inv.m11, inv.m12, inv.m21, inv.m22, -(dx * inv.m11 + dy * inv.m21), -(dx * inv.m12 + dy * inv.m22)};
}

double Affine::LengthOfX(double length) const { return std::hypot(length * m11, length * m12); }

void Mapping::SetMode(int mode, const RecordedDevice& device) {
  // Logical units per millimetre of each metric mode, as a fraction.
  LONG per_mm_num = 0, per_mm_den = 1;
  switch (mode) {
    case MM_TEXT:
      window_ext_ = viewport_ext_ = SIZEL{1, 1};
      mode_ = mode;
      return;
    case MM_ANISOTROPIC:  // keeps the extents it finds
      mode_ = mode;
      return;
    case MM_LOMETRIC:
    case MM_ISOTROPIC: per_mm_num = 10; break;
    case MM_HIMETRIC: per_mm_num = 100; break;
    case MM_LOENGLISH: per_mm_num = 1000, per_mm_den = 254; break;
    case MM_HIENGLISH: per_mm_num = 10000, per_mm_den = 254; break;
    case MM_TWIPS: per_mm_num = 14400, per_mm_den = 254; break;
    default: return;
  }
  mode_ = mode;
  window_ext_ = SIZEL{MulDiv(device.millimeters.cx, per_mm_num, per_mm_den),
                      MulDiv(device.millimeters.cy, per_mm_num, per_mm_den)};
  // y grows upwards in the metric modes.
  viewport_ext_ = SIZEL{device.pixels.cx, -device.pixels.cy};
}

void Mapping::SetWindowExtent(LONG cx, LONG cy, const RecordedDevice& device) {
  if (!Scalable() || !cx || !cy) return;
  window_ext_ = SIZEL{cx, cy};
  FixIsotropic(device);
}

void Mapping::SetViewportExtent(LONG cx, LONG cy, const RecordedDevice& device) {
  if (!Scalable() || !cx || !cy) return;
  viewport_ext_ = SIZEL{cx, cy};
  FixIsotropic(device);
}

void Mapping::ScaleExtent(SIZEL* extent, LONG x_num, LONG x_den, LONG y_num, LONG y_den,
                          const RecordedDevice& device) {
  if (!Scalable() || !x_den || !y_den) return;
  const SIZEL scaled{MulDiv(extent->cx, x_num, x_den), MulDiv(extent->cy, y_num, y_den)};
  if (!scaled.cx || !scaled.cy) return;
  *extent = scaled;
  FixIsotropic(device);
}

void Mapping::ScaleWindowExtent(LONG x_num, LONG x_den, LONG y_num, LONG y_den, const RecordedDevice& device) {
  ScaleExtent(&window_ext_, x_num, x_den, y_num, y_den, device);
}

void Mapping::ScaleViewportExtent(LONG x_num, LONG x_den, LONG y_num, LONG y_den, const RecordedDevice& device) {
  ScaleExtent(&viewport_ext_, x_num, x_den, y_num, y_den, device);
}

// The isotropic mode makes a logical unit as long on the device in x as in y, measured in
// millimetres: the viewport's extent on the axis that would stretch more is shrunk to match, its
// direction kept.
void Mapping::FixIsotropic(const RecordedDevice& device) {
  if (mode_ != MM_ISOTROPIC || !device.pixels.cx || !device.pixels.cy) return;
  const double x_mm = std::fabs(static_cast<double>(viewport_ext_.cx) * device.millimeters.cx /
                                (static_cast<double>(device.pixels.cx) * window_ext_.cx));
  const double y_mm = std::fabs(static_cast<double>(viewport_ext_.cy) * device.millimeters.cy /
                                (static_cast<double>(device.pixels.cy) * window_ext_.cy));
  LONG& shrunk = x_mm > y_mm ? viewport_ext_.cx : viewport_ext_.cy;
  const double ratio = x_mm > y_mm ? y_mm / x_mm : x_mm / y_mm;
  const LONG sign = shrunk >= 0 ? 1 : -1;
  shrunk = static_cast<LONG>(std::floor(shrunk * ratio + 0.5));
  if (!shrunk) shrunk = sign;
}

bool Mapping::SetWorld(const XFORM& world) {
  if (world.eM11 * world.eM22 - world.eM12 * world.eM21 == 0) return false;
  world_ = Affine::Of(world);
  return true;
}

bool Mapping::ModifyWorld(const XFORM& by, DWORD mode) {
  switch (mode) {
    case MWT_IDENTITY: world_ = Affine{}; return true;
    case MWT_LEFTMULTIPLY: world_ = Affine::Of(by).Then(world_); return true;
    case MWT_RIGHTMULTIPLY: world_ = world_.Then(Affine::Of(by)); return true;
    case 4: return SetWorld(by);  // MWT_SET, newer than MinGW's headers
    default: return false;
  }
}

Affine Mapping::ToDevice() const {
  const double sx = static_cast<double>(viewport_ext_.cx) / window_ext_.cx;
  const double sy = static_cast<double>(viewport_ext_.cy) / window_ext_.cy;
  const Affine page{sx, 0, 0, sy, viewport_org_.x - window_org_.x * sx, viewport_org_.y - window_org_.y * sy};
  return world_.Then(page).Then(placement_);
}

namespace {
// Pixels per millimetre of a recorded device along one axis, the finer measure where there is one.
double PerMillimetre(LONG pixels, LONG millimeters, LONG micrometers) {
  if (micrometers > 0) return pixels * 1000.0 / micrometers;
  return millimeters > 0 ? static_cast<double>(pixels) / millimeters : 0;
}
bool Same(const RecordedDevice& a, const SIZEL& pixels, const SIZEL& millimeters) {
  return a.pixels.cx == pixels.cx && a.pixels.cy == pixels.cy && a.millimeters.cx == millimeters.cx &&
         a.millimeters.cy == millimeters.cy;
}
}  // namespace

Affine PagePlacement(const RecordedDevice& recorded, const PlayingDevice& device, const RecordedDevice& display) {
  if (Same(recorded, display.pixels, display.millimeters)) return Affine{};
  const double x = PerMillimetre(recorded.pixels.cx, recorded.millimeters.cx, recorded.micrometers.cx);
  const double y = PerMillimetre(recorded.pixels.cy, recorded.millimeters.cy, recorded.micrometers.cy);
  if (x <= 0 || y <= 0) return Affine{};
  const double sx = device.dpi.cx / 25.4 / x, sy = device.dpi.cy / 25.4 / y;
  // A device of the playing device's resolution: its sizes in whole millimetres are rounded.
  if (std::fabs(sx - 1) < 0.01 && std::fabs(sy - 1) < 0.01) return Affine{};
  return Affine{sx, 0, 0, sy, static_cast<double>(-device.sheet_offset.x), static_cast<double>(-device.sheet_offset.y)};
}

}  // namespace engine_host
