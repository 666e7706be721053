// Addresses are recognised by their scheme or their usual host prefix, or, for e-mail, by the
// at sign between a name and a dotted host. An address ends at a blank or a character that URLs
// do not hold; punctuation that closes a sentence is not part of it.
#include "handler/link_finder.h"

#include <cstring>

namespace {

struct Prefix {
  const char* text;
  const char* scheme;  // put before an address that starts without one
};

const Prefix kPrefixes[] = {
    {"http://", ""},   {"https://", ""}, {"ftp://", ""},          {"file://", ""},
    {"mailto:", ""},   {"news:", ""},    {"www.", "http://"}, {"ftp.", "ftp://"},
};

bool IsAlnum(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Characters an address may hold (RFC 3986's unreserved, reserved and the percent sign).
bool IsUrlChar(char c) {
  if (IsAlnum(c)) return true;
  return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

bool IsNameChar(char c) { return IsAlnum(c) || (c != 0 && std::strchr("._%+-", c) != nullptr); }

bool StartsWith(const char* text, int length, const char* prefix) {
  const int n = static_cast<int>(std::strlen(prefix));
  if (n > length) return false;
  for (int i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The end of an address that starts at `from`: URL characters, without closing punctuation.
int AddressEnd(const char* text, int from, int end) {
  int i = from;
  while (i < end && IsUrlChar(text[i])) ++i;
  while (i > from && std::strchr(".,;:!?)]'\"", text[i - 1]) != nullptr) --i;
  return i;
}

// The first address inside one word [begin, end).
bool FindInWord(const char* text, int begin, int end, int* offset, int* found_length, std::string* target) {
  for (int i = begin; i < end; ++i) {
    if (i > begin && IsAlnum(text[i - 1])) continue;  // an address starts a word
    for (const Prefix& p : kPrefixes) {
      const int n = static_cast<int>(std::strlen(p.text));
      if (!StartsWith(text + i, end - i, p.text)) continue;
      const int stop = AddressEnd(text, i, end);
      if (stop - i <= n) continue;  // a scheme alone is no address
      *offset = i;
      *found_length = stop - i;
      *target = std::string(p.scheme) + std::string(text + i, static_cast<std::size_t>(stop - i));
      return true;
    }
    // name@host.domain
    if (IsNameChar(text[i]) && text[i] != '.') {
      int at = i;
      while (at < end && IsNameChar(text[at])) ++at;
      if (at < end && text[at] == '@' && at > i) {
        const int stop = AddressEnd(text, at + 1, end);
        // The host holds a dot with something on both sides.
        bool dotted = false;
        for (int k = at + 2; k < stop - 1; ++k) dotted |= text[k] == '.';
        if (dotted) {
          *offset = i;
          *found_length = stop - i;
          *target = "mailto:" + std::string(text + i, static_cast<std::size_t>(stop - i));
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

int FindLinkInText(const char* text, int length, int* offset, int* found_length, std::string* target,
                   const double* advances, const double* widths, double word_gap) {
  if (!text || length <= 0) return 0;
  const bool cut = advances && widths && word_gap > 0;
  int begin = 0;
  for (int i = 0; i < length; ++i) {
    const bool last = i + 1 == length;
    if (!last && (!cut || advances[i] - widths[i] < word_gap)) continue;
    if (FindInWord(text, begin, i + 1, offset, found_length, target)) return 1;
    begin = i + 1;
  }
  return 0;
}
