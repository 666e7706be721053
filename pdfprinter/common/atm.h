// The client of Adobe Type Manager, and whether it handles a device context's font.
#pragma once

#include <windows.h>

#include "base/handle.h"

// The client of Adobe Type Manager, loaded by name when present. One object lives in the handler
// library from its start to its end; without ATM every question answers 0.
class CAtmClient {
 public:
  CAtmClient();
  ~CAtmClient();
  CAtmClient(const CAtmClient&) = delete;
  CAtmClient& operator=(const CAtmClient&) = delete;
  int IsRunning() const { return running_; }
  // Whether ATM handles the font selected into the device context.
  int IsAtmFont(HDC dc) const;
  static CAtmClient* Instance() { return instance_; }

 private:
  static CAtmClient* instance_;
  base::Library library_;
  int running_ = 0;
  BOOL(WINAPI* font_selected_)(HDC) = nullptr;
  int(WINAPI* finish_)() = nullptr;
};

// 1 when ATM handles the selected font and the font is not OpenType with CFF outlines, or when the
// selected font is a Type 1 font installed from a job file (common/type1_private.h).
int IsAtmType1Font(HDC dc);
