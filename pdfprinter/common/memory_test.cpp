// Global-memory blocks, file mapping, the RFC 1321 digests and colour bit fields.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/bitfields.h"
#include "common/memory.h"
#include "common/md5.h"
#include "tests/temp_folder.h"

namespace {

// Two digits a byte, leading zero included: 0x0C gives "0c", and 16 bytes give 32 characters.
std::string Hex(const BYTE* digest) {
  std::string s;
  char two[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    s += two;
  }
  return s;
}

TEST(Md5, Rfc1321TestSuite) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    CMd5 md5;
    md5.UpdateString(c.text);
    EXPECT_EQ(Hex(md5.GetDigest()), c.digest) << c.text;
    // In slices of one byte the digest is the same.
    CMd5 slices;
    // The empty text never enters this loop, so that case asks an untouched object for its digest.
    for (const char* p = c.text; *p; ++p) slices.Update(p, 1);
    EXPECT_EQ(Hex(slices.GetDigest()), c.digest) << c.text;
    CMd5 string_object;
    string_object.UpdateCString(CString(c.text));
    EXPECT_EQ(Hex(string_object.GetDigest()), c.digest) << c.text;
  }
  CMd5 fresh;
  EXPECT_EQ(Hex(fresh.GetDigest()), "d41d8cd98f00b204e9800998ecf8427e");
  // After a finished digest the next data start a new one.
  BYTE digest[16];
  // The constructor has already finished the digest of "a". If its state were carried over, the
  // result below would be that of "aabc" and not of "abc".
  CMd5 again("a", 1, digest);
  again.Update("abc", 3);
  EXPECT_EQ(Hex(again.GetDigest()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, OfFiles) {
  test::TempFolder folder;
  const std::string full = folder.path() + "\\abc.txt", empty = folder.path() + "\\empty.txt";
  test::write_file(full, "abc");
  test::write_file(empty, "");
  BYTE digest[16];
  EXPECT_EQ(Md5OfFile(full.c_str(), digest), 1);
  EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
  // An empty file counts as a failure and leaves a digest of zeros, not the d41d... value that
  // empty text gives.
  EXPECT_EQ(Md5OfFile(empty.c_str(), digest), 0);
  EXPECT_EQ(Hex(digest), std::string(32, '0'));
  EXPECT_EQ(Md5OfFile((folder.path() + "\\missing").c_str(), digest), 0);
}

// From 100 bytes with step 4096 and the position at the end: 1 byte more grows by the step to
// 4196, 5000 more exceed the step and give 5100, and 0 more leave 100.
TEST(GlobalMem, GrowsBySteporByWhatIsMissing) {
  struct Case {
    DWORD append;
    DWORD size;
  } cases[] = {{1, 4196}, {5000, 5100}, {0, 100}};
  for (const Case& c : cases) {
    CGlobalMem block;
    ASSERT_EQ(block.Alloc(100, GMEM_MOVEABLE, 4096), 1);
    ASSERT_EQ(block.SetPos(100), 1);
    // The position may stand at the end of the block but not past it, and a refused move leaves it
    // as it was.
    EXPECT_EQ(block.SetPos(101), 0);
    EXPECT_EQ(block.GetPos(), 100u);
    std::string bytes(c.append, 'x');
    EXPECT_EQ(block.Append(bytes.data(), c.append), 1);
    EXPECT_EQ(block.GetSize(), c.size) << c.append;
    EXPECT_EQ(block.GetPos(), 100 + c.append);
  }
  CGlobalMem block;
  // No Alloc came before, so the append creates the block. The value is stored low byte first:
  // four bytes, then "hi" with its terminator, 7 in all.
  block.AppendDword(0x04030201);
  block.AppendString("hi", 1);
  EXPECT_EQ(block.GetPos(), 7u);
  // Seven bytes take in the literal's own terminator, so the stored one is checked as well.
  EXPECT_EQ(std::memcmp(block.GetAddress(), "\x01\x02\x03\x04hi", 7), 0);
  CGlobalMem copy;
  copy.CopyFrom(block);
  EXPECT_EQ(copy.GetPos(), 7u);
  EXPECT_EQ(std::memcmp(copy.GetAddress(), block.GetAddress(), 7), 0);

  EXPECT_EQ(block.SetClipboard(CF_TEXT), 1);
  EXPECT_EQ(block.GetHandle(), nullptr);  // the clipboard owns it now
  CGlobalMem none;
  // An object without a block still empties the clipboard, so the text placed just above must be
  // gone.
  EXPECT_EQ(none.SetClipboard(CF_TEXT), 1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  CloseClipboard();
}

TEST(FileMapping, MapsTruncatesAndRefusesEmptyFiles) {
  test::TempFolder folder;
  const std::string path = folder.path() + "\\data.bin";
  test::write_file(path, "0123456789");
  {
    // The inner scope matters: a file mapped for writing is opened without sharing, so the map has
    // to be destroyed before the file is read back below.
    CFileMapping map;
    const char* view = static_cast<const char*>(map.MapFile(path.c_str(), 1, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(map.GetSize(), 10u);
    EXPECT_EQ(std::memcmp(view, "0123456789", 10), 0);
    EXPECT_EQ(map.Truncate(4), 1);
    // Truncating drops the view, so `view` must not be used from here on.
    EXPECT_EQ(map.GetView(), nullptr);
  }
  EXPECT_EQ(test::read_file(path), "0123");
  test::write_file(path, "");
  CFileMapping map;
  // An empty file has no bytes to map, so the result is null just as for a missing file.
  EXPECT_EQ(map.MapFile(path.c_str(), 0, 0), nullptr);
  EXPECT_EQ(map.MapFile((folder.path() + "\\missing").c_str(), 0, 0), nullptr);
}

TEST(BitFields, SixteenAndTwentyFourBitPixels) {
  CRgbBitFields16 f16;
  EXPECT_EQ(f16.IsDefault(), 1);
  EXPECT_EQ(f16.ToColorRef(0x7FFF), RGB(255, 255, 255));
  // The low five bits hold 16, and 16 * 255 / 31 is 131 with the fraction cut off. Repeating the
  // high bits would give 132 instead.
  EXPECT_EQ(f16.ToColorRef(0x0010), RGB(0, 0, 131));
  // Red 31 shifted left by 10 is 0x7C00, and blue 1 fills the lowest bit.
  EXPECT_EQ(f16.Pack(31, 0, 1), 0x7C01);
  WORD mask;
  int shift;
  // The lowest set bit of 0xF800 is bit 11. The empty mask further down has no set bit, and 0 is
  // expected for it.
  CRgbBitFields16::GetMaskShift(0xF800, &mask, &shift);
  EXPECT_EQ(shift, 11);
  CRgbBitFields16::GetMaskShift(0, &mask, &shift);
  EXPECT_EQ(shift, 0);

  CRgbBitFields24 f24;
  BYTE row[6] = {1, 2, 3, 4, 5, 6};
  f24.mode = 1;
  // Source and target are the same row, so a pixel's first byte must not be lost before it reaches
  // the third place.
  f24.ConvertRows({2, 1}, row, 6, row);  // in place
  EXPECT_EQ(std::memcmp(row, "\x03\x02\x01\x06\x05\x04", 6), 0);
  f24.mode = 0;
  BYTE out[6];
  f24.ConvertRows({2, 1}, row, 6, out);  // default masks: the bytes stay in order
  EXPECT_EQ(std::memcmp(out, row, 6), 0);
}

}  // namespace
