// The document outline of CPdfFile: items are linked to their parent and siblings as they are made
// and written at Close as the outline root, one dictionary per item and one GoTo action per item.
//
// Items are counted when they are made: with OutlineItemsOpen on, an item counts for every
// ancestor and for the root (readers show the tree opened); with it off only for its direct
// parent, whose count is then written negative (closed), and the root gets no count at all.
// The converter makes the bookmarks of a page while that page is still being built, and the
// user's bookmarks may name any page: an item whose page has not been started yet gets its
// destination when the outline is written.
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "codec/report.h"
#include "common/strconv.h"
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"

namespace {

using pdf_format::Int;

// The top of the destination in points: the heading's place on the page scaled to the page
// box. Position 0 is the top of the page; the destination then lies a little above the paper's
// edge, so that a viewer shows the page from its very first line.
double OutlineTop(const PageBox& box, int position, int extent) {
  const double height = std::fabs(box.y0 - box.y1);
  if (position == 0 || extent == 0) return height + 8;
  return (static_cast<double>(extent) - position) * height / extent;
}

}  // namespace

int CPdfFile::AddOutlineItem(const char* title, const wchar_t* wide_title, int page, int parent, int y_position,
                             int page_extent) {
  const int index = static_cast<int>(outlines_.size());
  if (parent < -1 || parent >= index) {
    ReportInternalError("CPdfFile::AddOutlineItem: a parent item that was not made");
    return -1;
  }
  PdfOutlineItem item;
  item.y_position = y_position;
  item.page_extent = page_extent;
  // A page below 0 names no page at all: it is treated as one that is never started.
  if (page < 0) page = INT_MAX;
  if (static_cast<std::size_t>(page) < pages_.size()) {
    item.page = page;
    item.dest_y = OutlineTop(page_boxes_[static_cast<std::size_t>(page)], y_position, page_extent);
  } else {
    item.page = ~page;
  }
  if (wide_title && *wide_title) {
    item.title.assign(wide_title, wide_title + std::wcslen(wide_title) + 1);
  } else if (title && *title) {
    std::vector<wchar_t> wide(std::strlen(title) + 1, L'\0');
    AnsiToWide(wide.data(), static_cast<int>(wide.size()), title, CP_ACP);
    item.title.assign(wide.data(), wide.data() + std::wcslen(wide.data()) + 1);
  }
  item.parent = parent;
  int& first = parent < 0 ? outline_first_ : outlines_[static_cast<std::size_t>(parent)].first;
  int& last = parent < 0 ? outline_last_ : outlines_[static_cast<std::size_t>(parent)].last;
  if (first < 0) first = index;
  if (last >= 0) {
    outlines_[static_cast<std::size_t>(last)].next = index;
    item.prev = last;
  }
  last = index;
  const int open = viewer_.OutlineItemsOpen;
  for (int up = parent; up >= 0; up = outlines_[static_cast<std::size_t>(up)].parent) {
    ++outlines_[static_cast<std::size_t>(up)].count;
    if (!open) break;
  }
  if (open) ++outline_total_;
  outlines_.push_back(std::move(item));
  return index;
}

int CPdfFile::WriteUnicodeString(const wchar_t* text, const PdfKey& object_key) {
  return Put(FormatUnicodeString(text, object_key));
}

int CPdfFile::WriteOutlines(int root) {
  const int n = static_cast<int>(outlines_.size());
  const int open = viewer_.OutlineItemsOpen;
  // Both blocks of numbers at once: the items, then their actions. A document without pages has
  // nothing to go to, and its items get no action.
  const int items = next_object_;
  next_object_ += n;
  const int actions = page_count_ > 0 ? next_object_ : -1;
  if (actions > 0) next_object_ += n;

  std::string text = "<<\n/Type /Outlines\n/First " + Int(items + outline_first_) + " 0 R\n/Last " +
                     Int(items + outline_last_) + " 0 R\n";
  if (outline_total_ >= 1) text += "/Count " + Int(outline_total_) + "\n";
  if (BeginObject(root) < 0 || !Put(text + ">>\n") || !EndObject()) return 0;

  for (int i = 0; i < n; ++i) {
    PdfOutlineItem& item = outlines_[static_cast<std::size_t>(i)];
    if (item.page < 0) {
      // Started after the item was made, or never: then the last page.
      item.page = ~item.page;
      if (item.page >= page_count_) item.page = page_count_ - 1;
      if (item.page >= 0)
        item.dest_y = OutlineTop(page_boxes_[static_cast<std::size_t>(item.page)], item.y_position, item.page_extent);
    }
    const int number = items + i;
    if (BeginObject(number) < 0 || !Put("<<\n")) return 0;
    if (!item.title.empty() &&
        (!Put("/Title ") || !WriteUnicodeString(item.title.data(), ComputeObjectKey(number)) || !Put("\n")))
      return 0;
    text = "/Parent " + Int(item.parent < 0 ? root : items + item.parent) + " 0 R\n";
    const struct {
      const char* key;
      int index;
    } links[] = {{"/Prev ", item.prev}, {"/Next ", item.next}, {"/First ", item.first}, {"/Last ", item.last}};
    for (const auto& link : links) {
      if (link.index >= 0) text += link.key + Int(items + link.index) + " 0 R\n";
    }
    if (item.count > 0) text += "/Count " + Int(open ? item.count : -item.count) + "\n";
    if (actions > 0) text += "/A " + Int(actions + i) + " 0 R\n";
    if (!Put(text + ">>\n") || !EndObject()) return 0;
  }
  for (int i = 0; actions > 0 && i < n; ++i) {
    const PdfOutlineItem& item = outlines_[static_cast<std::size_t>(i)];
    const std::string action = "<<\n/S /GoTo\n/D [" + Int(pages_[static_cast<std::size_t>(item.page)]) +
                               " 0 R /XYZ 0 " + FormatPdfDouble(item.dest_y) + " 0]\n>>\n";
    if (BeginObject(actions + i) < 0 || !Put(action) || !EndObject()) return 0;
  }
  return 1;
}
