#include "common/atm.h"

#include <cstring>

#include "common/globals.h"
#include "common/type1_private.h"

CAtmClient* CAtmClient::instance_ = nullptr;

CAtmClient::CAtmClient() {
  instance_ = this;
  // Only the NT family's ATM library is used; the 16-bit ATM of Windows 9x is not reached.
  if (CommonGlobals.OsVersionGlobals.Kind9x != 0) return;
  library_.reset(LoadLibrary(TEXT("ATMLIB")));
  if (!library_) return;
  auto properly_loaded = reinterpret_cast<BOOL(WINAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(library_.get(), "ATMProperlyLoaded")));
  font_selected_ = reinterpret_cast<BOOL(WINAPI*)(HDC)>(
      reinterpret_cast<void*>(GetProcAddress(library_.get(), "ATMFontSelected")));
  finish_ = reinterpret_cast<int(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(library_.get(), "ATMFinish")));
  if (properly_loaded != nullptr && font_selected_ != nullptr && properly_loaded()) running_ = 1;
}

CAtmClient::~CAtmClient() {
  if (running_ && finish_ != nullptr) finish_();
  library_.reset();
  if (instance_ == this) instance_ = nullptr;
}

int CAtmClient::IsAtmFont(HDC dc) const { return running_ && font_selected_(dc) ? 1 : 0; }

int IsAtmType1Font(HDC dc) {
  // A job's own Type 1 font counts as one whether or not ATM draws it.
  if (IsPrivateType1Font(dc)) return 1;
  CAtmClient* atm = CAtmClient::Instance();
  if (atm == nullptr || !atm->IsAtmFont(dc)) return 0;
  char tag[4];
  if (GetFontData(dc, 0, 0, tag, 4) == 4 && std::memcmp(tag, "OTTO", 4) == 0) return 0;
  return 1;
}
