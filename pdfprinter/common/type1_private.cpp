/*
 * Keeps a process-wide list of installed font programs and answers for a device context by
 * comparing the face name GDI reports for it with the family names in that list. Installing,
 * removing, looking up and swapping the rasteriser share one lock, while the face name is read
 * before the lock is taken. An entry joins the list only after the rasteriser has accepted the
 * font, and it carries the resource string that removal hands back.
 */
#include "common/type1_private.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "common/private_fonts.h"

namespace {

struct InstalledType1 {
  std::string family;
  std::vector<BYTE> program;
  std::string resource;
};

int PlatformInstall(const char*, const char* path, const BYTE*, DWORD, std::string* resource) {
  if (AddFontResourceExA(path, kPrivateFont, nullptr) <= 0) return 0;
  *resource = path;
  return 1;
}

void PlatformRemove(const std::string& resource) { RemoveFontResourceExA(resource.c_str(), kPrivateFont, nullptr); }

const Type1Rasterizer kPlatform = {PlatformInstall, PlatformRemove};

// Players of several conversion threads install and look up fonts at the same time.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
std::vector<InstalledType1>& Installed() {
  static std::vector<InstalledType1> fonts;
  return fonts;
}
const Type1Rasterizer*& Current() {
  static const Type1Rasterizer* current = &kPlatform;
  return current;
}

// A failed query gives an empty string, which Find answers with null, so the font then counts as
// not installed.
std::string SelectedFace(HDC dc) {
  char face[LF_FACESIZE] = {};
  return GetTextFaceA(dc, LF_FACESIZE, face) > 0 ? face : "";
}

// The pointer is valid only while the lock is held, since a later push_back or erase can move the
// entries. Names compare without regard to case.
InstalledType1* Find(const std::string& family) {
  if (family.empty()) return nullptr;
  for (InstalledType1& f : Installed()) {
    if (lstrcmpiA(f.family.c_str(), family.c_str()) == 0) return &f;
  }
  return nullptr;
}

}  // namespace

void SetType1Rasterizer(const Type1Rasterizer* rasterizer) {
  std::lock_guard<std::mutex> guard(Lock());
  Current() = rasterizer ? rasterizer : &kPlatform;
}

int InstallPrivateType1Font(const char* family, const char* path, const BYTE* data, DWORD length) {
  std::lock_guard<std::mutex> guard(Lock());
  if (Find(family)) return 0;  // family names are unique per installed file
  InstalledType1 font;
  font.family = family;
  font.program.assign(data, data + length);
  const Type1Rasterizer* rasterizer = Current();
  // The rasteriser runs with the lock held, so its callbacks must not call back into these
  // functions: the mutex is not recursive.
  if (!rasterizer->install(family, path, data, length, &font.resource)) return 0;
  Installed().push_back(std::move(font));
  return 1;
}

void RemovePrivateType1Font(const char* family) {
  std::lock_guard<std::mutex> guard(Lock());
  std::vector<InstalledType1>& fonts = Installed();
  for (auto it = fonts.begin(); it != fonts.end(); ++it) {
    if (lstrcmpiA(it->family.c_str(), family) != 0) continue;
    Current()->remove(it->resource);
    fonts.erase(it);
    return;
  }
}

int IsPrivateType1Font(HDC dc) {
  const std::string face = SelectedFace(dc);
  std::lock_guard<std::mutex> guard(Lock());
  return Find(face) ? 1 : 0;
}

DWORD GetType1FontData(HDC dc, void* buffer, DWORD size) {
  const std::string face = SelectedFace(dc);
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (const InstalledType1* f = Find(face)) {
      const DWORD length = static_cast<DWORD>(f->program.size());
      if (!buffer) return length;
      // A short buffer is refused whole; no partial program is copied.
      if (size < length) return GDI_ERROR;
      std::memcpy(buffer, f->program.data(), length);
      return length;
    }
  }
  return GetFontData(dc, 0, 0, buffer, size);
}
