// The subset of a Type 1 font as a PFB file: the clear-text dictionary rebuilt, the private part
// kept whole except the CharStrings of glyphs that are not used, and the usual trailer of zeros.
// The /Subrs array is copied unchanged, so the subroutines every font relies on (0 to 3 for flex
// and hint replacement) stay in place.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file.h"
#include "codec/report.h"
#include "jobfile/type1font.h"

namespace {

int WriteText(File* file, const std::string& text) {
  return file->Write(text.data(), static_cast<DWORD>(text.size()));
}

// A text for a PostScript string in parentheses. The font's own text was cut at the first
// parenthesis that balances without regard to backslashes, so a backslash just before it would
// escape the closing parenthesis and swallow the rest of the clear text: every backslash and
// parenthesis is escaped, which keeps the value of texts with balanced parentheses.
std::string PsString(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '\\' || c == '(' || c == ')') out += '\\';
    out += c;
  }
  return out + ")";
}

int WriteSegmentHead(File* file, BYTE type, DWORD length) {
  const BYTE head[6] = {0x80, type, static_cast<BYTE>(length), static_cast<BYTE>(length >> 8),
                        static_cast<BYTE>(length >> 16), static_cast<BYTE>(length >> 24)};
  return file->Write(head, 6);
}

}  // namespace

int CType1Font::WriteDictEntry(const char* key, File* file) {
  std::string value = FormatDictValue(key, 1);
  if (value.empty()) return 0;
  std::string line = key ? key : "";
  if (line.empty() || line[0] != '/') line.insert(line.begin(), '/');
  auto it = dictionary_.find(line);
  if (it != dictionary_.end() && it->second.id == kText && (it->second.flags & kInParentheses))
    value = PsString(it->second.name.c_str()) + value.substr(static_cast<std::size_t>(it->second.name.GetLength()) + 2);
  line += ' ';
  line += value;
  return WriteText(file, line);
}

int CType1Font::BuildPrivateText(std::string* text) const {
  if (!have_charstrings_ || text_ == nullptr || charstrings_start_ > charstrings_end_ ||
      charstrings_end_ > text_length_)
    return 0;
  text->assign(text_, charstrings_start_);
  char line[64];
  std::snprintf(line, sizeof line, "/CharStrings %u dict dup begin\r", static_cast<unsigned>(used_.size()));
  *text += line;
  for (const std::string& name : used_) {
    auto it = names_.find(name);
    if (it == names_.end()) continue;
    const CharStringRecord& r = records_[static_cast<std::size_t>(it->second)];
    text->append(text_ + r.start, r.length);
    *text += '\r';
  }
  text->append(text_ + charstrings_end_, text_length_ - charstrings_end_);
  return 1;
}

int CType1Font::WriteSubset(HANDLE handle) {
  std::string private_text;
  if (!BuildPrivateText(&private_text)) return 0;
  File file;
  file.Attach(handle);
  int ok = 1;
  DWORD head = 0, here = 0;
  ok = ok && file.Tell(&head) && WriteSegmentHead(&file, 1, 0);

  std::string clear;
  char line[512];
  std::snprintf(line, sizeof line, "%%!FontType1-%d.%d: ", header_major_, header_minor_);
  clear += line;
  clear += font_name_;
  std::snprintf(line, sizeof line, " %03d.%03d\r", version_major_, version_minor_);
  clear += line;
  // The test that comes before "dict begin" in the source, behind its keyword again.
  if (!prologue_.empty()) clear += "FontDirectory/" + prologue_ + "\r";
  clear += "11 dict begin\r";
  static const char* const kInfoKeys[] = {"/Weight", "/ItalicAngle", "/isFixedPitch", "/UnderlinePosition",
                                          "/UnderlineThickness"};
  int info = 3;
  for (const char* k : kInfoKeys) info += dictionary_.count(k) ? 1 : 0;
  std::snprintf(line, sizeof line, "/FontInfo %d dict dup begin\r", info);
  clear += line;
  std::snprintf(line, sizeof line, "/version (%03d.%03d) readonly def\r", version_major_, version_minor_);
  clear += line;
  clear += "/FullName " + PsString(full_name_) + " readonly def\r";
  clear += "/FamilyName " + PsString(family_name_) + " readonly def\r";
  ok = ok && WriteText(&file, clear);
  for (const char* k : kInfoKeys) WriteDictEntry(k, &file);
  clear = "end readonly def\r/FontName /" + font_name_ + " def\r";
  if (!encoding_.empty()) {
    clear += "/Encoding 256 array\r0 1 255 {1 index exch /.notdef put} for\r";
    for (int code = 0; code < 256; ++code) {
      const std::string& name = encoding_[static_cast<std::size_t>(code)];
      bool used = false;
      for (const std::string& u : used_) used = used || (!name.empty() && u == name);
      if (!used) continue;
      std::snprintf(line, sizeof line, "dup %d /", code);
      clear += line + name + " put\r";
    }
    clear += "readonly def\r";
    ok = ok && WriteText(&file, clear);
  } else {
    ok = ok && WriteText(&file, clear);
    WriteDictEntry("/Encoding", &file);
  }
  for (const char* k : {"/PaintType", "/FontType", "/FontMatrix", "/FontBBox"}) WriteDictEntry(k, &file);
  clear.clear();
  if (unique_id_ != 0 && (subrs_sections_.size() > 1 || !prologue_.empty())) {
    std::snprintf(line, sizeof line, "/UniqueID %u def\r", static_cast<unsigned>(unique_id_));
    clear += line;
  }
  clear += "currentdict end\rcurrentfile eexec\r";
  ok = ok && WriteText(&file, clear);

  // The first segment's length into its head.
  ok = ok && file.Tell(&here) && file.Seek(static_cast<LONG>(head + 2), FILE_BEGIN) &&
       file.WriteDword(here - head - 6) && file.Seek(0, FILE_END);

  const DWORD private_length = static_cast<DWORD>(private_text.size());
  BYTE* encrypted = ok ? EncryptEexec(reinterpret_cast<const BYTE*>(private_text.data()), private_length) : nullptr;
  ok = ok && encrypted != nullptr && WriteSegmentHead(&file, 2, private_length + 4) &&
       file.Write(encrypted, private_length + 4);
  std::free(encrypted);

  std::string trailer;
  for (int i = 0; i < 8; ++i) trailer += std::string(64, '0') + "\r";
  trailer += "cleartomark\r";
  static const BYTE kEnd[2] = {0x80, 0x03};
  ok = ok && WriteSegmentHead(&file, 1, static_cast<DWORD>(trailer.size())) && WriteText(&file, trailer) &&
       file.Write(kEnd, 2);
  file.Detach();
  return ok ? 1 : 0;
}

int CType1Font::GetFontFileData(BYTE** data, DWORD* length) {
  if (data) *data = nullptr;
  if (length) *length = 0;
  File file;
  if (!file.Create(nullptr)) return 0;
  // WriteSubset borrows the handle; the file object takes it back to read and delete the file.
  HANDLE handle = file.Detach();
  int ok = WriteSubset(handle);
  file.Attach(handle);
  DWORD size = 0;
  BYTE* block = nullptr;
  ok = ok && file.GetSize(&size);
  if (ok) {
    block = static_cast<BYTE*>(std::malloc(size ? size : 1));
    if (block == nullptr) {
      ReportInternalError("could not allocate Type 1 font data");
      ok = 0;
    }
  }
  ok = ok && file.Seek(0, FILE_BEGIN) && file.Read(block, size);
  file.CloseAndDelete(1);
  if (!ok) {
    std::free(block);
    return 0;
  }
  if (data) *data = block; else std::free(block);
  if (length) *length = size;
  return 1;
}
