/*
 * Copies small font records field by field, leaving text pointers shared with the source instead
 * of duplicating the text, and takes a null source as a request to reset the target.
 */
#include "common/fontentry.h"

#include <cstring>

void CTextTriple::Set(const char* x, const char* y, const char* z) {
  a = x;
  b = y;
  c = z;
}

void CTextTriple::Copy(const CTextTriple* other) {
  if (other == nullptr) {
    a = b = c = nullptr;
    return;
  }
  a = other->a;
  b = other->b;
  c = other->c;
}

#ifndef UNICODE
void CFontEntry::Copy(const CFontEntry* other) {
  if (other == nullptr) {
    id = -1;
    std::memset(data, 0, sizeof data);
    name.Empty();
    flags = 0;
    return;
  }
  id = other->id;
  std::memcpy(data, other->data, sizeof data);
  name = other->name;
  flags = other->flags;
}
#endif
