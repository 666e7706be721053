// The dispatcher's request records: built by the sender, compared byte for byte with the wire
// layout, read back by the receiver's constructors, and received bytes that break the rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/dispatchrequest.h"
#include "common/globals.h"
#include "common/testdata/double_byte.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Of(const BYTE* data, DWORD size) { return Bytes(data, data + size); }

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(Bytes& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

TEST(DispatcherRequests, StartOfDocumentIsSentAsItsHeaderActionAndPackedTexts) {
  CStartDoc start;
  EXPECT_EQ(start.GetSize(), 22u);  // four empty texts
  start.SetJobId(0x01020304);
  start.SetOrigin(558);
  start.SetShowDialog(3);
  start.SetPdfAction(2);
  const std::string doc(10, 'd'), printer(20, 'p'), handler(11, 'h');
  start.SetString1(doc.c_str());
  start.SetString2(printer.c_str());
  start.SetString3(handler.c_str());
  start.SetString4("");
  ASSERT_EQ(start.GetSize(), 63u);  // 18 + 11 + 21 + 12 + 1

  Bytes expected;
  Put16(expected, 2);
  Put16(expected, 558);
  Put32(expected, 0x01020304);
  Put16(expected, 1);
  Put16(expected, 558);
  Put32(expected, 3);
  Put16(expected, 2);
  PutText(expected, doc);
  PutText(expected, printer);
  PutText(expected, handler);
  PutText(expected, "");
  EXPECT_EQ(Of(start.GetData(), start.GetSize()), expected);

  ASSERT_TRUE(IsValidRequestLength(kDispStartDoc, 63));
  CStartDoc read(expected.data(), static_cast<DWORD>(expected.size()));
  const DispRequestHeader h = read.GetHeader();
  EXPECT_EQ(h.format, 2);
  EXPECT_EQ(h.version, 0x022E);
  EXPECT_EQ(h.job_id, 0x01020304u);
  EXPECT_EQ(h.kind, 1);
  EXPECT_EQ(h.origin, 558);
  EXPECT_EQ(h.show_dialog, 3u);
  EXPECT_EQ(read.GetPdfAction(), 2);
  EXPECT_EQ(read.GetString1(), doc);
  EXPECT_EQ(read.GetString2(), printer);
  EXPECT_EQ(read.GetString3(), handler);
  EXPECT_STREQ(read.GetString4(), "");
  EXPECT_EQ(read.GetSize(), 63u);
}

TEST(DispatcherRequests, NewRecordsCarryTheDefaults) {
  const int saved = CommonGlobals.ProductNumber;
  CommonGlobals.ProductNumber = 0x1022E;
  CDispRequest base;
  CommonGlobals.ProductNumber = saved;
  EXPECT_EQ(base.GetHeader().origin, 0x022E);  // the product number's low 16 bits
  EXPECT_EQ(base.GetHeader().kind, 0xFFFF);
  EXPECT_EQ(base.GetHeader().show_dialog, 1u);
  EXPECT_EQ(base.GetHeader().job_id, 0u);
  CStartDoc start;
  EXPECT_EQ(start.GetHeader().kind, 1);
  EXPECT_EQ(start.GetPdfAction(), 1);
  CThreeStringRequest three;
  EXPECT_EQ(three.GetHeader().kind, 0);
}

TEST(DispatcherRequests, LongTextsAreCutToTheirRoom) {
  CStartDoc start;
  const std::string longer(300, 'x');
  for (int i = 0; i < 4; ++i) {
    if (i == 0) start.SetString1(longer.c_str());
    if (i == 1) start.SetString2(longer.c_str());
    if (i == 2) start.SetString3(longer.c_str());
    if (i == 3) start.SetString4(longer.c_str());
  }
  EXPECT_EQ(std::string(start.GetString1()), std::string(255, 'x'));
  EXPECT_EQ(std::string(start.GetString2()), std::string(259, 'x'));
  EXPECT_EQ(std::string(start.GetString4()), std::string(259, 'x'));
  EXPECT_EQ(start.GetSize(), 1054u);

  CThreeStringRequest three;
  three.SetString1(longer.c_str());
  three.SetString2(longer.c_str());
  three.SetString3(longer.c_str());
  EXPECT_EQ(three.GetSize(), 16u + 776u);
  EXPECT_EQ(std::string(three.GetString3()), std::string(259, 'x'));
}

TEST(DispatcherRequests, WideTextsEnterInTheAnsiCodePage) {
  CStartDoc start;
  start.SetString1W(L"Brief an M\u00fcller");
  start.SetString2W(L"Drucker \u4e2d");  // not in the ANSI code page
  start.SetString3W(L"qfxhnd2.dll");
  start.SetString4W(L"");
  EXPECT_STREQ(start.GetString1(), "Brief an M\xfcller");
  EXPECT_STREQ(start.GetString2(), "Drucker ?");
  EXPECT_STREQ(start.GetString3(), "qfxhnd2.dll");

  CThreeStringRequestW three;
  three.SetString1W(L"eins");
  three.SetString2("zwei");
  three.SetString3W(std::wstring(300, L'w').c_str());
  EXPECT_STREQ(three.GetStringW(0), L"eins");
  EXPECT_STREQ(three.GetStringW(1), L"zwei");
  EXPECT_EQ(std::wstring(three.GetStringW(2)), std::wstring(259, L'w'));
  EXPECT_EQ(three.GetSize(), 16u + 2u * (5 + 5 + 260));
  CThreeStringRequestW read(three.GetData(), three.GetSize());
  EXPECT_EQ(Of(read.GetData(), read.GetSize()), Of(three.GetData(), three.GetSize()));
}

TEST_F(DoubleByte, ACutDocumentNameLosesALeadByteWithoutItsTrail) {
  std::string name(254, 'a');
  name += "\x82\xa0";  // a double-byte character at bytes 255 and 256
  name += std::string(44, 'b');
  CStartDoc start;
  start.SetString1(name.c_str());
  EXPECT_EQ(std::string(start.GetString1()), std::string(254, 'a'));
}

TEST(DispatcherRequests, EndOfDocumentIsSentUpToThePathsNul) {
  CEndDoc end;
  EXPECT_EQ(end.Record().end_value1, 0u);
  end.SetJobId(77);
  end.SetEndValues(1, 1);
  const std::string path = "C:\\Jobs\\" + std::string(32, 'j');
  ASSERT_EQ(path.size(), 40u);
  end.SetPath(path.c_str());
  ASSERT_EQ(end.GetSize(), 57u);
  Bytes expected;
  Put16(expected, 2);
  Put16(expected, 558);
  Put32(expected, 77);
  Put32(expected, 1);
  Put32(expected, 1);
  PutText(expected, path);
  EXPECT_EQ(Of(end.GetData(), end.GetSize()), expected);
  // The field behind the path is zero.
  for (size_t i = 41; i < sizeof end.Record().path; ++i) ASSERT_EQ(end.Record().path[i], 0) << i;

  CEndDoc read(expected.data(), 57);
  EXPECT_EQ(read.Record().job_id, 77u);
  EXPECT_EQ(read.Record().end_value2, 1u);
  EXPECT_EQ(std::string(read.Record().path), path);

  end.SetPathW((L"C:\\" + std::wstring(300, L'z')).c_str());
  EXPECT_EQ(end.GetSize(), 276u);
}

TEST(DispatcherRequests, LengthsAreCheckedAgainstTheCode) {
  struct Case {
    DWORD code, length;
    int ok;
  } cases[] = {
      {kDispStartDoc, 17, 0},  {kDispStartDoc, 18, 1},  {kDispStartDoc, 1054, 1}, {kDispStartDoc, 1055, 0},
      {kDispEndDoc, 16, 0},    {kDispEndDoc, 17, 1},    {kDispEndDoc, 276, 1},    {kDispEndDoc, 277, 0},
      {kDispAbortDoc, 3, 0},   {kDispAbortDoc, 4, 1},   {kDispAbortDoc, 8, 0},    {kDispNewJobFile, 0, 1},
      {kDispUserHive, 2, 0},   {kDispHouseKeeping, 0, 1}, {kDispStayResident, 4, 0}, {4, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidRequestLength(c.code, c.length), c.ok) << c.code << " " << c.length;
}

TEST(DispatcherRequests, ReceivedBytesNeverLeadPastTheRecord) {
  // No NUL anywhere, more bytes than the record holds.
  const Bytes flood(3000, 'A');
  CStartDoc start(flood.data(), static_cast<DWORD>(flood.size()));
  EXPECT_EQ(strlen(start.GetString1()), 1054u - 18u - 1u);
  EXPECT_STREQ(start.GetString2(), "");
  EXPECT_STREQ(start.GetString4(), "");
  EXPECT_EQ(start.GetSize(), 1054u);
  CEndDoc end(flood.data(), static_cast<DWORD>(flood.size()));
  EXPECT_EQ(end.GetSize(), 276u);
  CThreeStringRequestW wide(flood.data(), static_cast<DWORD>(flood.size()));
  EXPECT_EQ(wide.GetSize(), 16u + 1552u);
  // Fewer bytes than a header: the rest reads as zero.
  const BYTE few[5] = {2, 0, 0x2E, 2, 9};
  CStartDoc small(few, 5);
  EXPECT_EQ(small.GetHeader().version, 0x022E);
  EXPECT_EQ(small.GetHeader().job_id, 9u);
  EXPECT_STREQ(small.GetString1(), "");
}

}  // namespace
