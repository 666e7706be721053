#include "common/textsearch.h"

#include <cstring>
#include <cwchar>

#include "common/globals.h"
#include "common/strconv.h"

bool IsLeadByteFor(unsigned char byte, int dbcs) {
  if (dbcs < 0) return IsDbcsLead(byte);
  if (dbcs == 0) return false;
  // An explicit request uses the system's lead bytes even where double-byte handling is off.
  return CommonGlobals.DbcsEnabled ? IsDbcsLead(byte) : IsDBCSLeadByte(byte) != 0;
}

namespace {

// The character at p and its length in bytes (a lead byte before the terminator counts alone).
unsigned CharAt(const char* p, int dbcs, int* len) {
  const unsigned char c = static_cast<unsigned char>(*p);
  if (IsLeadByteFor(c, dbcs) && p[1]) {
    *len = 2;
    return (c << 8) | static_cast<unsigned char>(p[1]);
  }
  *len = 1;
  return c;
}

}  // namespace

char* StrChrDbcs(const char* text, unsigned ch, int dbcs) {
  if (!text || ch == 0) return nullptr;
  for (const char* p = text; *p;) {
    int len;
    if (CharAt(p, dbcs, &len) == ch) return const_cast<char*>(p);
    p += len;
  }
  return nullptr;
}

char* StrRChrDbcs(const char* text, unsigned ch, int dbcs) {
  if (!text || ch == 0) return nullptr;
  const char* found = nullptr;
  for (const char* p = text; *p;) {
    int len;
    if (CharAt(p, dbcs, &len) == ch) found = p;
    p += len;
  }
  return const_cast<char*>(found);
}

char* StrPBrkDbcs(const char* text, const char* set, int dbcs) {
  if (!text || !set) return nullptr;
  char* best = nullptr;
  for (const char* s = set; *s;) {
    int len;
    const unsigned ch = CharAt(s, dbcs, &len);
    char* p = StrChrDbcs(text, ch, dbcs);
    if (p && (!best || p < best)) best = p;
    s += len;
  }
  return best;
}

char* StrStrDbcs(const char* text, const char* sub, int dbcs) {
  if (!text || !sub) return nullptr;
  const bool on = dbcs < 0 ? CommonGlobals.DbcsEnabled != 0 : dbcs != 0;
  if (!on) return const_cast<char*>(std::strstr(text, sub));
  const char* p = text;
  for (;;) {
    const char* match = std::strstr(p, sub);
    if (!match) return nullptr;
    // Walk by characters until the walk reaches or passes the match.
    while (p < match) {
      int len;
      CharAt(p, dbcs, &len);
      p += len;
    }
    if (p == match) return const_cast<char*>(match);
    // The match began on a trail byte: search again behind that character.
  }
}

std::size_t StrCSpnDbcs(const char* text, const char* set, int) { return std::strcspn(text, set); }
std::size_t StrSpnDbcs(const char* text, const char* set, int) { return std::strspn(text, set); }
char* StrTokDbcs(char* text, const char* delimiters, int) { return std::strtok(text, delimiters); }
