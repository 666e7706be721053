/*
 * Writes the frame of a PDF file: header, information dictionary, catalog, page tree root,
 * cross-reference table and trailer. Open resets the state, creates the output and a side file,
 * settles encryption and writes the header and the information object. After that, objects go out
 * between BeginObject and EndObject, and offsets_ records where each one starts. RequireVersion
 * can raise the version in the header at any time until the end. Close writes the fonts and the
 * closing objects, and builds the table from offsets_ once CheckComplete has found no gap. Methods
 * that can fail return 0, BeginObject returns -1.
 */
#include "handler/pdf_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "codec/report.h"
#include "common/md5.h"
#include "common/memory.h"
#include "common/strconv.h"
#include "common/winver.h"
#include "handler/pdf_format.h"
#include "jobfile/codepage.h"
#include "qfx_ids.h"

namespace {

using pdf_format::Int;

// The high byte is the major and the low byte the minor version, so 0x0104 gives "1.4".
std::string VersionText(WORD version) { return Int(version >> 8) + "." + Int(version & 0xFF); }

// A null result means that the catalog gets no page mode entry, as for mode 0.
const char* PageModeName(int mode) {
  switch (mode) {
    case 1: return "UseOutlines";
    case 2: return "UseThumbs";
    case 3: return "UseOC";
    default: return nullptr;
  }
}

}  // namespace


// The bias follows Windows: minutes to add to local time to get UTC, so its sign is the reverse of
// the one in a PDF date. A bias of -330 gives +05'30' and a bias of 300 gives -05'00'.
std::string FormatPdfZoneSuffix(long bias) {
  const long minutes = bias <= 0 ? -bias : bias;
  char text[32];
  std::snprintf(text, sizeof text, "%c%02ld'%02ld'", bias <= 0 ? '+' : '-', minutes / 60, minutes % 60);
  return text;
}

// Gives for example D:20240305140709+01'00' for 5 March 2024, 14:07:09, with a bias of -60. The
// time must be local time, since the suffix states its distance from UTC.
std::string FormatPdfDate(const SYSTEMTIME& t, long bias) {
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text + FormatPdfZoneSuffix(bias);
}

CPdfFile::CPdfFile() : out_streams_(*this, out_), side_streams_(*this, side_) {}

// The output file is closed and stays on disk, while the side file is only a work file and is
// deleted.
CPdfFile::~CPdfFile() {
  ReleaseMeasuringFont();
  out_.Close();
  if (side_.IsOpen()) side_.CloseAndDelete(1);
}

// A null time goes back to the system clock. The time enters both CreationDate and the document
// id, so fixing it keeps both from changing with the moment of the run.
void CPdfFile::SetClockForTests(const SYSTEMTIME* local, long bias_minutes) {
  fixed_clock_ = local != nullptr;
  if (local) clock_time_ = *local;
  clock_bias_ = bias_minutes;
}

// Wraps OpenDocument so that each of its early returns can be a plain 0: the cleanup for all of
// them is here. A nesting_ of 0 stands for no open document.
int CPdfFile::Open(const TCHAR* path, const CPdfDocSettings& settings) {
  if (OpenDocument(path, settings)) return 1;
  // Nothing of a document that was refused or failed stays under its name; a file that could not
  // be created is not ours to delete.
  if (out_.IsOpen()) out_.CloseAndDelete(1);
  if (side_.IsOpen()) side_.CloseAndDelete(1);
  nesting_ = 0;
  return 0;
}

int CPdfFile::OpenDocument(const TCHAR* path, const CPdfDocSettings& settings) {
  next_object_ = 1;
  // Slot 0 is a filler, so that an object number is also its index. Real objects start at 1, and
  // the table gives entry 0 a fixed text.
  offsets_.assign(1, 0);
  offsets_.reserve(1024);
  open_in_out_ = open_in_side_ = 0;
  catalog_ = info_ = pages_root_ = pattern_space_ = -1;
  page_object_ = content_stream_ = content_length_ = -1;
  pages_.clear();
  pages_.reserve(128);
  page_boxes_.clear();
  page_boxes_.reserve(128);
  page_count_ = 0;
  fonts_.clear();
  aliases_.clear();
  page_fonts_.clear();
  side_objects_.clear();
  gstate_bodies_.clear();
  gstate_numbers_.clear();
  page_gstates_.clear();
  save_stack_.clear();
  images_.clear();
  image_cache_.clear();
  image_cache_total_ = 0;
  image_cache_on_ = 1;
  page_images_.clear();
  pattern_keys_.clear();
  pattern_objects_.clear();
  page_patterns_.clear();
  outlines_.clear();
  outline_first_ = outline_last_ = -1;
  outline_total_ = 0;
  security_.Reset();

  if (!out_.Create(path) || !side_.Create(TEXT(""))) return 0;
  // Zero means that no header has been written yet. RequireVersion then only notes the version and
  // does not seek into the file, which ChooseSecurity depends on below.
  header_digits_ = 0;

  SYSTEMTIME now;
  long bias = 0;
  if (fixed_clock_) {
    now = clock_time_;
    bias = clock_bias_;
  } else {
    GetLocalTime(&now);
    TIME_ZONE_INFORMATION zone = {};
    const DWORD kind = GetTimeZoneInformation(&zone);
    // The base bias alone is not enough: in a zone with Bias -60 and DaylightBias -60, summer time
    // gives -120, written as +02'00'.
    bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
  }
  std::string url = CommonGlobals.UrlHome;
  if (url.compare(0, 7, "http://") == 0) url.erase(0, 7);
  const std::string creator = std::string(CommonGlobals.AppTitle) + " " + url;
  TCHAR windows[260] = {};
  GetWindowsVersionText(windows, 0);
  const std::string producer = std::string(CommonGlobals.AppTitle) + " 2.46 (" + windows + ")";

  // The id is an MD5 over path, document texts, time and producer, so the same job printed at
  // another moment gets another id.
  CMd5 id;
  id.Update(path, static_cast<DWORD>(std::strlen(path)));
  for (const std::string* text : {&settings.Title, &settings.Subject, &settings.Author, &settings.Keywords, &creator})
    id.Update(text->data(), static_cast<DWORD>(text->size()));
  id.Update(&now, sizeof now);
  id.Update(producer.data(), static_cast<DWORD>(producer.size()));
  // The id is final here: the file key is made from it.
  std::memcpy(document_id_, id.GetDigest(), 16);

  fixed_level_ = settings.PdfLevel;
  required_version_ = 0x0102;
  // A level of 0 in the settings leaves the version free: it starts at 1.2 and rises with the
  // features used. Any other value is a ceiling that RequireVersion holds to.
  written_version_ = fixed_level_ ? fixed_level_ : 0x0102;

  // This has to come before the header, because 128-bit keys can raise the version, and before the
  // information object, whose strings are encrypted with a key made from its number.
  if (settings.Security && !ChooseSecurity(settings)) return 0;

  if (!Put("%PDF-")) return 0;
  header_digits_ = out_.Tell();
  // The comment line of bytes above 127 tells transfer programs that the file is binary.
  if (!Put(VersionText(written_version_) + "\n") || !Put("%\xC0\xC8\xCC\xD2\r\n")) return 0;

  info_ = BeginObject(-1);
  if (info_ < 0) return 0;
  const PdfKey key = ComputeObjectKey(info_);
  if (!Put("<<\n") || !WriteInfoString("Title", settings.Title.c_str(), key) ||
      !WriteInfoString("Subject", settings.Subject.c_str(), key) ||
      !WriteInfoString("Author", settings.Author.c_str(), key) ||
      !WriteInfoString("Keywords", settings.Keywords.c_str(), key) ||
      !WriteInfoString("Creator", creator.c_str(), key) || !WriteInfoString("Producer", producer.c_str(), key) ||
      !WriteInfoString("CreationDate", FormatPdfDate(now, bias).c_str(), key) || !Put(">>\n") || !EndObject())
    return 0;

  // Both numbers are reserved now so that other objects can refer to them. The objects themselves
  // are written by WriteCatalogAndTail, when the page list is complete.
  catalog_ = NextObjectNumber();
  pages_root_ = NextObjectNumber();

  subset_tag_counter_ = 0;
  // Folds the 16 id bytes into a 24-bit start value by XOR of three-byte pieces at 0, 3, 6, 9, 12
  // and 15. The last piece has one byte, hence the min.
  for (int i = 0; i < 16; i += 3) {
    DWORD chunk = 0;
    std::memcpy(&chunk, document_id_ + i, static_cast<std::size_t>(std::min(3, 16 - i)));
    subset_tag_counter_ ^= chunk;
  }
  // One level means an open document without an open page. CheckComplete refuses to finish at a
  // higher level.
  nesting_ = 1;
  return 1;
}

// Returns 0 when the document must not be written at all. 40-bit keys need no version check, as
// the lowest version used here is 1.2.
int CPdfFile::ChooseSecurity(const CPdfDocSettings& settings) {
  // Never a document that anybody may open when its password was asked for but could not be read.
  if (settings.PasswordUnavailable) {
    ReportInternalError("CPdfFile::Open: a password of the security settings could not be read");
    return 0;
  }
  const int bits = settings.KeyLength;
  if (bits != 40 && bits != 128) {
    // Never a document in the clear when encryption was asked for.
    const std::string step = "CPdfFile::Open: no encryption with a key of " + Int(bits) + " bits";
    ReportInternalError(step.c_str());
    return 0;
  }
  if (bits == 128) {
    const int allowed = RequireVersion(0x0104);
    // A negative answer is a failed write and ends without the message below, which is for a level
    // that forbids the feature.
    if (allowed < 0) return 0;
    if (allowed == 0) {
      QfError error;
      error.code = QfErrorCode::kNumbered;
      error.number = IDS_PLAIN_MESSAGE;
      char text[96];
      std::snprintf(text, sizeof text, "the requested PDF level %d.%d does not allow 128-bit encryption.",
                    fixed_level_ >> 8, fixed_level_ & 0xFF);
      error.detail = text;
      ReportQfError(error);
      return 0;
    }
    // The header is still to come, so RequireVersion has not touched written_version_. This also
    // covers a user who has just agreed to give up the fixed level.
    if (!fixed_level_) written_version_ = required_version_;
  }
  return security_.Setup(bits, settings.Permissions, settings.OwnerPassword, settings.UserPassword, document_id_);
}

// An empty text leaves the entry out and counts as success. The text is converted to UTF-16 first,
// then written in PDFDocEncoding if each character has a code there, otherwise as Unicode.
int CPdfFile::WriteInfoString(const char* key, const char* text, const PdfKey& object_key) {
  if (!text || !*text) return 1;
  const std::size_t length = std::strlen(text);
  // ANSI text never yields more wide characters than it has bytes, so this size is enough, and the
  // zero fill ends the loops below.
  std::vector<wchar_t> wide(length + 1, L'\0');
  AnsiToWide(wide.data(), static_cast<int>(wide.size()), text, CP_ACP);
  WORD version = 0x0102;
  for (const wchar_t* p = wide.data(); *p; ++p) {
    // The two forms of Z with caron and the euro sign joined PDFDocEncoding with PDF 1.3.
    if (*p == 0x017D || *p == 0x017E || *p == 0x20AC) version = 0x0103;
  }
  // Only a failed write stops here. When the fixed level refuses 1.3, the text is still written.
  if (RequireVersion(version) < 0) return 0;
  // The mapped bytes are PDFDocEncoding, not text of the ANSI code page: they are written as a
  // literal string as they are, without the double-byte test of ANSI texts.
  std::string mapped;
  for (const wchar_t* p = wide.data(); *p; ++p) {
    const int code = PdfDocCodePage().MapChar(static_cast<unsigned>(*p));
    // One character without a code discards the whole mapped text, because a PDF string cannot mix
    // the two encodings. The empty result selects the Unicode form below.
    if (!code) {
      mapped.clear();
      break;
    }
    mapped += static_cast<char>(code);
  }
  std::string value;
  if (mapped.empty()) {
    value = object_key.empty() ? FormatUtf16HexString(wide.data(), -1) : FormatUnicodeString(wide.data(), object_key);
  } else if (object_key.empty()) {
    value = "(";
    for (const char c : mapped) EscapePdfChar(value, static_cast<unsigned char>(c), 1);
    value += ")";
  } else {
    value = FormatEncryptedLiteral(mapped, object_key);
  }
  return Put(std::string("/") + key + " " + value + "\n");
}

// Returns 1 when the feature may be used, 0 when the fixed level forbids it and -1 when rewriting
// the header failed. Callers must keep 0 and -1 apart: the first drops a feature, the second loses
// the document.
int CPdfFile::RequireVersion(WORD version) {
  required_version_ = std::max(required_version_, version);
  if (fixed_level_) {
    // Whether the user is asked (once per process, never in unattended runs) is the program's
    // matter; without an answer the feature is dropped.
    if (fixed_level_ < version &&
        AskQfQuestion(QfQuestion::kPdfLevel, {VersionText(version), VersionText(fixed_level_)}, IDNO) == IDYES) {
      // The ceiling is gone for the rest of this document, so the repeated call takes the free
      // path and later features no longer ask.
      fixed_level_ = 0;
      return RequireVersion(version);
    }
    return version <= fixed_level_ ? 1 : 0;
  }
  if (written_version_ < required_version_ && header_digits_) {
    // The version is overwritten in place, for example 1.2 by 1.4. Both have the same length, so
    // no recorded offset moves. The seek back is vital, since the call may come in the middle of
    // an object.
    const DWORD here = out_.Tell();
    written_version_ = required_version_;
    if (!out_.Seek(header_digits_) || !Put(VersionText(written_version_) + "\n") || !out_.Seek(here)) return -1;
  }
  return 1;
}

// Mode 3, optional content, needs PDF 1.5. If the level forbids it, the document falls back to no
// page mode and the call still succeeds.
int CPdfFile::SetPageMode(int mode) {
  if (mode > 2) {
    const int r = RequireVersion(0x0105);
    if (r < 0) return 0;
    if (r == 0) mode = 0;
  }
  viewer_.PageMode = mode;
  return 1;
}

void CPdfFile::SetPageLayout(int layout, int continuous, int odd_pages_left) {
  viewer_.PageLayout = layout;
  viewer_.Continuous = continuous;
  viewer_.OddPagesLeft = odd_pages_left;
}

int CPdfFile::SetDisplayDocTitle(int on) {
  if (on) {
    const int r = RequireVersion(0x0104);
    if (r < 0) return 0;
    if (r == 0) on = 0;
  }
  viewer_.DisplayDocTitle = on;
  return 1;
}

int CPdfFile::BeginObject(int number) { return BeginObjectIn(out_, number); }

// A negative number asks for a new one; otherwise the number must have been reserved and not yet
// written. The recorded position counts from the start of the file passed in. Output and side file
// each have their own open object, so one in each may be open together.
int CPdfFile::BeginObjectIn(CPdfOutput& file, int number) {
  const DWORD position = file.Tell();
  if (number < 0) number = NextObjectNumber();
  int& open = OpenObjectIn(file);
  if (number == 0 || number >= next_object_ || open) {
    ReportInternalError(open ? "CPdfFile::BeginObject: an object is still open in this file"
                             : "CPdfFile::BeginObject: a number that was not handed out");
    return -1;
  }
  if (static_cast<std::size_t>(number) >= offsets_.size()) {
    // Capacity grows in steps of 1024, so number 1030 reserves 2048 slots. Numbers skipped on the
    // way are marked kNotWritten, as they may be reserved for later.
    offsets_.reserve((static_cast<std::size_t>(number) / 1024 + 1) * 1024);
    offsets_.resize(static_cast<std::size_t>(number) + 1, kNotWritten);
  }
  DWORD& offset = offsets_[static_cast<std::size_t>(number)];
  if (offset != kNotWritten) {
    ReportInternalError("CPdfFile::BeginObject: an object written twice");
    return -1;
  }
  offset = position;
  if (&file == &side_) side_objects_.push_back(number);
  if (!file.Write(Int(number) + " 0 obj\n")) return -1;
  open = number;
  return number;
}

int CPdfFile::EndObject() { return EndObjectIn(out_); }

int CPdfFile::EndObjectIn(CPdfOutput& file) {
  int& open = OpenObjectIn(file);
  if (!open) {
    ReportInternalError("CPdfFile::EndObject: no object is open");
    return 0;
  }
  // Cleared before the write, so a failed write does not leave the object marked as open.
  open = 0;
  return file.Write("endobj\n");
}

int CPdfFile::CheckComplete() {
  // A page or an object left unfinished would go into the table as a page without content or as
  // an offset that points at nothing: the file is not finished at all.
  if (nesting_ > 1 || open_in_out_ || open_in_side_) {
    ReportInternalError("CPdfFile::Close: a page or an object is still open");
    return 0;
  }
  for (int n = 1; n < next_object_; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    // offsets_ grows only when an object is begun, so a number reserved last and never written can
    // lie beyond its end.
    if (i >= offsets_.size() || offsets_[i] == kNotWritten) {
      ReportInternalError("CPdfFile::Close: an object was numbered but never written");
      return 0;
    }
  }
  return 1;
}

// Without a callback each step succeeds. A callback that returns 0 makes Close fail. With three
// fonts the total is 4, and the steps run from 0 to 4 at most.
int CPdfFile::StepProgress() {
  if (!progress_ || progress_step_ > progress_total_) return 1;
  return progress_(progress_step_++, progress_total_, progress_context_);
}

void CPdfFile::Abort() {
  out_.CloseAndDelete(1);
  side_.CloseAndDelete(1);
  nesting_ = 0;
}

// The fonts come before the catalog and table, because the table must follow the last object. The
// files are closed and the side file is deleted whatever the result.
int CPdfFile::Close(PdfProgressCallback callback, void* context) {
  progress_ = callback;
  if (callback) {
    progress_step_ = 0;
    progress_total_ = 1 + GetFontCount();
    progress_context_ = context;
  }
  int result = 0;
  if (StepProgress() && WriteAllFonts() && WriteCatalogAndTail() && StepProgress()) result = 1;
  out_.Close();
  side_.CloseAndDelete(1);
  if (nesting_ > 0) --nesting_;
  return result;
}

int CPdfFile::WriteCatalogAndTail() {
  // Pages root: eight references to a line.
  std::string kids = "<<\n/Type /Pages\n/Count " + Int(page_count_) + "\n/Kids [";
  for (int i = 0; i < page_count_; ++i) {
    if (i > 0) kids += i % 8 == 0 ? "\n" : " ";
    kids += Int(pages_[static_cast<std::size_t>(i)]) + " 0 R";
  }
  kids += "]\n>>\n";
  if (BeginObject(pages_root_) < 0 || !Put(kids) || !EndObject()) return 0;

  std::string catalog = "<<\n/Type /Catalog\n/Pages " + Int(pages_root_) + " 0 R\n";
  // A document with an outline opens with it shown.
  int outlines = -1;
  if (!outlines_.empty()) {
    outlines = NextObjectNumber();
    catalog += "/Outlines " + Int(outlines) + " 0 R\n";
    // This replaces the mode set by SetPageMode, so the name must be looked up after it.
    viewer_.PageMode = 1;
  }
  const char* mode = PageModeName(viewer_.PageMode);
  // Full screen takes the place of the page mode here. The named mode then goes into the viewer
  // preferences, for use when full screen is left.
  if (viewer_.FullScreen) {
    catalog += "/PageMode /FullScreen\n";
  } else if (mode) {
    catalog += std::string("/PageMode /") + mode + "\n";
  }
  const char* layout = nullptr;
  if (viewer_.PageLayout == 1) layout = viewer_.Continuous ? "OneColumn" : "SinglePage";
  if (viewer_.PageLayout == 2) {
    layout = viewer_.Continuous ? (viewer_.OddPagesLeft ? "TwoColumnLeft" : "TwoColumnRight")
                                : (viewer_.OddPagesLeft ? "TwoPageLeft" : "TwoPageRight");
  }
  if (layout) catalog += std::string("/PageLayout /") + layout + "\n";
  // The catalog needs these numbers before their objects exist. Each number taken here must also
  // be written below, or CheckComplete refuses the document.
  const int preferences = NextObjectNumber();
  catalog += "/ViewerPreferences " + Int(preferences) + " 0 R\n";
  int open_action = -1;
  // OpenPage counts from 0, and page 0 without a zoom mode is what a viewer shows anyway. A page
  // beyond the end gets an action only if a zoom mode is set.
  if (page_count_ > 0 && ((viewer_.OpenPage > 0 && viewer_.OpenPage < page_count_) || viewer_.ZoomMode != 0)) {
    open_action = NextObjectNumber();
    catalog += "/OpenAction " + Int(open_action) + " 0 R\n";
  }
  catalog += ">>\n";
  if (BeginObject(catalog_) < 0 || !Put(catalog) || !EndObject()) return 0;
  if (outlines >= 0 && !WriteOutlines(outlines)) return 0;

  std::string prefs = "<<\n/Type /ViewerPreferences\n";
  if (viewer_.FullScreen && mode) prefs += std::string("/NonFullScreenPageMode /") + mode + "\n";
  if (viewer_.DisplayDocTitle) prefs += "/DisplayDocTitle true\n";
  if (viewer_.HideMenubar) prefs += "/HideMenubar true\n";
  if (viewer_.HideToolbar) prefs += "/HideToolbar true\n";
  if (viewer_.HideWindowUI) prefs += "/HideWindowUI true\n";
  if (viewer_.CenterWindow) prefs += "/CenterWindow true\n";
  if (viewer_.FitWindow) prefs += "/FitWindow true\n";
  prefs += ">>\n";
  if (BeginObject(preferences) < 0 || !Put(prefs) || !EndObject()) return 0;

  if (open_action >= 0 && !WriteOpenAction(open_action)) return 0;
  if (pattern_space_ >= 0 &&
      (BeginObject(pattern_space_) < 0 || !Put("[/Pattern /DeviceRGB]\n") || !EndObject()))
    return 0;
  if (!WriteGraphicsStateObjects()) return 0;
  // The encryption dictionary itself is never encrypted: readers need it to make the keys.
  int encrypt = -1;
  if (security_.GetKeyBits()) {
    encrypt = BeginObject(-1);
    if (encrypt < 0 || !Put(security_.DictionaryBody()) || !EndObject()) return 0;
  }
  // Must stand after the last object and before the table, so that each entry has a real offset.
  if (!CheckComplete()) return 0;

  const DWORD xref = out_.Tell();
  std::string table = "xref\n0 " + Int(next_object_) + "\n0000000000 65535 f\r\n";
  table.reserve(table.size() + static_cast<std::size_t>(next_object_) * 20);
  for (int n = 1; n < next_object_; ++n) {
    char entry[32];
    const std::size_t i = static_cast<std::size_t>(n);
    // Each entry must be exactly 20 bytes, since readers reach entry n by multiplication: 10
    // digits, a space, 5 digits, a space, the letter and two bytes of line end. Offset 1234 gives
    // 0000001234 00000 n.
    std::snprintf(entry, sizeof entry, "%010lu %05d n\r\n", static_cast<unsigned long>(offsets_[i]), 0);
    table += entry;
  }
  const std::string id = FormatHexString(document_id_, 16);
  // The two ids are equal in a newly written file; a later update would change the second. These
  // are the same bytes that went into the encryption setup, and a reader needs them to make the
  // key.
  table += "trailer\n<<\n/Size " + Int(next_object_) + "\n/Info " + Int(info_) + " 0 R\n/Root " + Int(catalog_) +
           " 0 R\n/ID [" + id + id + "]\n";
  if (encrypt >= 0) table += "/Encrypt " + Int(encrypt) + " 0 R\n";
  table += ">>\nstartxref\n" + Int(static_cast<long>(xref)) + "\n%%EOF\n";
  return Put(table) && out_.Flush();
}

// Requires at least one page, which the caller has checked. With zoom mode 3 and OpenPage 12 in a
// document of five pages, the index becomes 4.
int CPdfFile::WriteOpenAction(int number) {
  // An open page beyond the last page points at the last page.
  int index = viewer_.OpenPage;
  if (index >= page_count_) index = page_count_ - 1;
  if (index < 0) index = 0;
  // ZoomValue has two meanings: in modes 1 to 3 any value but 0 selects fitting to the bounding
  // box of the contents, in mode 4 it is a percentage, so 150 becomes the factor 1.5.
  const bool boxed = viewer_.ZoomValue != 0;
  std::string tail = "/XYZ null null ";
  switch (viewer_.ZoomMode) {
    case 1: tail = boxed ? "/FitBH" : "/FitH"; break;
    case 2: tail = boxed ? "/FitBV" : "/FitV"; break;
    case 3: tail = boxed ? "/FitB" : "/Fit"; break;
    case 4: tail += FormatPdfDouble(viewer_.ZoomValue / 100.0); break;
    default: tail += "null"; break;
  }
  if (viewer_.ZoomMode >= 1 && viewer_.ZoomMode <= 3) tail += " null";
  return BeginObject(number) >= 0 &&
         Put("<<\n/D [" + Int(pages_[static_cast<std::size_t>(index)]) + " 0 R " + tail + "] /S /GoTo\n>>\n") &&
         EndObject();
}

// Bodies and numbers are parallel lists, and the same index in both means the same state.
int CPdfFile::WriteGraphicsStateObjects() {
  for (std::size_t i = 0; i < gstate_bodies_.size(); ++i) {
    // A state registered but never used on a page has no number and is left out.
    if (gstate_numbers_[i] <= 0) continue;
    if (BeginObject(gstate_numbers_[i]) < 0 || !Put("<<\n/Type /ExtGState\n" + gstate_bodies_[i] + "\n>>\n") ||
        !EndObject())
      return 0;
  }
  return 1;
}
