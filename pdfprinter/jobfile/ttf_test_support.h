// Helpers of the font tests and the font benchmark: whole files, small font programs written
// byte by byte, copies that end right at an inaccessible page, and a quiet message-box responder.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "common/msgbox.h"
#include "common/report_box.h"

namespace fonttest {

using Bytes = std::vector<BYTE>;

Bytes ReadWhole(const std::string& path);
void WriteWhole(const std::string& path, const Bytes& data);

// Big-endian writers.
void U16(Bytes& b, unsigned v);
void U32(Bytes& b, unsigned v);
void Put16(Bytes& b, size_t at, unsigned v);
unsigned Get16(const Bytes& b, size_t at);
unsigned Get32(const Bytes& b, size_t at);

using Table = std::pair<std::string, Bytes>;
// An sfnt with the tables in the given order, each padded to four bytes.
Bytes BuildSfnt(const std::vector<Table>& tables, unsigned version = 0x00010000);

struct Segment {
  unsigned start, end;
  int delta;                  // used when glyphs is empty
  std::vector<unsigned> glyphs;  // one per code: the segment goes through glyphIdArray
};
// A format-4 subtable; the closing 0xFFFF segment is added.
Bytes Format4(const std::vector<Segment>& segments);
// A cmap of (platform, encoding, subtable) records; equal subtables are stored once.
Bytes Cmap(const std::vector<std::pair<std::pair<unsigned, unsigned>, Bytes>>& records);

struct NameEntry {
  unsigned platform, encoding, language, name_id;
  std::wstring text;  // 8-bit for platform 1
};
Bytes Name(const std::vector<NameEntry>& names);

// A small complete font: glyph programs, advances and left side bearings, one cmap.
struct MiniFont {
  std::vector<Bytes> programs;
  std::vector<std::pair<unsigned, int>> metrics;  // advance, lsb per glyph
  unsigned hmetrics = 0;                         // numberOfHMetrics; 0: one per glyph
  unsigned units_per_em = 2048;
  Bytes cmap;
  Bytes name;
  Bytes post;  // empty: version 3.0
  std::vector<Table> extra;
  bool long_loca = false;
  Bytes Build() const;
};

// A simple glyph program of one contour with n points (14 + 3n bytes, one more to make it even or odd as asked).
Bytes SimpleGlyph(int points, bool odd_length);
// A composite glyph of the given components (word arguments, no scale).
Bytes CompositeGlyph(const std::vector<unsigned>& components);

// A copy of data whose last byte lies right before a page that cannot be read: reading one byte
// too far ends the test at once instead of going unnoticed.
class GuardedCopy {
 public:
  explicit GuardedCopy(const Bytes& data);
  ~GuardedCopy();
  GuardedCopy(const GuardedCopy&) = delete;
  GuardedCopy& operator=(const GuardedCopy&) = delete;
  BYTE* data() const { return data_; }
  DWORD size() const { return size_; }

 private:
  BYTE* base_ = nullptr;
  BYTE* data_ = nullptr;
  DWORD size_ = 0;
};

// Answers every box with its default and keeps what was asked.
class QuietBoxes : public MsgBoxResponder {
 public:
  QuietBoxes();
  ~QuietBoxes() override;
  int Answer(const MsgBoxCall& call) override;
  std::vector<MsgBoxCall> calls;
  // What the libraries report reaches the boxes as in the program.
  ScopedMsgBoxReports reports;
};

}  // namespace fonttest
