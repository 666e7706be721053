// The font-program cache: fonts are found again by what identifies them in the device context.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "jobfile/fontlist.h"
#include "jobfile/ttf.h"
#include "jobfile/ttf_test_support.h"
#include "jobfile/type1font.h"

namespace {

using fonttest::Bytes;

const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The byte offset of a table's data in an sfnt file.
size_t TableOffset(const Bytes& font, const char* tag) {
  const unsigned n = fonttest::Get16(font, 4);
  for (unsigned i = 0; i < n; ++i) {
    const size_t entry = 12 + 16 * i;
    if (std::memcmp(&font[entry], tag, 4) == 0) return fonttest::Get32(font, entry + 8);
  }
  return 0;
}

class SelectedFont {
 public:
  SelectedFont(const std::string& path, const char* face) : path_(path) {
    AddFontResourceExA(path.c_str(), FR_PRIVATE, nullptr);
    dc = CreateCompatibleDC(nullptr);
    font_ = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
    old_ = SelectObject(dc, font_);
  }
  ~SelectedFont() {
    SelectObject(dc, old_);
    DeleteObject(font_);
    DeleteDC(dc);
    RemoveFontResourceExA(path_.c_str(), FR_PRIVATE, nullptr);
  }
  HDC dc;

 private:
  std::string path_;
  HFONT font_;
  HGDIOBJ old_;
};

TEST(FontDataList, TrueTypeFontsAreFoundByTheirNameTable) {
  Bytes sans = fonttest::ReadWhole(kSans), mono = fonttest::ReadWhole(kMono);
  ASSERT_FALSE(sans.empty());
  ASSERT_FALSE(mono.empty());
  // The same font with another table changed is still the same font for the cache.
  Bytes changed = mono;
  const size_t post = TableOffset(changed, "post");
  ASSERT_NE(post, 0u);
  changed[post + 4] ^= 0x40;  // italic angle

  SelectedFont selected(kMono, "DejaVu Sans Mono");
  CFontDataList list;
  EXPECT_EQ(list.FindTtf(selected.dc), nullptr);

  auto* other = new CTtf(sans.data(), static_cast<DWORD>(sans.size()));
  auto* same = new CTtf(changed.data(), static_cast<DWORD>(changed.size()));
  ASSERT_EQ(other->Parse(), 1);
  ASSERT_EQ(same->Parse(), 1);
  const DWORD sizes = other->EstimateSize() + same->EstimateSize();
  ASSERT_EQ(list.AddTtf(same), 1);
  ASSERT_EQ(list.AddTtf(other), 1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetTotalTtfSize(), sizes);
  EXPECT_EQ(list.FindTtf(selected.dc), same);
  EXPECT_EQ(list.FindType1(selected.dc), nullptr);  // no Type 1 font listed

  HDC empty = CreateCompatibleDC(nullptr);  // the system font: not one of the listed
  EXPECT_NE(list.FindTtf(empty), same);
  DeleteDC(empty);
}

TEST(FontDataList, Type1FontsAreFoundByTheirWholeData) {
  // Wine has no Type 1 fonts in device contexts; the whole font data of the selected TrueType
  // font stands in for it, which is all the comparison looks at.
  Bytes mono = fonttest::ReadWhole(kMono);
  ASSERT_FALSE(mono.empty());
  Bytes altered = mono;
  altered[altered.size() / 2] ^= 1;

  SelectedFont selected(kMono, "DejaVu Sans Mono");
  CFontDataList list;
  auto* differs = new CType1Font();
  ASSERT_EQ(differs->LoadFromMemory(altered.data(), static_cast<DWORD>(altered.size())), 1);
  ASSERT_EQ(list.AddType1(differs), 1);
  EXPECT_EQ(list.FindType1(selected.dc), nullptr);  // same size, other bytes

  auto* equal = new CType1Font();
  ASSERT_EQ(equal->LoadFromMemory(mono.data(), static_cast<DWORD>(mono.size())), 1);
  ASSERT_EQ(list.AddType1(equal), 1);
  EXPECT_EQ(list.FindType1(selected.dc), equal);
  EXPECT_EQ(list.FindTtf(selected.dc), nullptr);  // no TrueType font listed
  EXPECT_EQ(list.GetTotalTtfSize(), 0u);
}

}  // namespace
