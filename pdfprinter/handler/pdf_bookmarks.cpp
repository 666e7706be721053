// Bookmarks of a conversion: text drawn in a heading font becomes a heading line of its page,
// and at the page's end every line becomes an outline item (an automatic bookmark), optionally
// under one bookmark per job file that carries the job's title. The user's edits in the
// conversion window are applied by place: an automatic bookmark the user deleted or renamed is
// found again by its job file, page, level and y; a bookmark the user inserted is placed by two
// anchors, the bookmark to go under and the one to follow. Every bookmark made is reported to the
// window (when it has a handle) and handed to the writer.
//
// An inserted bookmark that follows a bookmark with children must come after all of those
// children, which are only known as later pages are played: it waits in the pending list until a
// bookmark is made that is not below its predecessor, or until the conversion ends.
#include <algorithm>
#include <cstring>

#include "common/strconv.h"
#include "handler/pdf_converter.h"
#include "handler/pdf_thread.h"
#include "jobfile/jobformat.h"

namespace {

// The UTF-16 title of a bookmark is cut here; the 8-bit one stays whole.
constexpr std::size_t kMaxWideTitle = 255;

LONG g_last_bookmark_id = -1;

// Blanks removed from both ends of an 8-bit text; whether there were any. The last character is
// found with double-byte characters taken whole, so a trail byte is never taken for a blank.
void TrimAnsi(std::string* text, int* leading, int* trailing) {
  const std::size_t start = text->find_first_not_of(' ');
  if (start == std::string::npos) {
    if (!text->empty()) *leading = 1;
    text->clear();
    return;
  }
  if (start > 0) *leading = 1;
  std::size_t end = start;  // behind the last character that is not a blank
  for (std::size_t i = start; i < text->size();) {
    const bool pair = IsDbcsLead(static_cast<unsigned char>((*text)[i])) && i + 1 < text->size();
    const std::size_t width = pair ? 2 : 1;
    if (pair || (*text)[i] != ' ') end = i + width;
    i += width;
  }
  if (end < text->size()) *trailing = 1;
  *text = text->substr(start, end - start);
}

void TrimWide(std::wstring* text, int* leading, int* trailing) {
  const std::size_t start = text->find_first_not_of(L' ');
  if (start == std::wstring::npos) {
    if (!text->empty()) *leading = 1;
    text->clear();
    return;
  }
  const std::size_t end = text->find_last_not_of(L' ') + 1;
  if (start > 0) *leading = 1;
  if (end < text->size()) *trailing = 1;
  *text = text->substr(start, end - start);
}

std::wstring Widen(const std::string& text) {
  std::vector<wchar_t> wide(text.size() + 1, L'\0');
  AnsiToWide(wide.data(), static_cast<int>(wide.size()), text.c_str(), CP_ACP);
  return wide.data();
}

short ToShort(int value) {
  return static_cast<short>(std::clamp(value, -32768, 32767));
}

// The anchor names the bookmark by its job path (without regard to case), page and y, and with
// `with_id` by its id too.
bool AnchorNames(const CBookmarkAnchor& anchor, const CBookmarkItem& bookmark, bool with_id) {
  return !anchor.JobPath.empty() && (!with_id || anchor.Id == bookmark.Id) &&
         lstrcmpiA(anchor.JobPath.c_str(), bookmark.JobPath.c_str()) == 0 && anchor.Page == bookmark.Page &&
         anchor.Y == bookmark.Y;
}

// An inserted bookmark still to be made.
bool Waiting(const CBookmarkDefinition& d) {
  return (d.Flags & kBookmarkInserted) && !(d.Flags & kBookmarkDeleted) && !d.JobPath.empty() && !d.Used;
}

}  // namespace

int CBookmarkItem::EnsureId() {
  if (Id < 0) Id = static_cast<int>(InterlockedIncrement(&g_last_bookmark_id));
  return Id;
}

CBookmarkWindow::~CBookmarkWindow() = default;
void CBookmarkWindow::OfferBookmark(const CBookmarkItem*) {}

void CPdfDocSettings::Assign(const CPdfDocSettings* from) {
  if (from == this) return;
  if (from) {
    *this = *from;
  } else {
    Window = nullptr;
    BookmarkEachJob = 0;
    HeadingFormatCount = 0;
    BookmarkDefinitions = nullptr;
  }
  const DWORD kept = std::min<DWORD>(HeadingFormatCount, 9);
  for (DWORD k = kept; k < 9; ++k) HeadingFormats[k] = LOGFONTA();
}

// ---- documents with pages ----

namespace {

// 1 when the page table lists a page that is not deleted, 0 when it lists none, -1 when the bytes
// are not a page table.
int TableHasPage(const std::vector<BYTE>& table) {
  QfTocData parsed;
  const char* description = nullptr;
  if (table.size() > 0xFFFFFFFFu ||
      !ParseTocBody(table.data(), static_cast<DWORD>(table.size()), kQfFileVersion, &parsed, &description))
    return -1;
  const QfToc* toc = parsed.Get();
  const QfPageEntry* entries = QfTocEntries(toc);
  for (DWORD i = 0; i < toc->page_count; ++i) {
    if (!(entries[i].flags & kQfPageDeleted)) return 1;
  }
  return 0;
}

int OpenFileHasPage(const CQfFile& file) {
  const DWORD pages = file.GetNumPages(1);
  for (DWORD i = 0; i < pages; ++i) {
    if (!file.IsDeletedPage(i)) return 1;
  }
  return 0;
}

// 1 when the job file (any member of a packed container) has a page that is not deleted, 0 when
// none has, -1 when it cannot be opened.
int JobFileHasPage(const std::string& path) {
  CQfFile file;
  DWORD members = 0;
  if (!file.Open(path.c_str(), 0, 0, &members)) return -1;
  if (members == 0) return OpenFileHasPage(file);
  CQfPackedFile packed;
  if (!packed.Attach(&file)) return -1;
  for (DWORD k = 0; k < members; ++k) {
    if (!packed.OpenMember(k, 0, 1)) return -1;
    const int has = OpenFileHasPage(file);
    file.Close();
    if (has) return 1;
  }
  return 0;
}

}  // namespace

int CPdfConverter::CountDocumentsWithPages(const std::vector<ConversionJob>& jobs) {
  int counted = 0;
  for (const ConversionJob& job : jobs) {
    const int has = job.toc.empty() ? JobFileHasPage(job.path) : TableHasPage(job.toc);
    if (has < 0) return -1;
    if (has && ++counted >= 2) return 1;
  }
  return 0;
}

// ---- heading lines ----

void CPdfConverter::ResetBookmarks() {
  definitions_.clear();
  if (settings_.BookmarkDefinitions) {
    for (const CBookmarkItem& item : *settings_.BookmarkDefinitions) {
      CBookmarkDefinition d;
      static_cast<CBookmarkItem&>(d) = item;
      definitions_.push_back(d);
    }
  }
  bookmarks_.clear();
  page_lines_.clear();
  pending_.clear();
  last_level_ = -1;
  job_title_pending_ = 0;
  // The user's bookmarks made before the first page are counted as the later ones.
  writer_.Viewer().OutlineItemsOpen = static_cast<int>(settings_.OutlineItemsOpen);
}

int CPdfConverter::StopRequested() const {
  return thread_ && WaitForSingleObject(thread_->GetStopEvent(), 0) == WAIT_OBJECT_0;
}

CBookmarkDefinition* CPdfConverter::FindPlacedDefinition(int level, int y) {
  for (CBookmarkDefinition& d : definitions_) {
    if (!(d.Flags & kBookmarkPlaced) || d.JobPath.empty() || d.Level != level || d.Page != GetPageIndex() ||
        lstrcmpiA(d.JobPath.c_str(), job_path_.c_str()) != 0)
      continue;
    if (d.Y == y || (d.YEnd > 0 && d.Y <= y && y < d.YEnd)) return &d;
  }
  return nullptr;
}

int CPdfConverter::ProcessTextLine(const char* ansi, const wchar_t* wide, int level, int x, int y, int width,
                                   int /*space_width*/, int new_line) {
  CTextLineItem line;
  std::string text = ansi ? ansi : "";
  std::wstring wide_text = wide ? wide : L"";
  if (CBookmarkDefinition* placed = FindPlacedDefinition(level, y)) {
    if ((placed->Flags & (kBookmarkDeleted | kBookmarkInserted)) || placed->Used) return 1;
    text = placed->Title;
    wide_text.clear();
    placed->Used = 1;
    line.Flags = placed->Flags;
    line.Id = placed->Id;
  }
  int leading = 0, trailing = 0;
  TrimAnsi(&text, &leading, &trailing);
  TrimWide(&wide_text, &leading, &trailing);
  line.Title = !text.empty() ? text : WideToAnsiString(wide_text, CP_ACP);
  if (line.Title.empty()) return 1;
  line.WideTitle = !wide_text.empty() ? wide_text : Widen(text);

  const QfFontEntry* font = GetCurrentFont();
  const int line_height = font ? font->line_height : 0;
  const QfPageEntry& page = GetCurrentPage();
  line.Level = level;
  line.JobPath = job_path_;
  line.Page = GetPageIndex();
  line.OutputPage = writer_.GetPageCount();
  line.Y = ToShort(y);
  if (font) line.YEnd = ToShort(y + line_height);
  if (y != 0) {
    line.DestY = y + page.page_rect.top - (font ? font->metrics.tmAscent : 0);
    line.PaperHeight = page.paper_length;
  }
  if (width > 0) line.RightEdge = x + width;
  line.TrailingBlank = static_cast<DWORD>(trailing);

  if (!new_line && !page_lines_.empty()) {
    // A heading that wraps over lines, or is drawn in several runs, is one bookmark.
    CTextLineItem& last = page_lines_.back();
    const bool continues = last.Level == level && last.OutputPage == line.OutputPage && y >= last.Y &&
                           ((last.YEnd == -1 && y == last.Y) || (last.YEnd != -1 && y < last.YEnd + 2 * line_height));
    if (continues) {
      // Words are kept apart: across a gap on the line, and where the heading goes on below (a
      // wrapped line ends with its word whether the application printed the blank or not).
      if (last.TrailingBlank || leading || last.RightEdge <= 0 || x > last.RightEdge || y > last.Y) {
        last.Title += ' ';
        last.WideTitle += L' ';
      }
      last.Title += line.Title;
      last.WideTitle += line.WideTitle;
      if (last.WideTitle.size() > kMaxWideTitle) last.WideTitle.resize(kMaxWideTitle);
      last.YEnd = line.YEnd;
      last.RightEdge = line.RightEdge;
      last.TrailingBlank = line.TrailingBlank;
      return 1;
    }
  }
  if (line.WideTitle.size() > kMaxWideTitle) line.WideTitle.resize(kMaxWideTitle);
  page_lines_.push_back(std::move(line));
  return 1;
}

int CPdfConverter::FlushPageTextLines() {
  std::vector<CTextLineItem> lines;
  lines.swap(page_lines_);
  std::stable_sort(lines.begin(), lines.end(), [](const CTextLineItem& a, const CTextLineItem& b) {
    if (a.OutputPage != b.OutputPage) return a.OutputPage < b.OutputPage;
    if (a.Y != b.Y) return a.Y < b.Y;
    return (a.Flags & kBookmarkOrder) < (b.Flags & kBookmarkOrder);
  });
  for (const CTextLineItem& line : lines) {
    // A heading two ranks below the last bookmark has no parent to go under.
    if (line.Level > last_level_ + 1) continue;
    if (!AddHeadingBookmark(line)) return 0;
  }
  return 1;
}

// ---- bookmarks made ----

int CPdfConverter::FindParentBookmark(int level) const {
  int i = static_cast<int>(bookmarks_.size()) - 1;
  while (i >= 0) {
    const CTextLineItem& b = bookmarks_[static_cast<std::size_t>(i)];
    if (b.Level > level) {
      i = b.Parent;
    } else if (b.Level == level) {
      return b.Parent;
    } else {
      return i;
    }
  }
  return -1;
}

int CPdfConverter::TellWindow(const CTextLineItem& line) const {
  HWND window = settings_.Window ? settings_.Window->GetBookmarkHandle() : nullptr;
  if (!window) return -1;
  // The window knows its bookmarks by its own ids: the parent is named by the window's id for it.
  CBookmarkItem told = line;
  told.Parent = line.Parent >= 0 ? bookmarks_[static_cast<std::size_t>(line.Parent)].WindowId : -1;
  const UINT message = RegisterWindowMessageA("Vo2Ruz_WM_ADDBOOKMARK");
  settings_.Window->OfferBookmark(&told);
  const int id = static_cast<int>(SendMessageA(window, message, 0, reinterpret_cast<LPARAM>(&told)));
  settings_.Window->OfferBookmark(nullptr);
  return id;
}

int CPdfConverter::AddHeadingBookmark(const CTextLineItem& heading) {
  if (StopRequested()) return 0;
  CTextLineItem line = heading;
  line.Parent = FindParentBookmark(line.Level);
  if (EmitPendingSiblings(line.Parent) < 0) return 0;
  line.WindowId = TellWindow(line);
  const int parent_item = line.Parent >= 0 ? bookmarks_[static_cast<std::size_t>(line.Parent)].OutlineIndex : -1;
  line.OutlineIndex = writer_.AddOutlineItem(line.Title.c_str(), line.WideTitle.c_str(), line.OutputPage, parent_item,
                                             line.DestY, line.PaperHeight);
  if (line.OutlineIndex < 0) return 0;
  last_level_ = line.Level;
  bookmarks_.push_back(std::move(line));
  const int made = static_cast<int>(bookmarks_.size()) - 1;
  QueueSiblingDefinition(made);
  return EmitChildDefinitions(made) >= 0;
}

int CPdfConverter::AddUserBookmark(int definition, int parent) {
  if (StopRequested()) return -1;
  CBookmarkDefinition& d = definitions_[static_cast<std::size_t>(definition)];
  CTextLineItem line;
  static_cast<CBookmarkItem&>(line) = d;
  line.Level = parent >= 0 ? bookmarks_[static_cast<std::size_t>(parent)].Level + 1 : 0;
  line.Parent = parent;
  line.WindowId = TellWindow(line);
  const int parent_item = parent >= 0 ? bookmarks_[static_cast<std::size_t>(parent)].OutlineIndex : -1;
  line.OutlineIndex =
      writer_.AddOutlineItem(d.Title.c_str(), nullptr, d.OutputPage, parent_item, d.DestY, d.PaperHeight);
  if (line.OutlineIndex < 0) return -1;
  last_level_ = line.Level;
  bookmarks_.push_back(std::move(line));
  // Used before its own children are looked for: a definition that names itself is made once.
  d.Used = 1;
  const int made = static_cast<int>(bookmarks_.size()) - 1;
  QueueSiblingDefinition(made);
  if (EmitChildDefinitions(made) < 0) return -1;
  return made;
}

int CPdfConverter::AnchorNamesParent(const CBookmarkAnchor& anchor, int parent) const {
  if (parent < 0) return anchor.JobPath.empty();
  return AnchorNames(anchor, bookmarks_[static_cast<std::size_t>(parent)], true);
}

int CPdfConverter::IsAncestorOrSelf(int ancestor, int bookmark) const {
  for (int i = bookmark; i >= 0; i = bookmarks_[static_cast<std::size_t>(i)].Parent) {
    if (i == ancestor) return 1;
  }
  return 0;
}

int CPdfConverter::EmitChildDefinitions(int parent) {
  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    const CBookmarkDefinition& d = definitions_[i];
    if (!Waiting(d) || !d.PreviousAnchor.JobPath.empty() || !AnchorNamesParent(d.ParentAnchor, parent)) continue;
    return AddUserBookmark(static_cast<int>(i), parent) < 0 ? -1 : 1;
  }
  return 0;
}

int CPdfConverter::QueueSiblingDefinition(int made) {
  const CTextLineItem& m = bookmarks_[static_cast<std::size_t>(made)];
  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    const CBookmarkDefinition& d = definitions_[i];
    if (!Waiting(d) || !AnchorNames(d.PreviousAnchor, m, false) || !AnchorNamesParent(d.ParentAnchor, m.Parent))
      continue;
    pending_.emplace_back(made, static_cast<int>(i));
    return 1;
  }
  return 0;
}

int CPdfConverter::EmitPendingSiblings(int parent) {
  int count = 0;
  while (!pending_.empty()) {
    const auto [made, definition] = pending_.back();
    // The new bookmark goes below the predecessor: its children are not finished.
    if (IsAncestorOrSelf(made, parent)) break;
    pending_.pop_back();
    // Two bookmarks at the same place may have queued the same definition.
    if (definitions_[static_cast<std::size_t>(definition)].Used) continue;
    if (AddUserBookmark(definition, bookmarks_[static_cast<std::size_t>(made)].Parent) < 0) return -1;
    ++count;
  }
  return count;
}
