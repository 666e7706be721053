#include "jobfile/type1font.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/byte_cursor.h"
#include "codec/glyph_names.h"
#include "codec/report.h"
#include "common/titles.h"
#include "common/type1_private.h"
#include "jobfile/codepage.h"

namespace {

constexpr std::uint16_t kEexecKey = 55665;
constexpr std::uint16_t kCharStringKey = 4330;
constexpr std::uint16_t kC1 = 52845;
constexpr std::uint16_t kC2 = 22719;
// The Type 1 format allows 24 operands; a charstring that pushes more is not a font we read.
constexpr int kOperandStackSize = 24;

const char kParseFailed[] = "Could not parse the Type 1 font.";
const char kFontError[] = "A Type 1 font error occurred (%s).";

void ReportMessage(const std::string& text) {
  QfError error;
  error.code = QfErrorCode::kMessage;
  error.detail = text;
  ReportQfError(error);
}

int ReportError(const char* method) {
  char text[256];
  std::snprintf(text, sizeof text, kFontError, method);
  ReportMessage(text);
  return 0;
}

bool IsWhite(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Searches the bytes [from, end) of text for the pattern; the offset of the match or end.
DWORD FindBytes(const char* text, DWORD from, DWORD end, const char* pattern) {
  const DWORD n = static_cast<DWORD>(std::strlen(pattern));
  if (n == 0 || from > end || end - from < n) return end;
  for (DWORD i = from; i <= end - n; ++i)
    if (text[i] == pattern[0] && std::memcmp(text + i, pattern, n) == 0) return i;
  return end;
}

DWORD SkipWhite(const char* text, DWORD p, DWORD end) {
  while (p < end && IsWhite(static_cast<unsigned char>(text[p]))) ++p;
  return p;
}

DWORD SkipToken(const char* text, DWORD p, DWORD end) {
  while (p < end && !IsWhite(static_cast<unsigned char>(text[p]))) ++p;
  return p;
}

// A decimal number at p (an optional sign, then digits) that fits 31 bits; 0 when none is there.
int ReadNumber(const char* text, DWORD* p, DWORD end, long* value) {
  DWORD i = *p;
  bool negative = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= end || !IsDigit(static_cast<unsigned char>(text[i]))) return 0;
  long v = 0;
  for (; i < end && IsDigit(static_cast<unsigned char>(text[i])); ++i) {
    if (v > (0x7FFFFFFFL - 9) / 10) return 0;
    v = v * 10 + (text[i] - '0');
  }
  *value = negative ? -v : v;
  *p = i;
  return 1;
}

// "%d.%d" at the start of a NUL-terminated text; digits are bounded so no value overflows.
int ReadMajorMinor(const char* text, std::int32_t* major, std::int32_t* minor) {
  long a = 0, b = 0;
  DWORD p = 0;
  const DWORD end = static_cast<DWORD>(std::strlen(text));
  if (!ReadNumber(text, &p, end, &a) || p >= end || text[p] != '.') return 0;
  ++p;
  if (!ReadNumber(text, &p, end, &b)) return 0;
  *major = static_cast<std::int32_t>(a);
  *minor = static_cast<std::int32_t>(b);
  return 1;
}

std::int64_t EntryInteger(const CFontEntry& e) {
  std::int64_t v;
  std::memcpy(&v, e.data, sizeof v);
  return v;
}

double EntryReal(const CFontEntry& e) {
  double v;
  std::memcpy(&v, e.data, sizeof v);
  return v;
}

std::string WithSlash(const char* key) {
  std::string k = key ? key : "";
  if (k.empty() || k[0] != '/') k.insert(k.begin(), '/');
  return k;
}

void Crypt(const BYTE* in, BYTE* out, DWORD length, std::uint16_t key) {
  std::uint16_t r = key;
  for (DWORD i = 0; i < length; ++i) {
    const BYTE c = in[i];
    out[i] = static_cast<BYTE>(c ^ (r >> 8));
    r = static_cast<std::uint16_t>((c + r) * kC1 + kC2);
  }
}

}  // namespace

CType1Font::CType1Font() { Init(); }

CType1Font::CType1Font(const CType1Font& other)
    : header_major_(other.header_major_),
      header_minor_(other.header_minor_),
      version_major_(other.version_major_),
      version_minor_(other.version_minor_),
      font_name_(other.font_name_),
      full_name_(other.full_name_),
      family_name_(other.family_name_),
      prologue_(other.prologue_),
      unique_id_(other.unique_id_),
      dictionary_(other.dictionary_),
      names_(other.names_),
      encoding_(other.encoding_),
      pending_encoding_(other.pending_encoding_),
      have_charstrings_(other.have_charstrings_),
      charstrings_start_(other.charstrings_start_),
      charstrings_end_(other.charstrings_end_),
      records_(other.records_),
      used_(other.used_),
      accents_(other.accents_) {
  // The advance widths stay with the original: the copies serve font variants, which ask the
  // original for widths.
  if (other.data_ != nullptr) {
    data_ = static_cast<BYTE*>(std::malloc(other.data_length_ ? other.data_length_ : 1));
    if (data_ == nullptr) {
      ReportInternalError("could not allocate Type 1 font data");
    } else {
      std::memcpy(data_, other.data_, other.data_length_);
      data_length_ = other.data_length_;
    }
  }
  if (other.text_ != nullptr) {
    text_ = static_cast<char*>(std::malloc(other.text_length_ + 1));
    if (text_ == nullptr) {
      ReportInternalError("CType1Font::CType1Font");
      have_charstrings_ = false;
      records_.clear();
      names_.clear();
      return;
    }
    std::memcpy(text_, other.text_, other.text_length_ + 1);
    text_length_ = other.text_length_;
    // The sections point into the decrypted text: move them into the copy.
    auto rebase = [&](const char* p) { return p ? text_ + (p - other.text_) : nullptr; };
    for (const CTextTriple& t : other.subrs_sections_) {
      CTextTriple n;
      n.Set(rebase(t.a), rebase(t.b), rebase(t.c));
      subrs_sections_.push_back(n);
    }
    for (const CTextTriple& t : other.charstrings_sections_) {
      CTextTriple n;
      n.Set(rebase(t.a), rebase(t.b), rebase(t.c));
      charstrings_sections_.push_back(n);
    }
  }
}

CType1Font::~CType1Font() { Free(); }

void CType1Font::Free() {
  std::free(data_);
  data_ = nullptr;
  data_length_ = 0;
  std::free(text_);
  text_ = nullptr;
  text_length_ = 0;
}

void CType1Font::Init() {
  Free();
  header_major_ = header_minor_ = version_major_ = version_minor_ = 0;
  font_name_.clear();
  full_name_.clear();
  family_name_.clear();
  prologue_.clear();
  unique_id_ = 0;
  dictionary_.clear();
  names_.clear();
  encoding_.clear();
  pending_encoding_.clear();
  subrs_sections_.clear();
  charstrings_sections_.clear();
  have_charstrings_ = false;
  charstrings_start_ = charstrings_end_ = 0;
  records_.clear();
  used_.clear();
  accents_.clear();
  widths_.clear();
}

int CType1Font::LoadFromDC(HDC dc) {
  const DWORD size = GetType1FontData(dc, nullptr, 0);
  if (size == GDI_ERROR) {
    ReportCallFailed("GetFontData");
    return 0;
  }
  BYTE* data = static_cast<BYTE*>(std::malloc(size ? size : 1));
  if (data == nullptr) {
    ReportInternalError("could not allocate Type 1 font data");
    return 0;
  }
  if (GetType1FontData(dc, data, size) == GDI_ERROR) {
    ReportCallFailed("GetFontData");
    std::free(data);
    return 0;
  }
  std::free(data_);
  data_ = data;
  data_length_ = size;
  return 1;
}

int CType1Font::LoadFromMemory(const void* data, DWORD length) {
  BYTE* copy = static_cast<BYTE*>(std::malloc(length ? length : 1));
  if (copy == nullptr) {
    ReportInternalError("could not allocate Type 1 font data");
    return 0;
  }
  if (length) std::memcpy(copy, data, length);
  std::free(data_);
  data_ = copy;
  data_length_ = length;
  return 1;
}

int CType1Font::ParseSegments() {
  ByteCursor file(data_, data_length_);
  for (;;) {
    // A segment head is 0x80, the type and, for types 1 and 2, a four-byte length; data that ends
    // before the end marker is damaged.
    if (file.U8() != 0x80) break;
    const BYTE type = file.U8();
    if (type == 0 || type > 3) break;
    if (type == 3) return 1;
    const DWORD length = file.U32();
    const BYTE* body = file.Take(length);
    if (body == nullptr) break;
    if (type == 1) {
      if (length > 1 && body[0] == '%' && body[1] == '!' &&
          !ParseAscii(reinterpret_cast<const char*>(body), length))
        break;
    } else {
      if (ParseBinary(body, length)) return 1;
      break;
    }
  }
  ReportMessage(kParseFailed);
  return 0;
}

int CType1Font::WriteRenamed(const char* family, std::vector<BYTE>* out) const {
  out->clear();
  ByteCursor file(data_, data_length_);
  bool renamed = false;
  for (;;) {
    const BYTE marker = file.U8(), type = file.U8();
    if (marker != 0x80 || type == 0 || type > 3) return 0;
    out->push_back(marker);
    out->push_back(type);
    if (type == 3) return renamed ? 1 : 0;
    const DWORD length = file.U32();
    const BYTE* body = file.Take(length);
    if (body == nullptr) return 0;
    std::string text(reinterpret_cast<const char*>(body), length);
    if (type == 1 && !renamed && length > 1 && body[0] == '%' && body[1] == '!') {
      // Only the family name in parentheses changes; every other byte stays as it was.
      CFontEntry value;
      const char* key = FindKeyValue(text.c_str(), "/FamilyName", kText, &value);
      if (key == nullptr || !(value.flags & kInParentheses)) return 0;
      const std::size_t open = text.find('(', static_cast<std::size_t>(key - text.c_str()));
      const char* close = open == std::string::npos ? nullptr : FindClosingBracket(text.c_str() + open);
      if (close == nullptr) return 0;
      text.replace(open + 1, static_cast<std::size_t>(close - text.c_str()) - open - 1, family);
      renamed = true;
    }
    const DWORD n = static_cast<DWORD>(text.size());
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<BYTE>(n >> (8 * i)));
    out->insert(out->end(), text.begin(), text.end());
  }
}

const char* CType1Font::FindKeyValue(const char* text, const char* key, int type, CFontEntry* value) {
  if (text == nullptr || key == nullptr) return nullptr;
  const std::string k = WithSlash(key);
  for (const char* search = text;;) {
    const char* hit = std::strstr(search, k.c_str());
    if (hit == nullptr) return nullptr;
    search = hit + 1;
    const char* p = hit + k.size();
    if (*p == 0 || std::strchr("\t\n\r ([/{", *p) == nullptr) continue;
    while (IsWhite(static_cast<unsigned char>(*p))) ++p;
    CFontEntry entry;
    entry.flags = 0;
    std::string token;
    if (*p == '(' || *p == '{' || *p == '[') {
      entry.flags = *p == '(' ? kInParentheses : *p == '{' ? kInBraces : kInBrackets;
      const char* close = FindClosingBracket(p);
      if (close == nullptr) continue;
      token.assign(p + 1, close);
      p = close + 1;
    } else {
      if (*p == '/') {
        entry.flags = kName;
        ++p;
      }
      const char* q = p;
      while (*q && !IsWhite(static_cast<unsigned char>(*q))) ++q;
      token.assign(p, q);
      p = q;
    }
    std::int64_t number = 0;
    double real = 0;
    switch (type) {
      case kBoolean:
        if (_stricmp(token.c_str(), "true") == 0) {
          number = 1;
        } else if (_stricmp(token.c_str(), "false") != 0) {
          continue;
        }
        std::memcpy(entry.data, &number, sizeof number);
        break;
      case kReal:
        if (!ParseDouble(token.c_str(), &real, 0)) continue;
        std::memcpy(entry.data, &real, sizeof real);
        break;
      case kInteger: {
        long v = 0;
        if (!ParseDecimal(token.c_str(), &v, 0)) continue;
        number = v;
        std::memcpy(entry.data, &number, sizeof number);
        break;
      }
      default:
        type = kText;
        entry.name = token.c_str();
        break;
    }
    entry.id = type;
    while (IsWhite(static_cast<unsigned char>(*p))) ++p;
    if (std::strncmp(p, "executeonly", 11) == 0) {
      entry.flags |= kExecuteOnly;
    } else if (std::strncmp(p, "readonly", 8) == 0) {
      entry.flags |= kReadOnly;
    }
    if (value) value->Copy(&entry);
    return hit;
  }
}

int CType1Font::ParseAscii(const char* text_in, DWORD length) {
  // The segment as NUL-terminated text; a NUL inside it ends what is read.
  const std::string text(text_in, length);
  const char* t = text.c_str();
  const std::size_t line_end = text.find_first_of("\r\n");
  const std::string first = text.substr(0, line_end);
  const std::size_t colon = first.find(':');
  if (colon == std::string::npos) return ReportError("CType1Font::ParseAscii");
  const std::size_t dash = first.rfind('-', colon);
  if (dash == std::string::npos ||
      !ReadMajorMinor(first.substr(dash + 1, colon - dash - 1).c_str(), &header_major_, &header_minor_))
    return ReportError("CType1Font::ParseAscii");

  struct Key {
    const char* key;
    int type;
  };
  static const Key kKeys[] = {
      {"/version", kText},       {"/FullName", kText},          {"/FamilyName", kText},
      {"/Weight", kText},        {"/ItalicAngle", kReal},       {"/isFixedPitch", kBoolean},
      {"/UnderlinePosition", kInteger}, {"/UnderlineThickness", kInteger}, {"/FontName", kText},
      {"/Encoding", kText},      {"/PaintType", kInteger},      {"/FontType", kInteger},
      {"/FontMatrix", kText},    {"/FontBBox", kText},          {"/UniqueID", kInteger},
  };
  for (const Key& k : kKeys) {
    CFontEntry e;
    if (FindKeyValue(t, k.key, k.type, &e) == nullptr) continue;
    const std::string key = k.key;
    if (key == "/version") {
      ReadMajorMinor(e.name, &version_major_, &version_minor_);
    } else if (key == "/FullName") {
      full_name_ = e.name.c_str();
    } else if (key == "/FamilyName") {
      family_name_ = e.name.c_str();
    } else if (key == "/FontName") {
      font_name_ = e.name.c_str();
    } else if (key == "/Encoding") {
      if (e.name == "StandardEncoding") {
        dictionary_[key].Copy(&e);
      } else {
        // An encoding that cannot be read leaves 256 empty names: the font then maps no code.
        ParseEncoding(t);
      }
    } else {
      dictionary_[key].Copy(&e);
      if (key == "/UniqueID") unique_id_ = static_cast<std::uint32_t>(EntryInteger(e));
    }
  }

  // The test some fonts run before they define themselves, kept for the subset.
  if (const char* fd = std::strstr(t, "FontDirectory")) {
    const char* p = fd + 13;
    while (IsWhite(static_cast<unsigned char>(*p))) ++p;
    if (*p == '/' && !font_name_.empty() && std::strncmp(p + 1, font_name_.c_str(), font_name_.size()) == 0) {
      const char* begin = p + 1;
      if (const char* db = std::strstr(begin, "dict begin")) {
        const char* q = db;
        while (q > begin && IsWhite(static_cast<unsigned char>(q[-1]))) --q;
        while (q > begin && IsDigit(static_cast<unsigned char>(q[-1]))) --q;
        while (q > begin && IsWhite(static_cast<unsigned char>(q[-1]))) --q;
        if (q > begin) prologue_.assign(begin, q);
      }
    }
  }
  return 1;
}

int CType1Font::ParseEncoding(const char* text) {
  if (!encoding_.empty()) return 1;
  encoding_.assign(256, std::string());
  const char* key = FindKeyValue(text, "/Encoding", kText, nullptr);
  if (key == nullptr) return 0;
  const char* first = std::strstr(key, "dup ");
  if (first == nullptr) return 0;
  const char* last = std::strstr(first, "readonly def");
  if (last == nullptr) return 0;
  const DWORD end = static_cast<DWORD>(last - text);
  DWORD p = static_cast<DWORD>(first - text);
  while ((p = FindBytes(text, p, end, "dup ")) < end) {
    p = SkipWhite(text, p + 4, end);
    long code = -1;
    if (p + 2 <= end && text[p] == '8' && text[p + 1] == '#') {
      // Radix form 8#nnn.
      DWORD q = p + 2;
      long v = 0;
      while (q < end && text[q] >= '0' && text[q] <= '7' && v <= 0xFFFF) v = v * 8 + (text[q++] - '0');
      if (q > p + 2) code = v;
      p = q;
    } else {
      long v = 0;
      if (ReadNumber(text, &p, end, &v)) code = v;
    }
    if (code < 1 || code > 255) continue;
    // The name behind the next slash, within this entry.
    const DWORD next = FindBytes(text, p, end, "dup ");
    const DWORD slash = FindBytes(text, p, next, "/");
    if (slash >= next) continue;
    DWORD q = slash + 1;
    while (q < next && !IsWhite(static_cast<unsigned char>(text[q])) && text[q] != '/') ++q;
    encoding_[static_cast<std::size_t>(code)].assign(text + slash + 1, text + q);
    p = q;
  }
  return 1;
}

BYTE* CType1Font::DecryptEexec(const BYTE* data, DWORD length, DWORD* result_length) {
  if (result_length) *result_length = 0;
  // Four random bytes lead the encrypted part; anything shorter holds nothing.
  if (data == nullptr || length < 4) return nullptr;
  if (IsWhite(data[0])) return nullptr;
  if (IsHexDigit(data[0]) && IsHexDigit(data[1]) && IsHexDigit(data[2]) && IsHexDigit(data[3])) return nullptr;
  if (length == 0xFFFFFFFF) return nullptr;
  BYTE* plain = static_cast<BYTE*>(std::malloc(length + 1));
  if (plain == nullptr) {
    ReportInternalError("CType1Font::DecryptEexec");
    return nullptr;
  }
  Crypt(data, plain, length, kEexecKey);
  std::memmove(plain, plain + 4, length - 4);
  plain[length - 4] = 0;
  if (result_length) *result_length = length - 4;
  return plain;
}

BYTE* CType1Font::DecodeCharString(const BYTE* data, DWORD length, DWORD* result_length) {
  if (result_length) *result_length = 0;
  if (data == nullptr || length < 4) return nullptr;
  BYTE* plain = static_cast<BYTE*>(std::malloc(length));
  if (plain == nullptr) {
    ReportInternalError("CType1Font::DecodeCharString");
    return nullptr;
  }
  Crypt(data, plain, length, kCharStringKey);
  std::memmove(plain, plain + 4, length - 4);
  if (result_length) *result_length = length - 4;
  return plain;
}

BYTE* CType1Font::EncryptEexec(const BYTE* data, DWORD length) {
  if (length > 0xFFFFFFFF - 4 || (data == nullptr && length != 0)) {
    ReportInternalError("CType1Font::EncryptEexec");
    return nullptr;
  }
  BYTE* out = static_cast<BYTE*>(std::malloc(length + 4));
  if (out == nullptr) {
    ReportInternalError("CType1Font::EncryptEexec");
    return nullptr;
  }
  std::uint16_t r = kEexecKey;
  auto put = [&](DWORD i, BYTE plain) {
    const BYTE c = static_cast<BYTE>(plain ^ (r >> 8));
    r = static_cast<std::uint16_t>((c + r) * kC1 + kC2);
    out[i] = c;
  };
  static const BYTE kSeed[4] = {0x4D, 0x61, 0x72, 0x6B};
  for (DWORD i = 0; i < 4; ++i) put(i, kSeed[i]);
  for (DWORD i = 0; i < length; ++i) put(i + 4, data[i]);
  return out;
}

int CType1Font::ParseBinary(const BYTE* data, DWORD length) {
  subrs_sections_.clear();
  charstrings_sections_.clear();
  DWORD plain_length = 0;
  BYTE* plain = DecryptEexec(data, length, &plain_length);
  if (plain == nullptr) return ReportError("CType1Font::ParseBinary");
  std::free(text_);
  text_ = reinterpret_cast<char*>(plain);
  text_length_ = plain_length;
  have_charstrings_ = false;
  records_.clear();
  names_.clear();

  DWORD pos = 0;
  while (pos < text_length_) {
    const DWORD cs = FindBytes(text_, pos, text_length_, "/CharStrings");
    const DWORD subrs = FindBytes(text_, pos, text_length_, "/Subrs");
    if (cs == text_length_ && subrs == text_length_) break;
    const DWORD next = subrs < cs ? ParseSubrs(subrs) : ParseCharStrings(cs);
    if (next == 0) break;  // the section's parser has said why
    pos = next;
  }
  return 1;
}

DWORD CType1Font::ParseSubrs(DWORD keyword) {
  const DWORD end = text_length_;
  DWORD p = SkipWhite(text_, keyword + 6, end);
  long count = 0;
  if (!ReadNumber(text_, &p, end, &count) || count < 0) {
    ReportError("CType1Font::ParseSubrs");
    return 0;
  }
  DWORD first = p;
  for (long i = 0; i < count; ++i) {
    const DWORD dup = FindBytes(text_, p, end, "dup ");
    if (dup == end) {
      ReportError("CType1Font::ParseSubrs");
      return 0;
    }
    if (i == 0) first = dup;
    p = SkipWhite(text_, dup + 4, end);
    long index = 0, length = 0;
    if (!ReadNumber(text_, &p, end, &index)) {
      ReportError("CType1Font::ParseSubrs");
      return 0;
    }
    p = SkipWhite(text_, p, end);
    if (!ReadNumber(text_, &p, end, &length) || length < 0) {
      ReportError("CType1Font::ParseSubrs");
      return 0;
    }
    p = SkipToken(text_, SkipWhite(text_, p, end), end);
    // One blank, then the binary data, which must lie inside the text.
    if (p >= end || static_cast<DWORD>(length) > end - p - 1) {
      ReportError("CType1Font::ParseSubrs");
      return 0;
    }
    p += 1 + static_cast<DWORD>(length);
    p = SkipWhite(text_, SkipToken(text_, SkipWhite(text_, p, end), end), end);
  }
  CTextTriple t;
  t.Set(text_ + keyword, text_ + first, text_ + p);
  subrs_sections_.push_back(t);
  return p > keyword ? p : keyword + 1;
}

DWORD CType1Font::ParseCharStrings(DWORD keyword) {
  const DWORD end = text_length_;
  DWORD p = SkipWhite(text_, keyword + 12, end);
  long count = 0;
  if (!ReadNumber(text_, &p, end, &count) || count < 0) return 0;
  std::vector<CharStringRecord> records;
  std::map<std::string, int> names;
  DWORD first = p;
  for (long i = 0; i < count; ++i) {
    p = SkipWhite(text_, p, end);
    if (end - p >= 3 && std::memcmp(text_ + p, "end", 3) == 0) break;
    const DWORD slash = FindBytes(text_, p, end, "/");
    if (slash == end) {
      ReportError("CType1Font::ParseCharStrings");
      return 0;
    }
    if (i == 0) first = slash;
    p = SkipToken(text_, slash + 1, end);
    const std::string name(text_ + slash + 1, text_ + p);
    p = SkipWhite(text_, p, end);
    long length = 0;
    if (!ReadNumber(text_, &p, end, &length) || length < 0) {
      ReportError("CType1Font::ParseCharStrings");
      return 0;
    }
    p = SkipToken(text_, SkipWhite(text_, p, end), end);
    if (p >= end || static_cast<DWORD>(length) > end - p - 1) {
      ReportError("CType1Font::ParseCharStrings");
      return 0;
    }
    ++p;
    AnalyzeCharString(name, reinterpret_cast<const BYTE*>(text_ + p), static_cast<DWORD>(length));
    p += static_cast<DWORD>(length);
    // The closing token: ND, |- or the spelled-out "noaccess def", which is two tokens.
    DWORD token = SkipWhite(text_, p, end);
    p = SkipToken(text_, token, end);
    if (p - token == 8 && std::memcmp(text_ + token, "noaccess", 8) == 0)
      p = SkipToken(text_, SkipWhite(text_, p, end), end);
    names.emplace(name, static_cast<int>(records.size()));
    records.push_back({slash, p - slash});
  }
  records_.swap(records);
  names_.swap(names);
  have_charstrings_ = true;
  charstrings_start_ = keyword;
  charstrings_end_ = records_.empty() ? p : SkipWhite(text_, p, end);
  CTextTriple t;
  t.Set(text_ + keyword, text_ + first, text_ + p);
  charstrings_sections_.push_back(t);
  return p > keyword ? p : keyword + 1;
}

void CType1Font::AddWidth(std::uint16_t code, std::uint16_t width) {
  const std::uint32_t entry = code | (static_cast<std::uint32_t>(width) << 16);
  for (std::uint32_t w : widths_)
    if (w == entry) return;
  widths_.push_back(entry);
}

void CType1Font::AnalyzeCharString(const std::string& name, const BYTE* charstring, DWORD length) {
  std::uint16_t code = 0;
  if (HasStandardEncoding()) {
    code = UnicodeFromGlyphName(name.c_str());
  } else {
    for (std::size_t i = 0; i < encoding_.size(); ++i)
      if (encoding_[i] == name) {
        code = static_cast<std::uint16_t>(i);
        break;
      }
  }
  if (code == 0) return;
  DWORD n = 0;
  BYTE* b = DecodeCharString(charstring, length, &n);
  if (b == nullptr) return;
  std::int32_t stack[kOperandStackSize];
  int depth = 0;
  // A number or operator cut off by the program's end ends the reading.
  for (ByteCursor program(b, n); program.left() > 0;) {
    const BYTE v = program.U8();
    if (v >= 32) {
      std::int32_t number;
      if (v <= 246) {
        number = v - 139;
      } else if (v <= 254) {
        const BYTE w = program.U8();
        number = v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108;
      } else {
        number = static_cast<std::int32_t>(program.U32BE());
      }
      if (!program.ok()) break;
      if (depth == kOperandStackSize) break;  // more operands than any operator takes
      stack[depth++] = number;
      continue;
    }
    int op = v;
    if (v == 12) {
      op = 1200 + program.U8();
      if (!program.ok()) break;
    }
    std::int32_t width = 0;
    if (op == 13 && depth >= 2) width = stack[1];       // hsbw: sbx wx
    if (op == 1207 && depth >= 3) width = stack[2];     // sbw: sbx sby wx wy
    if (width != 0) {
      AddWidth(code, static_cast<std::uint16_t>(width));
      if (!encoding_.empty()) {
        const std::uint16_t unicode = UnicodeFromGlyphName(name.c_str());
        if (unicode != 0 && unicode != code) AddWidth(unicode, static_cast<std::uint16_t>(width));
      }
    }
    if (op == 1206 && depth >= 5) {  // seac: asb adx ady bchar achar
      const std::uint32_t entry = code | (static_cast<std::uint32_t>(stack[3] & 0xFF) << 16) |
                                  (static_cast<std::uint32_t>(stack[4] & 0xFF) << 24);
      bool present = false;
      for (std::uint32_t a : accents_) present = present || a == entry;
      if (!present) accents_.push_back(entry);
    }
    // Subroutines are not followed: only the glyph's own program is read.
    if (op != 10 && op != 1212 && op != 1216) depth = 0;
  }
  std::free(b);
}

int CType1Font::IsLoaded() const { return have_charstrings_ ? 1 : 0; }

void CType1Font::GetData(const BYTE** data, DWORD* length) const {
  if (data) *data = data_;
  if (length) *length = data_length_;
}

std::uint16_t CType1Font::GetCharWidth(std::uint16_t code) const {
  for (std::uint32_t w : widths_)
    if ((w & 0xFFFF) == code) return static_cast<std::uint16_t>(w >> 16);
  return 0;
}

int CType1Font::HasStandardEncoding() const {
  auto it = dictionary_.find("/Encoding");
  return it != dictionary_.end() && it->second.id == kText && it->second.name.CompareNoCase("StandardEncoding") == 0;
}

int CType1Font::IsItalic() const {
  auto it = dictionary_.find("/ItalicAngle");
  if (it != dictionary_.end() && it->second.id == kReal && EntryReal(it->second) != 0) return 1;
  return font_name_.find("Italic") != std::string::npos ? 1 : 0;
}

void CType1Font::AddGlyphName(const char* name) {
  if (name == nullptr || *name == 0) return;
  for (const std::string& u : used_)
    if (u == name) return;
  used_.push_back(name);
}

const char* CType1Font::GlyphNameOf(std::uint16_t character) const {
  // The glyph list gives some characters two names (odblacute and ohungarumlaut); a font has
  // its glyph under one of them, so the first name the font has counts.
  for (const GlyphNameEntry* e = FindGlyphEntry(GlyphNameTable, character); e && e->code == character; ++e) {
    if (names_.count(e->name)) return e->name;
  }
  return GlyphNameFromUnicode(character);
}

void CType1Font::AddEncodingGlyph(BYTE code, const CCodePage& page) {
  if (!encoding_.empty()) {
    AddGlyphName(encoding_[code].c_str());
  } else {
    AddGlyphName(GlyphNameOf(page.GetUnicode(code)));
  }
}

void CType1Font::AddGlyphForCode(std::uint16_t character) {
  if (!encoding_.empty()) {
    AddGlyphName(encoding_[CodeForChar(character) & 0xFF].c_str());
  } else {
    AddGlyphName(GlyphNameOf(character));
  }
}

std::uint16_t CType1Font::CodeForChar(std::uint16_t character) const {
  if (character <= 0xFF) return character;
  for (const GlyphNameEntry* e = FindGlyphEntry(GlyphNameTable, character); e && e->code == character; ++e)
    for (std::size_t i = 0; i < encoding_.size(); ++i)
      if (encoding_[i] == e->name) return static_cast<std::uint16_t>(i);
  return character & 0xFF;
}

void CType1Font::SetEncodingName(unsigned code, const char* name) {
  if (pending_encoding_.empty()) pending_encoding_.assign(256, std::string());
  pending_encoding_[code & 0xFF] = name ? name : "";
}

void CType1Font::CommitEncoding() {
  encoding_ = pending_encoding_;
  pending_encoding_.clear();
}

std::string CType1Font::FormatDictValue(const char* key, int with_syntax) const {
  auto it = dictionary_.find(WithSlash(key));
  if (it == dictionary_.end()) return std::string();
  const CFontEntry& e = it->second;
  std::string out;
  if (with_syntax) {
    if (e.flags & kInParentheses) {
      out += '(';
    } else if (e.flags & kInBraces) {
      out += '{';
    } else if (e.flags & kInBrackets) {
      out += '[';
    } else if (e.flags & kName) {
      out += '/';
    }
  }
  char number[64];
  switch (e.id) {
    case kBoolean:
      out += EntryInteger(e) ? "true" : "false";
      break;
    case kReal:
      out += FormatDouble(EntryReal(e), number);
      break;
    case kInteger:
      std::snprintf(number, sizeof number, "%lld", static_cast<long long>(EntryInteger(e)));
      out += number;
      break;
    case kText:
      out += e.name.c_str();
      break;
    default:
      return std::string();
  }
  if (with_syntax) {
    if (e.flags & kInParentheses) {
      out += ')';
    } else if (e.flags & kInBraces) {
      out += '}';
    } else if (e.flags & kInBrackets) {
      out += ']';
    }
    out += ' ';
    if (e.flags & kReadOnly) out += "readonly ";
    out += "def\r";
  }
  return out;
}
