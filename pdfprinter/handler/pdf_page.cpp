// Pages of CPdfFile: the page lifecycle, the lazily written graphics state, paths, painting and
// clipping.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "codec/report.h"
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"

namespace {

using pdf_format::D;
using pdf_format::Int;

// Rounds to the nearest whole point by adding a half and cutting off the fraction, which suits
// values from 0 up: 2480 units at 300 dpi are 595.2 points, 595.7 with the half, and give 595. The
// caller must have ruled out a dpi of 0.
double WholePoints(LONG value, WORD dpi) {
  return static_cast<double>(static_cast<long long>(value * 72.0 / dpi + 0.5));
}

}  // namespace

int CPdfFile::StartPage(const RECT& paper, const RECT& printable, WORD dpi) {
  if (dpi == 0) {
    ReportInternalError("CPdfFile::StartPage: resolution 0");
    return 0;
  }
  // PointToPdf works from these rectangles, so they are set before the page opens and stay
  // unchanged while it is drawn.
  paper_ = paper;
  printable_ = printable;
  dpi_ = dpi;
  PageBox box;
  box.x0 = WholePoints(paper.left, dpi);
  box.y0 = WholePoints(paper.top, dpi);
  box.x1 = WholePoints(paper.right, dpi);
  box.y1 = WholePoints(paper.bottom, dpi);
  return BeginPage(box);
}

// Opens the page's content stream, which stays open in out_ until WritePage. nesting_ is 1 while a
// document is open without a page and 2 while a page is open. The area test is negated so that a
// box with a NaN edge is refused as well.
int CPdfFile::BeginPage(const PageBox& box) {
  // One page at a time, inside an open document, on paper that has an area.
  if (nesting_ != 1 || !(box.x1 > box.x0) || !(box.y1 > box.y0)) {
    ReportInternalError(nesting_ != 1 ? "CPdfFile::BeginPage: no document open or a page still open"
                                      : "CPdfFile::BeginPage: a page without area");
    return 0;
  }
  // The numbers are taken before the objects exist: the stream refers to a length that is known
  // only at its end, and the page dictionary is written after the stream.
  content_stream_ = NextObjectNumber();
  content_length_ = NextObjectNumber();
  page_object_ = NextObjectNumber();
  // page_count_ rises only at the end of WritePage, so the page being built has the index
  // page_count_ and is the last entry. Its number and box are there from now on for outline items
  // made during the page.
  pages_.resize(static_cast<std::size_t>(page_count_) + 1);
  page_boxes_.resize(static_cast<std::size_t>(page_count_) + 1);
  pages_.back() = page_object_;
  page_boxes_.back() = box;
  media_box_ = box;
  std::string filters;
  // Filters stand in the order a reader undoes them: the ASCII85 text is decoded first, then the
  // deflated data inside it.
  if (flate_) filters = eight_bit_ ? "/FlateDecode" : "/A85/FlateDecode";
  if (BeginObject(content_stream_) < 0 || !out_streams_.BeginStream(1, content_length_, filters.c_str())) return 0;
  // Both states start equal. From here requested_ holds what the caller asked for and written_
  // what the stream has already set, and an operator is written only where the two differ.
  requested_ = written_ = PdfGraphicsState();
  save_stack_.clear();
  side_objects_.clear();
  page_gstates_.clear();
  page_images_.clear();
  page_patterns_.clear();
  page_uses_pattern_space_ = 0;
  path_start_ = -1;
  proc_set_ = 1;
  page_fonts_.clear();
  links_.clear();
  nesting_ = 2;
  return 1;
}

int CPdfFile::WritePage() {
  if (nesting_ != 2) {
    ReportInternalError("CPdfFile::WritePage: no page is open");
    return 0;
  }
  // The stream must not end inside a text object or with a q that has no Q. Each RestoreState
  // takes one level off the stack, so the loop ends when every save is matched.
  if (written_.TextObject && !EndText()) return 0;
  while (!save_stack_.empty()) {
    if (!RestoreState()) return 0;
  }
  if (!out_streams_.EndStream()) return 0;
  std::string page = "<<\n/Type /Page\n/Parent " + Int(pages_root_) + " 0 R\n/MediaBox [" + D(media_box_.x0) + " " +
                     D(media_box_.y0) + " " + D(media_box_.x1) + " " + D(media_box_.y1) + "]\n/Resources\n<<\n";
  if (BeginObject(page_object_) < 0 || !Put(page) || !WriteProcSet(out_, proc_set_) || !WritePageResourceLists())
    return 0;
  page.clear();
  if (page_uses_pattern_space_) {
    // The first page that fills with an uncoloured pattern takes the number; later pages refer to
    // the same object.
    if (pattern_space_ < 0) pattern_space_ = NextObjectNumber();
    page += "/ColorSpace << /CS1 " + Int(pattern_space_) + " 0 R >>\n";
  }
  if (!page_gstates_.empty()) {
    page += "/ExtGState <<\n";
    for (int index : page_gstates_) {
      // A number of 0 means that no page has listed this state yet. The name is the index plus
      // one, as in SelectExtGState: index 0 is /GS1 in both the stream and the resources.
      int& number = gstate_numbers_[static_cast<std::size_t>(index)];
      if (number <= 0) number = NextObjectNumber();
      page += "/GS" + Int(index + 1) + " " + Int(number) + " 0 R\n";
    }
    page += ">>\n";
  }
  if (!WritePageFonts(&page)) return 0;
  const int annotations = links_.empty() ? 0 : NextObjectNumber();
  page += ">>\n/Contents " + Int(content_stream_) + " 0 R\n";
  if (annotations) page += "/Annots " + Int(annotations) + " 0 R\n";
  page += ">>\n";
  if (!Put(page) || !EndObject()) return 0;
  if (annotations && !WriteLinkAnnotation(annotations)) return 0;
  if (!side_objects_.empty()) {
    // Objects made during the page went to side_, because the content stream was open in out_.
    // Their offsets count from the start of side_ and are shifted by the place where the copy
    // begins: an object at 120 in side_, copied to 50,000, ends up at 50,120. The place must be
    // taken before AppendFrom moves the end of out_.
    const DWORD length = out_.Tell();
    if (!out_.AppendFrom(side_) || !side_.Truncate()) return 0;
    for (int number : side_objects_) offsets_[static_cast<std::size_t>(number)] += length;
    side_objects_.clear();
  }
  ++page_count_;
  nesting_ = 1;
  return 1;
}

// Bit i of the flags selects name i: flags 11 (1 + 2 + 8) give [/PDF/Text/ImageC]. BeginPage sets
// bit 1 for every page and BeginText adds 2.
int CPdfFile::WriteProcSet(CPdfOutput& file, int flags) {
  static const char* const kNames[] = {"/PDF", "/Text", "/ImageB", "/ImageC", "/ImageI"};
  std::string text = "/ProcSet [";
  for (int i = 0; i < 5; ++i) {
    if (flags & (1 << i)) text += kNames[i];
  }
  return file.Write(text + "]\n");
}

// Device points count from the corner of the printable area with y running down; PDF counts from
// the lower edge of the paper with y running up. With a paper bottom of 3300, a printable top of
// 100 and y = 200, the point lies 3000 device units above the lower edge.
void CPdfFile::PointToPdf(POINT point, double* x, double* y) const {
  *x = DeviceToPoints(static_cast<double>(point.x) + printable_.left);
  *y = DeviceToPoints(static_cast<double>(paper_.bottom) - printable_.top - point.y);
}

// Gives the upper left corner in out[0] and out[1] and the lower right one in out[2] and out[3].
// As y is turned over, out[3] is the lower edge that Rectangle and Ellipse start from.
void CPdfFile::RectToPdf(const RECT& rect, double out[4]) const {
  PointToPdf(POINT{rect.left, rect.top}, &out[0], &out[1]);
  PointToPdf(POINT{rect.right, rect.bottom}, &out[2], &out[3]);
}

// ---- state ----

int CPdfFile::BeginText() {
  if (!Put("BT\n")) return 0;
  written_.TextObject = requested_.TextObject = 1;
  // BT sets the text line matrix back to identity, so the next text position is counted from the
  // origin again.
  written_.LineStartX = written_.LineStartY = 0;
  proc_set_ |= 2;
  return 1;
}

int CPdfFile::EndText() {
  if (!Put("ET\n")) return 0;
  written_.TextObject = requested_.TextObject = 0;
  return 1;
}

int CPdfFile::SaveState() {
  // q may not stand inside a text object, so an open one is ended. EndText also clears the request
  // for text; it is put back so that the next flush in text mode opens a new object.
  const int text = requested_.TextObject;
  if (written_.TextObject && !EndText()) return 0;
  requested_.TextObject = text;
  if (!Put("q ")) return 0;
  // The stack grows as deep as the job's own saves go.
  save_stack_.push_back(written_);
  return 1;
}

int CPdfFile::RestoreState() {
  // A restore without a save would end the page's own state: it is left out.
  if (save_stack_.empty()) return 1;
  const int text = requested_.TextObject;
  if (written_.TextObject && !EndText()) return 0;
  requested_.TextObject = text;
  if (!Put("Q ")) return 0;
  // Q takes the reader back to the state at the matching q, and written_ follows it. requested_
  // stays as it is, so the next flush writes again whatever was undone: a width of 2 asked for
  // after a save at width 1 needs its operator once more.
  written_ = save_stack_.back();
  save_stack_.pop_back();
  return 1;
}

// With write_now 0 the value is only noted, and FlushGraphicsState writes it before the next path
// or painting operator. With 1 the operator goes out unless the stream has that value already.
// written_ changes only after Put has succeeded, so it never claims an operator that failed. The
// other setters work the same way.
int CPdfFile::SetStrokeColor(COLORREF color, int write_now) {
  requested_.StrokeColor = color;
  if (!write_now || written_.StrokeColor == color) return 1;
  if (!Put(FormatColor(color) + " RG ")) return 0;
  written_.StrokeColor = color;
  return 1;
}

// PDF has one fill colour for shapes and text. The brush and text colours are therefore kept
// apart, and FlushGraphicsState picks the one that is needed. A plain brush replaces a pattern.
void CPdfFile::SetBrushColor(COLORREF color) {
  requested_.BrushColor = color;
  requested_.Pattern = 0;
  requested_.PatternColor = -1;
}

void CPdfFile::SetTextColor(COLORREF color) { requested_.TextColor = color; }

int CPdfFile::SetFillColor(COLORREF color, int write_now) {
  requested_.FillColor = color;
  if (!write_now || written_.FillColor == color) return 1;
  if (!Put(FormatColor(color) + " rg ")) return 0;
  written_.FillColor = color;
  // rg also leaves the pattern colour space, so the next pattern has to select its space again.
  written_.Pattern = 0;
  written_.PatternColor = -1;
  return 1;
}

int CPdfFile::SetPatternFill(int pattern, LONG pattern_color, int write_now) {
  requested_.Pattern = pattern;
  requested_.PatternColor = pattern_color;
  if (!write_now || (written_.Pattern == pattern && written_.PatternColor == pattern_color)) return 1;
  // A pattern_color of -1 means that the pattern brings its own colours. Any other value is the
  // colour for an uncoloured pattern, written before its name in the space /CS1. After a plain
  // colour, coloured pattern 3 gives "/Pattern cs /P3 scn "; a coloured pattern 4 straight after
  // it needs only "/P4 scn ".
  const bool coloured = pattern_color == -1;
  std::string text;
  // The colour space follows the kind of pattern, also when one pattern replaces another.
  if (written_.Pattern == 0 || (written_.PatternColor == -1) != coloured) text = coloured ? "/Pattern cs " : "/CS1 cs ";
  if (coloured) {
    text += "/P" + Int(pattern) + " scn ";
  } else {
    text += FormatColor(static_cast<COLORREF>(pattern_color)) + " /P" + Int(pattern) + " scn ";
    page_uses_pattern_space_ = 1;
  }
  if (!Put(text)) return 0;
  written_.Pattern = pattern;
  written_.PatternColor = pattern_color;
  // The pattern has replaced the plain colour in the reader. No RGB value equals this one, so the
  // next SetFillColor writes its operator even for the colour used before the pattern.
  written_.FillColor = static_cast<COLORREF>(-1);
  return 1;
}

void CPdfFile::SetLineWidth(int device_width) { requested_.LineWidth = DeviceToPoints(device_width); }

int CPdfFile::SetLineWidth(double points, int write_now) {
  requested_.LineWidth = points;
  if (!write_now || written_.LineWidth == points) return 1;
  if (!Put(D(points) + " w ")) return 0;
  written_.LineWidth = points;
  return 1;
}

int CPdfFile::SetLineCap(int cap, int write_now) {
  requested_.LineCap = cap;
  if (!write_now || written_.LineCap == cap) return 1;
  if (!Put(Int(cap) + " J ")) return 0;
  written_.LineCap = cap;
  return 1;
}

int CPdfFile::SetLineJoin(int join, int write_now) {
  requested_.LineJoin = join;
  if (!write_now || written_.LineJoin == join) return 1;
  if (!Put(Int(join) + " j ")) return 0;
  written_.LineJoin = join;
  return 1;
}

// The test below is negated so that a NaN, for which every comparison is false, becomes 1 as well.
int CPdfFile::SetMiterLimit(double limit, int write_now) {
  // A reader refuses a miter limit under one; a damaged job's value must not end the page there.
  if (!(limit >= 1)) limit = 1;
  requested_.MiterLimit = limit;
  if (!write_now || written_.MiterLimit == limit) return 1;
  if (!Put(D(limit) + " M ")) return 0;
  written_.MiterLimit = limit;
  return 1;
}

void CPdfFile::SetDash(int on, int off, int phase) {
  requested_.DashOn = DeviceToPoints(on);
  requested_.DashOff = DeviceToPoints(off);
  requested_.DashPhase = DeviceToPoints(phase);
  if (off == 0) requested_.DashOn = requested_.DashOff = requested_.DashPhase = 0;
}

int CPdfFile::SetDash(double on, double off, double phase, int write_now) {
  // A gap of 0 means a solid line. Clearing the other two values makes all solid lines compare
  // equal, so none is written twice.
  if (off == 0) on = phase = 0;
  requested_.DashOn = on;
  requested_.DashOff = off;
  requested_.DashPhase = phase;
  if (!write_now || (written_.DashOn == on && written_.DashOff == off && written_.DashPhase == phase)) return 1;
  std::string text;
  if (off == 0) {
    text = "[] 0 d ";
  } else if (on == off) {
    // A single number stands for equal dashes and gaps: 3 on and 3 off is written as [3].
    text = "[" + D(on) + "] " + D(phase) + " d ";
  } else {
    text = "[" + D(on) + " " + D(off) + "] " + D(phase) + " d ";
  }
  if (!Put(text)) return 0;
  written_.DashOn = on;
  written_.DashOff = off;
  written_.DashPhase = phase;
  return 1;
}

// Equal bodies share one entry for the whole document, and the position in gstate_bodies_ is the
// index used everywhere else; gstate_numbers_ must grow with it. previous receives the state
// requested before, which a caller can pass to SelectExtGState to ask for it again.
int CPdfFile::SetExtGStateText(const char* body, int write_now, int* index, int* previous) {
  const std::string text = body ? body : "";
  auto found = std::find(gstate_bodies_.begin(), gstate_bodies_.end(), text);
  const int i = static_cast<int>(found - gstate_bodies_.begin());
  if (found == gstate_bodies_.end()) {
    gstate_bodies_.push_back(text);
    gstate_numbers_.push_back(0);
  }
  if (previous) *previous = requested_.GraphicsState;
  if (index) *index = i;
  return SelectExtGState(i, write_now);
}

int CPdfFile::SelectExtGState(int index, int write_now) {
  if (index >= static_cast<int>(gstate_bodies_.size())) return 0;
  requested_.GraphicsState = index;
  // No operator takes a selected state back: "none" leaves the stream as it is.
  if (!write_now || index < 0 || written_.GraphicsState == index) return 1;
  if (!Put("/GS" + Int(index + 1) + " gs ")) return 0;
  // The stream now uses this name, so WritePage has to list it in the page's resources, once
  // however often the page returns to it.
  if (std::find(page_gstates_.begin(), page_gstates_.end(), index) == page_gstates_.end())
    page_gstates_.push_back(index);
  written_.GraphicsState = index;
  return 1;
}

int CPdfFile::FlushGraphicsState(int text_mode) {
  // Paths and painting never stand inside a text object; text waits for it to open again.
  const int text_wanted = text_mode ? requested_.TextObject : 0;
  if (text_wanted != written_.TextObject) {
    // BeginText and EndText overwrite the request. Keeping the caller's wish lets a path interrupt
    // text: ET is written now, and the next flush in text mode writes BT again.
    const int text = requested_.TextObject;
    if (!(text_wanted ? BeginText() : EndText())) return 0;
    requested_.TextObject = text;
  }
  if (text_mode && requested_.Font >= 0) {
    const double scale[2] = {requested_.ScaleX, requested_.ScaleY};
    if (!SetTextFont(requested_.Font, requested_.FontVariant, requested_.FontSize, requested_.TextAngle, scale, 0, 1))
      return 0;
  }
  const PdfGraphicsState& r = requested_;
  if (!SetLineCap(r.LineCap, 1) || !SetLineJoin(r.LineJoin, 1) || !SetMiterLimit(r.MiterLimit, 1) ||
      !SetStrokeColor(r.StrokeColor, 1))
    return 0;
  if (text_mode) {
    if (!SetFillColor(r.TextColor, 1)) return 0;
  } else if (r.Pattern == 0) {
    if (!SetFillColor(r.BrushColor, 1)) return 0;
  } else if (!SetPatternFill(r.Pattern, r.PatternColor, 1)) {
    return 0;
  }
  return SetLineWidth(r.LineWidth, 1) && SetDash(r.DashOn, r.DashOff, r.DashPhase, 1) &&
         SelectExtGState(r.GraphicsState, 1);
}

// ---- paths ----

int CPdfFile::PathOp(const std::string& text) {
  // The flush comes first, so that path_start_ marks the path's first operator behind any state
  // operators; ClipToPath cuts the stream there. For later segments the flush writes nothing as
  // long as no state was changed since the path began. A path_start_ of -1 means that no path is
  // open.
  if (!FlushGraphicsState(0)) return 0;
  if (path_start_ < 0) path_start_ = static_cast<long>(out_.Tell());
  return Put(text);
}

int CPdfFile::MoveTo(double x, double y) { return PathOp(D(x) + " " + D(y) + " m\n"); }

// A segment needs a current point, which readers refuse to go without; a figure of a damaged job
// that begins with a segment begins where the segment does.
int CPdfFile::LineTo(double x, double y) {
  if (path_start_ < 0 && !MoveTo(x, y)) return 0;
  return PathOp(D(x) + " " + D(y) + " l\n");
}

int CPdfFile::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (path_start_ < 0 && !MoveTo(x1, y1)) return 0;
  return PathOp(D(x1) + " " + D(y1) + " " + D(x2) + " " + D(y2) + " " + D(x3) + " " + D(y3) + " c\n");
}

int CPdfFile::MoveTo(POINT p) {
  double x, y;
  PointToPdf(p, &x, &y);
  return MoveTo(x, y);
}

int CPdfFile::LineTo(POINT p) {
  double x, y;
  PointToPdf(p, &x, &y);
  return LineTo(x, y);
}

int CPdfFile::CurveTo(const POINT p[3]) {
  double c[6];
  for (int i = 0; i < 3; ++i) PointToPdf(p[i], &c[2 * i], &c[2 * i + 1]);
  return CurveTo(c[0], c[1], c[2], c[3], c[4], c[5]);
}

int CPdfFile::Rectangle(double x, double y, double width, double height, int newline) {
  return PathOp(D(x) + " " + D(y) + " " + D(width) + " " + D(height) + (newline ? " re\n" : " re "));
}

int CPdfFile::Rectangle(const RECT& rect, int newline) {
  double r[4];
  RectToPdf(rect, r);
  // re takes the lower left corner, hence r[3] and not r[1]. The absolute values keep width and
  // height positive.
  return Rectangle(r[0], r[3], std::fabs(r[2] - r[0]), std::fabs(r[1] - r[3]), newline);
}

int CPdfFile::Ellipse(double x, double y, double w, double h) {
  const double x2 = x + w, y2 = y + h;
  return MoveTo(x2, y + h / 2) && CurveTo(x2, y + 7 * h / 9, x + 7 * w / 9, y2, x + w / 2, y2) &&
         CurveTo(x + 2 * w / 9, y2, x, y + 7 * h / 9, x, y + h / 2) &&
         CurveTo(x, y + 2 * h / 9, x + 2 * w / 9, y, x + w / 2, y) &&
         CurveTo(x + 7 * w / 9, y, x2, y + 2 * h / 9, x2, y + h / 2);
}

int CPdfFile::Ellipse(const RECT& rect) {
  double r[4];
  RectToPdf(rect, r);
  return Ellipse(r[0], r[3], std::fabs(r[2] - r[0]), std::fabs(r[1] - r[3]));
}

int CPdfFile::Paint(const char* op) {
  if (!FlushGraphicsState(0)) return 0;
  // The painting operator ends the path, so the next segment begins a new one and needs its own
  // starting point.
  path_start_ = -1;
  return Put(op);
}

// Rule 1 fills by the even-odd rule with the starred operators; other values, such as the 2 from
// FillRectPath, fill by nonzero winding.
int CPdfFile::Fill(int rule) { return Paint(rule == 1 ? "f*\n" : "f\n"); }

int CPdfFile::Stroke(int close) { return Paint(close ? "s\n" : "S\n"); }

int CPdfFile::FillStroke(int close, int rule) {
  if (close) return Paint(rule == 1 ? "b*\n" : "b\n");
  return Paint(rule == 1 ? "B*\n" : "B\n");
}

int CPdfFile::FillRectPath(const RECT& rect) { return Rectangle(rect, 0) && Fill(2); }

int CPdfFile::FillRectWithColor(const RECT& rect, COLORREF color) {
  // SetBrushColor also drops the pattern, so all three values are kept. Only requested_ is put
  // back: written_ must go on saying that the stream has the temporary colour, so that the next
  // fill writes the brush again.
  const COLORREF brush = requested_.BrushColor;
  const int pattern = requested_.Pattern;
  const LONG pattern_color = requested_.PatternColor;
  SetBrushColor(color);
  const int ok = FillRectPath(rect);
  requested_.BrushColor = brush;
  requested_.Pattern = pattern;
  requested_.PatternColor = pattern_color;
  return ok;
}

// ---- clipping: every clip lives in a save level of its own ----

int CPdfFile::ClipOperator(int rule) {
  path_start_ = -1;
  if (!Put(rule == 1 ? "h W* n\n" : "h W n\n")) return 0;
  // The flag is set after SaveState has stored written_, so the matching restore brings back the
  // value from before the clip.
  written_.ClipActive = 1;
  return 1;
}

// A clip in PDF can only shrink. A new one therefore goes back to the state before the old clip,
// saves it again and clips from there. With no rectangles the old clip is undone and an unclipped
// level is left open.
int CPdfFile::SetClipRects(const RECT* rects, int count, int rule) {
  if (nesting_ < 2) return 1;
  if (count < 0 || (count > 0 && !rects)) count = 0;
  requested_.ClipActive = count > 0;
  if (count == 0 && !written_.ClipActive) return 1;
  if (!save_stack_.empty() && !RestoreState()) return 0;
  if (!SaveState()) return 0;
  if (count == 0) return 1;
  const int text = requested_.TextObject;
  requested_.TextObject = 0;
  int ok = 1;
  if (count == 1) {
    ok = Rectangle(rects[0], 0);
  } else {
    // All rectangles go into one path and run the same way round, so with nonzero winding the clip
    // is their union. With rule 1 an area covered by two of them falls out.
    for (int i = 0; ok && i < count; ++i) {
      double r[4];
      RectToPdf(rects[i], r);
      ok = MoveTo(r[0], r[1]) && LineTo(r[2], r[1]) && LineTo(r[2], r[3]) && LineTo(r[0], r[3]);
    }
  }
  ok = ok && ClipOperator(rule);
  requested_.TextObject = text;
  return ok;
}

int CPdfFile::ClipToPath(int rule) {
  // The path is in the stream already; the restore and save pair must come before it, since no
  // state operator may stand inside a path. The path's text is read back and written again
  // behind the pair (it only grows, so nothing of the old text is left over).
  std::string path;
  if (path_start_ >= 0) {
    const DWORD start = static_cast<DWORD>(path_start_);
    const DWORD end = out_.Tell();
    path.resize(end - start);
    // The read leaves the position at the end of the path, so a second seek is needed to overwrite
    // it from its start.
    if (!out_.Seek(start) || !out_.Read(path.data(), end - start) || !out_.Seek(start)) return 0;
  }
  path_start_ = -1;
  if (!save_stack_.empty() && !RestoreState()) return 0;
  if (!SaveState() || !Put(path)) return 0;
  return ClipOperator(rule);
}

// With a count of 0 the rule is not used.
int CPdfFile::ResetClip() { return SetClipRects(nullptr, 0, 2); }
