/*
 * Caches the selected font's text metrics and line height beside the device context, refreshed by
 * each SelectFont, while character widths and outline metrics are asked of GDI on demand.
 */
#include "window/metrics_dc.h"

CMetricsDC::CMetricsDC() = default;
CMetricsDC::~CMetricsDC() = default;

HFONT CMetricsDC::SelectFont(HFONT font) {
  HFONT previous = CDC::SelectFont(font);
  ReadMetrics();
  return previous;
}

void CMetricsDC::ReadMetrics() {
  // Without a context, or when the call fails, everything becomes zero, so a former font's line
  // height is not kept.
  if (!m_hDC || !::GetTextMetricsA(m_hDC, &metrics_)) metrics_ = TEXTMETRICA{};
  line_height_ = metrics_.tmHeight + metrics_.tmExternalLeading;
}

int CMetricsDC::GetCharWidth(UINT code) const {
  INT width = 0;
  if (!m_hDC || !::GetCharWidthA(m_hDC, code, code, &width)) return 0;
  return width;
}

OutlineMetricsPtr CMetricsDC::NewOutlineTextMetrics() const {
  if (!m_hDC) return nullptr;
  // This first call only asks for the size: the font's name strings follow the structure in the
  // same block.
  const UINT size = ::GetOutlineTextMetricsA(m_hDC, 0, nullptr);
  if (size < sizeof(OUTLINETEXTMETRICA)) return nullptr;
  OutlineMetricsPtr block(static_cast<OUTLINETEXTMETRICA*>(std::calloc(1, size)));
  if (!block) return nullptr;
  block->otmSize = size;
  if (!::GetOutlineTextMetricsA(m_hDC, size, block.get())) return nullptr;
  return block;
}

CScreenDC::CScreenDC() {
  if (HDC screen = screen_.get()) {
    Attach(screen);
    ReadMetrics();
  }
}

CScreenDC::~CScreenDC() {
  // Detached here because screen_ releases the context right after this body, before the base
  // destructors run.
  if (m_hDC) Detach();
}
