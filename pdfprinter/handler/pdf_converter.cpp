/*
 * Plays the records of each job file through the CQfFile base class, whose overrides here
 * translate state changes, clips, paths, shapes and pattern blits into calls on writer_. Convert
 * frames the whole run: it opens the document, sets the viewer options, calls ConvertFile for each
 * job and closes or aborts the writer. ConvertFile plays a file's head before its pages, and each
 * page runs from PageStart through its records to EndPage. Drawing overrides depend on the state
 * the base class has merged and on clip_state_, so they apply a waiting clip before they build a
 * path. Progress goes to a shared status block under the thread's lock, and status_on_ decides
 * whether it is written.
 */
#include "handler/pdf_converter.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/file.h"
#include "common/strings.h"
#include "handler/pdf_thread.h"
#include "jobfile/records.h"

namespace {

// The writer's line caps and joins (PDF numbering) for the job file's (0 round, 1 square or bevel,
// 2 flat or miter); -1 for a value the job file does not define.
int PdfCapOrJoin(BYTE value) {
  switch (value) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 0;
    default: return -1;
  }
}

// Multiply leaves the page unchanged under white and gives black under black, which is how an AND
// with the destination behaves for those two colours. The normal mode below has to be selected
// again afterwards, because a selected blend stays in force for later drawing.
const char kBlendMultiply[] = "/BM /Multiply /CA 1 /ca 1";
const char kBlendNormal[] = "/BM /Normal";
constexpr BYTE kRop2MaskPen = 9;  // R2_MASKPEN: the pen ANDed with the destination
constexpr BYTE kRop2Nop = 11;     // R2_NOP: draws nothing
// All eight bits set means all gaps, so a pen with this pattern draws nothing. ChoosePaint drops
// the stroke for it and SetDashFromPattern leaves the writer's dash alone.
constexpr BYTE kNullPenPattern = 0xFF;


// A parsed figure in the job file's QfPath figure form, for the rectangle test.
std::vector<BYTE> FigureBytes(const QfFigure& figure) {
  // The head is the flag byte and a 16-bit point count, low byte first: 300 points (0x012C) give
  // 0x2C, 0x01. The raw points follow directly.
  std::vector<BYTE> bytes = {figure.flags, static_cast<BYTE>(figure.points.size()),
                             static_cast<BYTE>(figure.points.size() >> 8)};
  const BYTE* p = reinterpret_cast<const BYTE*>(figure.points.data());
  bytes.insert(bytes.end(), p, p + figure.points.size() * sizeof(Point16));
  return bytes;
}

// Counts the names made in this process. It is only changed through InterlockedIncrement, so two
// threads that start conversions at once still get different names.
LONG g_status_names = 0;

}  // namespace

std::string MakeConversionStatusName() {
  char name[80];
  // Process 0x1A2C gets a first name that ends in 00001A2C_00000001 and a second that ends in
  // 00001A2C_00000002.
  std::snprintf(name, sizeof name, "SharedMem_Vo2Ruz_Status_v2_%08lX_%08lX", GetCurrentProcessId(),
                static_cast<unsigned long>(InterlockedIncrement(&g_status_names)));
  return name;
}

// The player measures on the screen and keeps each font's program for placing glyphs; PDF has no
// XOR, so every kind of XOR transparency sequence is rewritten.
CPdfConverter::CPdfConverter(const std::string& printer) : CQfFile(1, 1), printer_(printer) {
  SetMergeTextRuns(1);
  SetXorReduction(15);
}

CPdfConverter::~CPdfConverter() { ReleaseFonts(); }

void CPdfConverter::ReleaseFonts() { ReleaseFont(); }

// ---- the conversion ----

int CPdfConverter::Convert(const std::vector<ConversionJob>& jobs, const char* output, CPdfThread* thread,
                           const CPdfDocSettings& settings, const LinkStyle* link_style) {
  thread_ = thread;
  settings_ = settings;
  writer_.SetAutoLinks(link_style != nullptr, link_style);
  total_ = quarter_ = finished_ = 0;
  status_on_ = 0;
  int result = 0;
  int opened = 0;
  // The loop body runs once; a break is the common failure exit, which leaves result at 0 and
  // still passes through the cleanup below.
  do {
    ResetBookmarks();
    if (!writer_.Open(output, settings_)) break;
    opened = 1;
    // The user's first top-level bookmark, when it goes before everything else.
    if (EmitChildDefinitions(-1) < 0) break;
    DWORD sum = 0;
    int missing = 0;
    // All sizes are read before any file is played, so a missing job ends the conversion early and
    // the progress total is known from the start.
    for (const ConversionJob& job : jobs) {
      DWORD size = 0;
      if (!GetFileSizeChecked(job.path.c_str(), &size)) {
        missing = 1;
        break;
      }
      sum += size;
    }
    if (missing) break;
    total_ = sum;
    // Closing the document counts as a further quarter of the input. Jobs of 4000 bytes in all
    // give quarter_ = 1000 and a BytesTotal of 5000.
    quarter_ = sum / 4;
    if (thread_ && thread_->IsStatusMapped() && status_.Map(0, thread_->GetStatusName(), kConversionStatusSize)) {
      WriteStatus(1, ConversionRunning);
    }
    // One bookmark per job file only when more than one job file gives pages.
    if (settings_.BookmarkEachJob) {
      const int documents = CountDocumentsWithPages(jobs);
      if (documents < 0) break;
      // Only the converter's own copy of the settings changes; ConvertFile reads it for each file
      // to decide whether a job title is due.
      if (documents == 0) settings_.BookmarkEachJob = 0;
    }
    // The viewer options, in the order the writer takes them.
    PdfViewerOptions& viewer = writer_.Viewer();
    viewer.FullScreen = static_cast<int>(settings_.FullScreen);
    if (!writer_.SetPageMode(static_cast<int>(settings_.PageMode))) break;
    writer_.SetPageLayout(static_cast<int>(settings_.PageLayout), static_cast<int>(settings_.Continuous),
                          static_cast<int>(settings_.OddPagesLeft));
    if (!writer_.SetDisplayDocTitle(static_cast<int>(settings_.DisplayDocTitle))) break;
    viewer.HideMenubar = static_cast<int>(settings_.HideMenubar);
    viewer.HideToolbar = static_cast<int>(settings_.HideToolbar);
    viewer.HideWindowUI = static_cast<int>(settings_.HideWindowUI);
    viewer.CenterWindow = static_cast<int>(settings_.CenterWindow);
    viewer.FitWindow = static_cast<int>(settings_.FitWindow);
    viewer.OpenPage = static_cast<int>(settings_.OpenPage);
    viewer.ZoomMode = static_cast<int>(settings_.ZoomMode);
    viewer.ZoomValue = settings_.ZoomValue;
    viewer.OutlineItemsOpen = static_cast<int>(settings_.OutlineItemsOpen);
    // Progress is switched on only here, after the preparations, and only if the block was mapped.
    // ConvertFile saves and restores this value around its own silent phases.
    status_on_ = status_.GetView() != nullptr;
    int failed = 0;
    for (const ConversionJob& job : jobs) {
      const DWORD played = ConvertFile(job);
      if (!played) {
        failed = 1;
        break;
      }
      finished_ += played;
    }
    if (failed) break;
    // Inserted bookmarks may still wait for the children of an earlier one to finish. After the
    // last page no more children can come, so all of them are made now, before Close writes the
    // document.
    if (EmitPendingSiblings(-1) < 0) break;
    result = writer_.Close(&CPdfConverter::OnProgress, this);
  } while (false);
  // The final state needs both the mapped view and thread_, so it is written before the block is
  // closed and the thread pointer cleared.
  if (status_on_) WriteStatus(0, result ? ConversionDone : ConversionFailed);
  status_on_ = 0;
  total_ = quarter_ = finished_ = 0;
  // Abort is called only if Open succeeded; after a failed Open there is no document to give up.
  if (!result && opened) writer_.Abort();
  status_.Close();
  thread_ = nullptr;
  return result;
}

// A page table that the window gave is taken only when its bytes hold the table they claim.
int CPdfConverter::SetReplacementToc(const std::vector<BYTE>& table) {
  QfTocData parsed;
  const char* description = nullptr;
  // The size is checked against 32 bits first, since the cast to DWORD would otherwise cut a
  // longer table to a wrong length.
  if (table.size() > 0xFFFFFFFFu ||
      !ParseTocBody(table.data(), static_cast<DWORD>(table.size()), kQfFileVersion, &parsed, &description)) {
    ReportError(QfErrorFault, "CPdfConverter::ConvertFile was given a damaged page table", description ? description : "");
    return 0;
  }
  return SetToc(parsed.Get());
}

DWORD CPdfConverter::ConvertFile(const ConversionJob& job) {
  const int status_was = status_on_;
  // With status_on_ at 0, WriteBytesDone returns at once, so records handled while the file is
  // opened or its head is played do not move the progress. Every way out of this function restores
  // the caller's value.
  status_on_ = 0;
  DWORD members = 0;
  job_path_ = job.path;
  if (!Open(job.path.c_str(), 0, 0, &members)) {
    status_on_ = status_was;
    return 0;
  }
  // A driver older than 768 lowers and compresses its pictures itself while it prints; the
  // converter does it only for the files of newer drivers, as the printer's settings ask.
  downsampling_ = 0;
  if (!IsOldDriver()) ReadImageOptions();
  std::unique_ptr<CQfPackedFile> packed;
  int ok = 1;
  if (members > 0) {
    packed = std::make_unique<CQfPackedFile>();
    ok = packed->Attach(this) && packed->OpenMember(0, 0, 1);
  }
  // A file without members is played once as it stands. In a packed file, member 0 was already
  // opened above, so the loop opens only members from 1 on.
  const DWORD count = members ? members : 1;
  for (DWORD k = 0; ok && k < count; ++k) {
    status_on_ = 0;
    if (k > 0 && !packed->OpenMember(k, 0, 1)) {
      ok = 0;
      break;
    }
    // The replacement table goes in before the head is played and the pages are counted, so the
    // page loop follows the edited table.
    if (!job.toc.empty() && !SetReplacementToc(job.toc)) {
      ok = 0;
      break;
    }
    if (!Play(PlayHead, 0)) {
      ok = 0;
      break;
    }
    // The first page of every job file (every member) brings the job's title as its bookmark.
    job_title_pending_ = static_cast<int>(settings_.BookmarkEachJob);
    status_on_ = status_was;
    const DWORD pages = GetNumPages(1);
    DWORD produced = 0;
    for (DWORD i = 0; ok && i < pages; ++i) {
      // Deleted pages do not add to produced, so a member whose pages are all deleted reaches the
      // single-page fallback below.
      if (IsDeletedPage(i)) continue;
      if (IsBlankPage(i)) {
        // A blank page is not played, so its index is set by hand and the page is started and
        // ended directly with default start data.
        page_index_ = static_cast<int>(i);
        ok = PageStart(QfPageStartData()) && EndPage();
      } else {
        ok = Play(PlayPage, i);
      }
      ++produced;
    }
    // Every job file gives at least one page.
    if (ok && produced == 0) {
      page_index_ = 0;
      ok = PageStart(QfPageStartData()) && EndPage();
    }
  }
  // The size is read while the file is still open. It doubles as the success value, and Convert
  // adds it to finished_ as the base for the next file's progress.
  const DWORD size = ok ? GetFileSize() : 0;
  Close();
  packed.reset();
  status_on_ = status_was;
  return size;
}

// ---- status and progress ----

void CPdfConverter::WriteStatus(int first, int state) {
  auto* status = static_cast<ConversionStatus*>(status_.GetView());
  if (!status || !thread_) return;
  CSharedMemory& lock = thread_->StatusLock();
  lock.Lock();
  // The first write clears the record, so no field keeps a value from before. Later writes leave
  // BytesTotal alone and refresh the version, which can rise as pages need newer features.
  if (first) {
    std::memset(status, 0, sizeof *status);
    status->BytesTotal = total_ + quarter_;
  }
  const WORD required = writer_.GetRequiredVersion();
  status->PdfVersion = writer_.GetFixedLevel() ? writer_.GetFixedLevel() : required;
  status->RequiredVersion = required;
  status->Encrypted = writer_.GetKeyBits() != 0;
  status->State = static_cast<DWORD>(state);
  // A finished conversion shows full progress even when it failed, so a reader must look at State
  // to tell the two apart.
  if (state == ConversionDone || state == ConversionFailed) status->BytesDone = status->BytesTotal;
  lock.Unlock();
}

void CPdfConverter::WriteBytesDone(DWORD done) {
  auto* status = static_cast<ConversionStatus*>(status_.GetView());
  if (!status_on_ || !status || !thread_) return;
  CSharedMemory& lock = thread_->StatusLock();
  lock.Lock();
  status->BytesDone = done;
  const WORD required = writer_.GetRequiredVersion();
  status->PdfVersion = writer_.GetFixedLevel() ? writer_.GetFixedLevel() : required;
  status->RequiredVersion = required;
  lock.Unlock();
}

// Maps the writer's closing steps onto the last quarter. With quarter_ = 1000 and finished_ =
// 4000, step 5 of 10 gives 5 * 1000 / 10 + 4000 = 4500 of 5000. A total of 0 is skipped, which
// avoids dividing by it.
int CPdfConverter::OnProgress(int step, int total, void* context) {
  auto* self = static_cast<CPdfConverter*>(context);
  if (total > 0) {
    const DWORD product = static_cast<DWORD>(step) * self->quarter_;
    self->WriteBytesDone(product / static_cast<DWORD>(total) + self->finished_);
  }
  return 1;
}

int CPdfConverter::FilterOpcode(QfOpcode* record) {
  if (thread_) {
    // A timeout of 0 only polls the event, so a conversion that is not being stopped or paused
    // does not wait here. Returning 0 refuses the record and ends the play as a failure.
    if (WaitForSingleObject(thread_->GetStopEvent(), 0) == WAIT_OBJECT_0) return 0;
    if (WaitForSingleObject(thread_->GetSuspendRequestEvent(), 0) == WAIT_OBJECT_0) {
      // Between two records: nothing of this record has been handled, so after the pause it is
      // handled as if there had been none. A stop that ended the pause ends the conversion.
      thread_->Suspend(0);
      if (WaitForSingleObject(thread_->GetStopEvent(), 0) == WAIT_OBJECT_0) return 0;
    }
  }
  // The record's offset in its file is added to the bytes of the files already finished, so the
  // value carries on from one file to the next.
  WriteBytesDone(finished_ + record->head_offset);
  return 1;
}

// ---- pages ----

int CPdfConverter::PageStart(const QfPageStartData& data) {
  // A clip still waiting from the previous page must not reach the new one.
  clip_state_ = ClipStateNone;
  if (!CQfFile::PageStart(data)) return 0;
  // The player's page start removes the clip; on a new page there is nothing to remove.
  pending_clip_.Reset();
  clip_state_ = ClipStateNone;
  matched_heading_ = 0;
  last_heading_ = -1;
  // The lines are cleared before the job title is handed to ProcessTextLine below, so the title
  // stays and comes first among this page's headings.
  page_lines_.clear();
  const QfPageEntry& e = GetCurrentPage();
  const RECT paper = {0, 0, e.paper_width, e.paper_length};
  if (!writer_.StartPage(paper, ToRect(e.page_rect), GetPageSettings().resolution)) return 0;
  if (job_title_pending_) {
    job_title_pending_ = 0;
    return ProcessTextLine(GetJobName(), nullptr, 0, 0, 0, 0, 0, 1);
  }
  return 1;
}

// The order matters: the player finishes the page, then its heading lines become bookmarks, and
// only then is the page written. A failure in one step skips the rest.
int CPdfConverter::EndPage() { return CQfFile::EndPage() && FlushPageTextLines() && writer_.WritePage(); }

int CPdfConverter::SetTocTables(std::vector<BYTE>* table) {
  if (!CQfFile::SetTocTables(table)) return 0;
  const QfToc* toc = GetToc();
  // Font indexes belong to one page table, so a new table forgets all earlier matches. Every entry
  // starts at -1, not made yet; without a table the map is empty.
  font_map_.assign(toc ? toc->font_count : 0, -1);
  return 1;
}

// ---- graphics state ----

int CPdfConverter::SetGraphicsState(const QfGraphicsState& change) {
  // The base class merges the change first. The values below then come from the merged state,
  // while the flags of the change decide which of them are sent to the writer.
  if (!CQfFile::SetGraphicsState(change)) return 0;
  const QfGraphicsState& s = GetGraphicsState();
  const std::uint16_t f = change.flags;
  if (f & kQfStateLineCap) {
    const int cap = PdfCapOrJoin(s.line_cap);
    if (cap >= 0 && !writer_.SetLineCap(cap, 0)) return 0;
  }
  if (f & kQfStateLineJoin) {
    const int join = PdfCapOrJoin(s.line_join);
    if (join >= 0 && !writer_.SetLineJoin(join, 0)) return 0;
  }
  if ((f & kQfStateMiterLimit) && !writer_.SetMiterLimit(s.miter_limit, 0)) return 0;
  if (f & kQfStatePenWidth) writer_.SetLineWidth(static_cast<int>(s.pen_width));
  if (f & kQfStatePenColor) {
    COLORREF rgb;
    // A pen colour that does not resolve to a solid colour leaves the writer's stroke colour as it
    // was; only a failing writer call ends the conversion.
    if (ResolveColor(s.pen_color, &rgb) && !writer_.SetStrokeColor(rgb, 0)) return 0;
  }
  if (f & kQfStatePenWidthByte) writer_.SetLineWidth(static_cast<int>(s.pen_width_byte));
  if ((f & kQfStateLineStyle) && !SetDashFromPattern(s.line_style)) return 0;
  if ((f & kQfStatePenMix) && !SetBlend(s.pen_mix)) return 0;
  if ((f & kQfStateBrushColor) && !SetFill(s.brush_color)) return 0;
  // Pen and brush mix share the writer's one blend setting, so when a change holds both, the brush
  // mix is applied last and wins.
  if ((f & kQfStateBrushMix) && !SetBlend(s.brush_mix)) return 0;
  return 1;
}

int CPdfConverter::SetDashFromPattern(BYTE pattern) {
  if (pattern == kNullPenPattern) return 1;
  // A set bit is a gap, read from bit 7 down; only the first run of dashes and gaps counts.
  int bit = 7;
  // Counts the bits equal to value from the current position down and moves bit past them, so the
  // second call continues where the first stopped.
  auto run = [&](int value) {
    int n = 0;
    while (bit >= 0 && ((pattern >> bit) & 1) == value) {
      ++n;
      --bit;
    }
    return n;
  };
  int on = 0, off = 0;
  if (pattern & 0x80) {
    off = run(1);
    on = run(0);
  } else {
    on = run(0);
    off = run(1);
  }
  // Each bit is 10 units long. Pattern 0x3F has two clear bits and then six set ones: a dash of 20
  // and a gap of 60.
  writer_.SetDash(on * 10, off * 10, 0);
  return 1;
}

int CPdfConverter::SetBlend(BYTE rop2) {
  if (rop2 == kRop2MaskPen) {
    // The blend needs PDF 1.4. A negative answer is a failure, while 0 means the document may not
    // use that version, and the drawing goes on with the blend unchanged.
    const int allowed = writer_.RequireVersion(0x0104);
    if (allowed < 0) return 0;
    if (allowed == 0) return 1;
    return writer_.SetExtGStateText(kBlendMultiply, 0, nullptr, nullptr);
  }
  return writer_.SetExtGStateText(kBlendNormal, 0, nullptr, nullptr);
}

int CPdfConverter::SetFill(QfColor brush) {
  COLORREF rgb;
  // Solid colours are settled here. Other brushes are looked up in the brush table, and one that
  // is not found, or has a style not handled below, keeps the writer's current brush without
  // failing.
  if (ResolveColor(brush, &rgb)) {
    writer_.SetBrushColor(rgb);
    return 1;
  }
  const QfBrushEntry* entry = FindBrush(brush, nullptr);
  if (!entry) return 1;
  switch (entry->head.style) {
    case 2: {
      // The hatch style and the background follow the colour in the brush head.
      DWORD style, background;
      std::memcpy(&style, entry->head.reserved, 4);
      std::memcpy(&background, entry->head.reserved + 4, 4);
      return writer_.UseHatchPattern(static_cast<int>(style), entry->head.color & 0xFFFFFF, background & 0xFFFFFF);
    }
    case 3:
      if (entry->pattern.size() > 24) {
        // A monochrome pattern becomes the colour of its first pixel: a set bit is the background.
        const int set = (entry->pattern[24] & 0x80) != 0;
        writer_.SetBrushColor(set ? GetTextState().back_color : GetTextState().text_color);
      }
      return 1;
    case 5:
    {
      if (entry->pattern.size() < sizeof(BITMAPINFOHEADER)) return 1;
      // Inside a recognised XOR, mask, XOR sequence of pattern fills the brush is a stencil in the
      // sequence's colour.
      COLORREF xor_color = 0;
      const int stencil = GetXorFillColor(&xor_color);
      return writer_.UseBitmapPattern(reinterpret_cast<const BITMAPINFOHEADER*>(entry->pattern.data()),
                                      static_cast<DWORD>(entry->pattern.size()), stencil,
                                      stencil ? static_cast<int>(xor_color & 0xFFFFFF) : -1);
    }
    default:
      return 1;
  }
}

// Reduces a record to what is visible. A stroke-and-fill with a hollow brush becomes a plain
// stroke, a fill with a hollow brush gives 0, and with both pen and brush usable the type passes
// unchanged.
int CPdfConverter::ChoosePaint(int type) const {
  const QfGraphicsState& s = GetGraphicsState();
  const bool pen = !(s.pen_color == kQfHollowBrush || s.line_style == kNullPenPattern || s.pen_mix == kRop2Nop);
  const bool brush = !(s.brush_color == kQfHollowBrush || s.brush_mix == kRop2Nop);
  if (!pen && !brush) return 0;
  if (pen && brush) return type;
  switch (type) {
    case OpStrokePath: case OpStrokePathEx: return pen ? type : 0;
    case OpFillPath: case OpFillPathEx: return brush ? type : 0;
    case OpStrokeFillPath: return pen ? OpStrokePath : OpFillPath;
    case OpStrokeFillPathEx: return pen ? OpStrokePathEx : OpFillPathEx;
    default: return 0;
  }
}

// ---- paths and shapes ----

int CPdfConverter::EmitPath(const QfPathData& path, int* closed) {
  constexpr BYTE kBegin = 1, kClose = 8, kBeziers = 0x10;
  POINT last_move = {0, 0};
  *closed = 0;
  for (const QfFigure& figure : path.figures) {
    if (figure.points.empty()) continue;
    BYTE flags = figure.flags;
    if (!(flags & kBeziers)) {
      const std::vector<BYTE> bytes = FigureBytes(figure);
      RECT rect;
      // Figures without curves that form a rectangle are written with one rectangle call.
      // last_move is still updated, because a later figure without a begin flag closes to the
      // point where the last one began.
      if (IsRectPath(bytes.data(), static_cast<DWORD>(bytes.size()), &rect)) {
        if (!writer_.Rectangle(rect, 0)) return 0;
        last_move = POINT{figure.points[0].x, figure.points[0].y};
        *closed = (flags & kClose) != 0;
        continue;
      }
    }
    const POINT* built =
        BuildPathPoints(reinterpret_cast<const BYTE*>(figure.points.data()), static_cast<DWORD>(figure.points.size()));
    if (!built) return 0;
    // The points are copied because closing a polyline adds one and the simplification shortens
    // the list in place.
    std::vector<POINT> points(built, built + figure.points.size());
    if (!(flags & kBeziers) && (flags & kClose)) {
      // A closed polyline gets its start point as an explicit last point, and its close flag is
      // cleared. So closed ends as 1 only when the last figure written is a closed rectangle or a
      // closed curve figure.
      points.push_back((flags & kBegin) ? points[0] : last_move);
      flags = static_cast<BYTE>(flags & ~kClose);
      points.resize(SimplifyPolyline(points.data(), static_cast<DWORD>(points.size()), points.data()));
      if (points.empty()) continue;
    }
    std::size_t next = 1;
    if (flags & kBegin) {
      if (!writer_.MoveTo(points[0])) return 0;
      last_move = points[0];
    } else if (flags & kBeziers) {
      next = 0;  // the curves go on from the current point
    } else if (!writer_.LineTo(points[0])) {
      return 0;
    }
    if (flags & kBeziers) {
      // Each curve takes three points after the current one. Seven points with a begin flag give a
      // move to point 0 and curves over points 1 to 3 and 4 to 6; one or two points left over are
      // not drawn.
      for (; next + 3 <= points.size(); next += 3) {
        if (!writer_.CurveTo(&points[next])) return 0;
      }
    } else {
      for (; next < points.size(); ++next) {
        if (!writer_.LineTo(points[next])) return 0;
      }
    }
    *closed = (flags & kClose) != 0;
  }
  return 1;
}

int CPdfConverter::PaintPath(int type, int closed, int fill_mode) {
  // Rule 1 is even-odd and 2 is non-zero winding; the clip functions pass the same numbers.
  const int rule = fill_mode == ALTERNATE ? 1 : 2;
  switch (type) {
    case OpStrokePath: case OpStrokePathEx: return writer_.Stroke(closed);
    case OpFillPath: case OpFillPathEx: return writer_.Fill(rule);
    case OpStrokeFillPath: case OpStrokeFillPathEx: return writer_.FillStroke(closed, rule);
    default: return 1;
  }
}

int CPdfConverter::Path(BYTE type, const BYTE* body, DWORD length) {
  // The paint is chosen before anything is parsed, so an invisible path costs little and leaves a
  // pending clip waiting.
  const int paint = ChoosePaint(type);
  if (!paint) return 1;
  QfPathData path;
  if (!ParsePath(body, length, &path)) return 0;
  int closed = 0;
  // The clip has to go first: a clip path is built through EmitPath as well, and would otherwise
  // mix with the path about to be painted.
  return ApplyPendingClip() && EmitPath(path, &closed) && PaintPath(paint, closed, GetGraphicsState().fill_mode);
}

int CPdfConverter::PathEx(BYTE type, const BYTE* body, DWORD length) {
  const int paint = ChoosePaint(type);
  if (!paint) return 1;
  QfPathData path;
  if (!ParsePathEx(body, length, &path)) return 0;
  int closed = 0;
  return ApplyPendingClip() && EmitPath(path, &closed) && PaintPath(paint, closed, GetGraphicsState().fill_mode);
}

int CPdfConverter::DrawShape(const Point16* points, DWORD n, int ellipse) {
  if (n < 2) return 1;
  // Shape records carry no paint type, so they count as stroke-and-fill and lose whichever part
  // the pen or brush cannot draw.
  const int paint = ChoosePaint(OpStrokeFillPath);
  if (!paint) return 1;
  Point16 a, b;
  std::memcpy(&a, &points[0], sizeof a);
  std::memcpy(&b, &points[1], sizeof b);
  const RECT rect = {a.x, a.y, b.x, b.y};
  if (!ApplyPendingClip()) return 0;
  if (!(ellipse ? writer_.Ellipse(rect) : writer_.Rectangle(rect, 0))) return 0;
  // Shapes always fill with the non-zero winding rule.
  return PaintPath(paint, 0, WINDING);
}

int CPdfConverter::OnShapeEllipse(const Point16* points, DWORD n) { return DrawShape(points, n, 1); }
int CPdfConverter::OnShapeEllipse2(const Point16* points, DWORD n) { return DrawShape(points, n, 1); }
int CPdfConverter::OnShapeRect(const Point16* points, DWORD n) { return DrawShape(points, n, 0); }

int CPdfConverter::PatBlt(const BYTE* body, DWORD length) {
  // The body is one raster operation byte followed by the rectangle; a shorter record is a
  // failure, not an empty drawing.
  if (length < 1 + sizeof(Rect16)) return 0;
  const BYTE rop = body[0];
  Rect16 r;
  std::memcpy(&r, body + 1, sizeof r);
  const QfColor brush = GetGraphicsState().brush_color;
  if (RopUsesPattern(rop) && brush == kQfHollowBrush) return 1;
  QfColor fill = brush;
  int multiply = 0;
  // Cases that leave the page as it is return early: 0xAA keeps the destination, and 0x5A is an
  // XOR, which black does not change. An AND (0xA0) with white changes nothing either, and with
  // black it is a plain black fill.
  switch (rop) {
    case 0x00: fill = kQfStockBlack; break;
    case 0x55: case 0xAA: return 1;
    case 0x5A:
      if (brush == kQfStockBlack) return 1;
      break;
    case 0xA0: {
      COLORREF rgb;
      if (!ResolveColor(brush, &rgb)) break;  // not a solid colour: a plain fill
      if (rgb == 0xFFFFFF) return 1;
      if (rgb == 0) {
        fill = kQfStockBlack;
        break;
      }
      const int allowed = writer_.RequireVersion(0x0104);
      if (allowed < 0) return 0;
      // When the version is not allowed this stays 0, and the rectangle is filled with the brush
      // colour without blending.
      multiply = allowed;
      break;
    }
    case 0xFF: fill = kQfStockWhite; break;
    default: break;
  }
  const int temporary = fill != brush;
  if (temporary && !SetFill(fill)) return 0;
  int previous = -1;
  if (multiply && !writer_.SetExtGStateText(kBlendMultiply, 0, nullptr, &previous)) return 0;
  if (!ApplyPendingClip() || !writer_.FillRectPath(ToRect(r))) return 0;
  // Later records rely on the writer's fill matching the brush of the graphics state, so the
  // temporary black or white is replaced again.
  if (temporary && !SetFill(brush)) return 0;
  if (multiply) {
    // previous keeps the state that was selected before the multiply. If there was none it is
    // still -1, and the normal blend is set instead.
    if (previous >= 0) return writer_.SelectExtGState(previous, 0);
    return writer_.SetExtGStateText(kBlendNormal, 0, nullptr, nullptr);
  }
  return 1;
}

// ---- clipping ----

int CPdfConverter::ApplyPendingClip() {
  if (clip_state_ != ClipStatePending) return 1;
  // While the state is Applying, the Clip functions below write to the writer instead of storing.
  // That lets ApplyClip pass the stored clip through the same overrides that stored it.
  clip_state_ = ClipStateApplying;
  const int ok = ApplyClip(pending_clip_);
  pending_clip_.Reset();
  clip_state_ = ClipStateNone;
  return ok;
}

int CPdfConverter::ClipWithPath(const QfPathData& path, int rule) {
  int closed = 0;
  return EmitPath(path, &closed) && writer_.ClipToPath(rule);
}

int CPdfConverter::ClipNone() {
  if (clip_state_ == ClipStateApplying) return writer_.ResetClip();
  // An empty stored clip with the state Pending is a removal that still has to be written, unlike
  // the state None, where there is nothing to do.
  pending_clip_.Reset();
  clip_state_ = ClipStatePending;
  return 1;
}

int CPdfConverter::ClipPath(const BYTE* body, DWORD length) {
  if (clip_state_ == ClipStateApplying) {
    QfPathData path;
    return ParsePath(body, length, &path) &&
           ClipWithPath(path, GetGraphicsState().fill_mode == ALTERNATE ? 1 : 2);
  }
  pending_clip_.Reset();
  if (!pending_clip_.SetPath(body, length)) return 0;
  clip_state_ = ClipStatePending;
  return 1;
}

int CPdfConverter::ClipPathEx(const BYTE* body, DWORD length) {
  if (clip_state_ == ClipStateApplying) {
    QfPathData path;
    // This form of clip path uses the even-odd rule whatever the fill mode, while ClipPath follows
    // the fill mode.
    return ParsePathEx(body, length, &path) && ClipWithPath(path, 1);
  }
  pending_clip_.Reset();
  if (!pending_clip_.SetPathEx(body, length)) return 0;
  clip_state_ = ClipStatePending;
  return 1;
}

int CPdfConverter::ClipRects(const Rect16* rects, DWORD n) {
  if (clip_state_ == ClipStateApplying) {
    std::vector<RECT> wide;
    wide.reserve(n);
    for (DWORD i = 0; i < n; ++i) {
      Rect16 r;
      // The copy reads the rectangle without asking for aligned record data.
      std::memcpy(&r, &rects[i], sizeof r);
      wide.push_back(ToRect(r));
    }
    return writer_.SetClipRects(wide.data(), static_cast<int>(n), 2);
  }
  pending_clip_.Reset();
  if (!pending_clip_.SetRects(rects, n)) return 0;
  clip_state_ = ClipStatePending;
  return 1;
}

// The pending clip belongs to the state being saved. Left waiting, it would be written inside the
// saved level, and the matching restore would remove it.
int CPdfConverter::SaveState() { return ApplyPendingClip() && writer_.SaveState(); }

int CPdfConverter::RestoreState() {
  // A clip that is still waiting was set after the save and never reached the writer. It is
  // dropped, because the restored state brings back its own clip and applying this one later would
  // override it.
  if (clip_state_ == ClipStatePending) {
    pending_clip_.Reset();
    clip_state_ = ClipStateNone;
  }
  return writer_.RestoreState();
}
