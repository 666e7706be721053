/*
 * Caches font programs in a singly linked list whose nodes each hold either a TrueType or a Type 1
 * object. Adding puts the new node at the head, so a search meets the latest addition first. The
 * finders take identifying data from the device context, compare it with the listed fonts and lend
 * out a pointer that stays valid until the list is destroyed.
 */
#include "jobfile/fontlist.h"

#include <cstring>
#include <new>

#include "codec/report.h"
#include "common/type1_private.h"
#include "jobfile/ttf.h"
#include "jobfile/type1font.h"

CFontDataList::~CFontDataList() {
  while (head_) {
    Node* next = head_->next;
    delete head_->ttf;
    delete head_->type1;
    delete head_;
    head_ = next;
  }
}

CTtf* CFontDataList::FindTtf(HDC dc) {
  CTtfNameOnly probe(dc);
  if (!probe.Parse()) return nullptr;
  const CTtfTable* wanted = probe.FindTable("name");
  if (!wanted || !wanted->data) return nullptr;
  for (Node* n = head_; n; n = n->next) {
    if (!n->ttf) continue;
    const CTtfTable* have = n->ttf->FindTable("name");
    // Lengths are compared first, so memcmp cannot read past the end of the shorter table.
    if (have && have->data && have->length == wanted->length &&
        std::memcmp(have->data, wanted->data, wanted->length) == 0)
      return n->ttf;
  }
  return nullptr;
}

CType1Font* CFontDataList::FindType1(HDC dc) {
  const DWORD size = GetType1FontData(dc, nullptr, 0);
  if (size == GDI_ERROR || size == 0) return nullptr;
  CType1Font* probe = nullptr;  // the device context's data, fetched only when a size matches
  CType1Font* found = nullptr;
  for (Node* n = head_; n && !found; n = n->next) {
    if (!n->type1) continue;
    const BYTE* data = nullptr;
    DWORD length = 0;
    n->type1->GetData(&data, &length);
    if (!data || length != size) continue;
    if (!probe) {
      probe = new (std::nothrow) CType1Font();
      if (!probe) {
        ReportInternalError("CFontDataList::FindType1 could not create a CType1Font");
        return nullptr;
      }
      // Leaving the loop instead of returning lets the delete below release the probe; found is
      // still null here, so the caller gets no match.
      if (!probe->LoadFromDC(dc)) break;
    }
    const BYTE* other = nullptr;
    DWORD other_length = 0;
    probe->GetData(&other, &other_length);
    if (other && other_length == length && std::memcmp(other, data, length) == 0) found = n->type1;
  }
  delete probe;
  return found;
}

int CFontDataList::AddTtf(CTtf* font) {
  Node* n = new (std::nothrow) Node{head_, font, nullptr};
  if (!n) {
    ReportInternalError("CFontDataList::AddTtf could not allocate a list node");
    return 0;
  }
  head_ = n;
  ++count_;
  // A null font still takes a node and counts in count_, but adds no size.
  if (font) ttf_size_ += font->EstimateSize();
  return 1;
}

int CFontDataList::AddType1(CType1Font* font) {
  Node* n = new (std::nothrow) Node{head_, nullptr, font};
  if (!n) {
    ReportInternalError("CFontDataList::AddType1 could not allocate a list node");
    return 0;
  }
  head_ = n;
  ++count_;
  return 1;
}
