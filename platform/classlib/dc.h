// The class library's device context: a handle with the few operations the windows use, attached
// for a while or owned. A derived class may watch font selection (the text-metrics contexts).
#pragma once

#include <windows.h>

class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  // Takes a context without owning it (Detach gives it back); 0 when one is attached already.
  BOOL Attach(HDC dc);
  HDC Detach();

  // Selects a font and answers the previous one; derived contexts read the new font's metrics.
  virtual HFONT SelectFont(HFONT font);
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  BOOL GetTextMetrics(TEXTMETRICA* metrics) const { return ::GetTextMetricsA(m_hDC, metrics); }
  SIZE GetTextExtent(const char* text, int length) const;
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

 protected:
  HDC m_hDC = nullptr;
};

// The device context of a window's client area (the screen's without a window), released with
// the object.
class CClientDC : public CDC {
 public:
  explicit CClientDC(HWND window);
  ~CClientDC() override;

 private:
  HWND window_;
};
