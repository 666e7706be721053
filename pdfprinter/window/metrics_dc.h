// Device contexts that know the line height of the font selected into them, for measuring text
// without a window (the button bar, the Fonts tab, the page display): CMetricsDC over any context,
// CScreenDC over the screen's for its lifetime.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <memory>

#include "base/gdi.h"
#include "classlib/dc.h"

// Frees what NewOutlineTextMetrics handed out.
struct OutlineMetricsFree {
  void operator()(OUTLINETEXTMETRICA* block) const { std::free(block); }
};
using OutlineMetricsPtr = std::unique_ptr<OUTLINETEXTMETRICA, OutlineMetricsFree>;

class CMetricsDC : public CDC {
 public:
  CMetricsDC();
  ~CMetricsDC() override;

  // The base selection, then the new font's metrics and line height are read.
  HFONT SelectFont(HFONT font) override;
  // A font selected as an object is watched as well.
  using CDC::SelectObject;
  HFONT SelectObject(HFONT font) { return SelectFont(font); }

  // The width of one character of the selected font (0 when it cannot be measured).
  int GetCharWidth(UINT code) const;
  // The selected font's outline metrics in a block of their own size; null for a font without
  // outline metrics (a raster font) or when memory runs out.
  OutlineMetricsPtr NewOutlineTextMetrics() const;

  // tmHeight + tmExternalLeading of the selected font.
  int GetLineHeight() const { return line_height_; }
  const TEXTMETRICA& GetMetrics() const { return metrics_; }

 protected:
  // Reads the metrics of the font now selected.
  void ReadMetrics();

 private:
  TEXTMETRICA metrics_{};
  int line_height_ = 0;
};

class CScreenDC : public CMetricsDC {
 public:
  // Attached to the screen's context when it can be had, with the default font's metrics read.
  CScreenDC();
  ~CScreenDC() override;

 private:
  // Owns the screen's context; the object only borrows it while attached.
  gdi::WindowDC screen_;
};
