// Documents and pages: the job file's frame around the drawing records (signature, header, page
// starts and ends, the trailer with the page table), and the dispatcher's part in each document:
// it learns of the start, names the job file, and at the end receives the file or withdraws the
// job. The spooler's own job is cancelled at every end, so no byte reaches the printer's port.
// The kernel build writes the same frame into the spool data behind its settings prefix, with the
// length patches in the trailer; it has no dispatcher and leaves the spooler's job alone, since
// the spool data is what the job makes.
#include "engine/ddi.h"

#include <winspool.h>

#include <algorithm>
#include <cstring>

#include "common/dispatcherclient.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/papers.h"
#include "common/memory.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "common/titles.h"
#include "driver/driver.h"
#include "driver/guard.h"
#include "driver/kernel.h"
#include "driver/paths.h"
#include "driver/spooler.h"
#include "driver/text.h"
#include "driver/writer.h"

namespace {

#ifdef QF_KERNEL_BUILD
constexpr DWORD kHeaderWord = kQfUnicodeFlag | kQfFileVersion;  // 0x8000000C
#else
constexpr DWORD kHeaderWord = kQfUnicodeFlag | kQfUserModeFlag | kQfFileVersion;  // 0xC000000C
#endif
constexpr WORD kTocFormat = 5;
constexpr DWORD kTocOffsetLimit = 0x10000000;  // offsets below fit in 28 bits

void FreePageTable(QfJobState& j) {
  while (QfPageNode* n = j.first_node) {
    j.first_node = n->next;
    DriverFree(n);
  }
  j.last_node = nullptr;
  j.current_entry = nullptr;
}

int WriteEmptyRecord(QfPdev* pdev, BYTE type) { return WriteRecord(pdev, type, 0, nullptr); }

int WriteFrameStart(QfPdev* pdev) {
  const DWORD header_word = kHeaderWord;
  BYTE header[6];
  std::memcpy(header, &header_word, 4);
  std::memcpy(header + 4, &kQfDriverVersion, 2);
  return WriteJobData(pdev, "TAVN", 4) && WriteRecord(pdev, OpHeader, sizeof header, header) &&
         WriteEmptyRecord(pdev, OpDocStart);
}

// What a new document starts from: no record written yet.
void ClearRecordBookkeeping(QfJobState& j) {
  j.last_type = 0;
  j.last_fill = RECTL{};
  j.last_rop = 0;
  j.last_dest = j.last_source = RECTL{};
  j.stream_offset = 0;
  j.longest_record = 0;
}

int MarkDocumentOpen(QfJobState& j) {
  j.portrait_bounds = kEmptyBoundsRect16;
  j.other_bounds = kEmptyBoundsRect16;
  j.doc_open = 1;
  j.page_start = 0;
  j.page_count = 0;
  return 1;
}

// What an ended document leaves: its page table freed, its counters and flags cleared.
void ClearDocumentState(QfPdev* pdev) {
  QfJobState& j = pdev->job;
  FreePageTable(j);
  j.brush_records = j.font_records = j.font_file_records = j.largest_figure = 0;
  ResetFontFileIds(pdev);
  j.failed = 0;
  j.doc_open = 0;
  j.page_start = 0;
  j.page_count = 0;
  j.stream_offset = 0;
  j.longest_record = 0;
  j.output_name[0] = 0;
}

#ifdef QF_KERNEL_BUILD

void FreePatches(QfJobState& j) {
  while (QfPatchNode* n = j.first_patch) {
    j.first_patch = n->next;
    DriverFree(n);
  }
  j.last_patch = nullptr;
}

// One record per node that holds pairs, in list order; never compressed (the reader applies them
// before anything is inflated).
int WritePatchRecords(QfPdev* pdev) {
  for (const QfPatchNode* n = pdev->job.first_patch; n; n = n->next) {
    if (!n->count) continue;
    if (!BeginRecord(pdev, OpPatchList, n->count * sizeof(QfPatchPair), 1) ||
        !WriteJobData(pdev, n->pairs, n->count * sizeof(QfPatchPair)) || !EndRecord(pdev))
      return 0;
  }
  return 1;
}

#else

// Closes, deletes and forgets the job file of an earlier or a failed document.
void DropJobFile(QfJobState& j) {
  if (!j.job_file) return;
  j.job_file->CloseAndDelete(1);
  delete j.job_file;
  j.job_file = nullptr;
}

#endif

int WriteTrailer(QfPdev* pdev) {
  QfJobState& j = pdev->job;
  if (!WriteEmptyRecord(pdev, OpDocEnd) || !WriteEmptyRecord(pdev, OpEndOfData)) return 0;
  pdev->settings.priv.Compression = 0;
  const DWORD trailer_start = j.stream_offset;
  if (!WritePageTableRecord(pdev)) return 0;
  if (j.title[0] && !WriteRecordStringW(pdev, OpTitle, j.title)) return 0;
  char app[sizeof pdev->settings.priv.AppName + 1] = {};
  std::memcpy(app, pdev->settings.priv.AppName, sizeof pdev->settings.priv.AppName);
  if (app[0] && !WriteRecordStringA(pdev, OpAppName, app)) return 0;
  if (j.output_name[0] && !WriteRecordStringW(pdev, OpOutputName, j.output_name)) return 0;
  for (const QfNameValueBlock* b = j.name_values; b; b = b->next)
    if (!WriteRecord(pdev, OpNameValues, b->size, b->bytes)) return 0;
#ifdef QF_KERNEL_BUILD
  if (!WritePatchRecords(pdev)) return 0;
#endif
  return WriteRecord(pdev, OpTrailerEnd, 4, &trailer_start);
}

}  // namespace

#ifdef QF_KERNEL_BUILD

int StartDocJob(QfPdev* pdev, const WCHAR* name, DWORD job_id) {
  QfJobState& j = pdev->job;
  if (name) {
    WStrCopyBounded(j.title, 256, name);
    CleanupJobName(j.title, true);  // no case-lowering call here
  }
  j.job_id = job_id;
  ClearRecordBookkeeping(j);
  FreePageTable(j);
  FreePatches(j);
  j.first_node = static_cast<QfPageNode*>(DriverAlloc(sizeof(QfPageNode), 1));
  j.first_patch = static_cast<QfPatchNode*>(DriverAlloc(sizeof(QfPatchNode), 1));
  j.last_node = j.first_node;
  j.last_patch = j.first_patch;
  if (!j.first_node || !j.first_patch) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    j.failed = 1;
    return 0;
  }
  const DWORD prefix[2] = {kSpoolPrefixSize, kSpoolPrefixVersion};
  if (!WriteJobData(pdev, prefix, sizeof prefix) || !WriteJobData(pdev, &pdev->settings, sizeof pdev->settings)) {
    j.failed = 1;
    return 0;
  }
  // Offsets count from the stream's signature, so the stream is a job file once the prefix is off.
  j.stream_offset = 0;
  if (!WriteFrameStart(pdev)) {
    j.failed = 1;
    return 0;
  }
  return MarkDocumentOpen(j);
}

#else

int StartDocJob(QfPdev* pdev, const WCHAR* name, DWORD job_id) {
  QfJobState& j = pdev->job;
  if (name) {
    WStrCopyBounded(j.title, 256, name);
    CleanupJobName(j.title);
  }
  auto fail = [&] {
    DropJobFile(j);
    if (j.job_id) {
      if (j.dispatcher) j.dispatcher->AbortDoc();
      j.job_id = 0;
    }
    j.failed = 1;
    return 0;
  };
  if (!j.dispatcher) {
    j.dispatcher = new (std::nothrow) CDispatcher(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase);
    if (!j.dispatcher) {
      ReportInternalText(TEXT("could not create a CDispatcher object"));
      return fail();
    }
  }
  if (!j.dispatcher->StartDoc(pdev->printer, L"", j.printer_name, reinterpret_cast<const DEVMODE*>(&pdev->settings),
                              sizeof(DriverDevMode), job_id, j.title))
    return fail();
  j.job_id = job_id;
  DropJobFile(j);
  // The dispatcher names the file; only a file in this printer's jobs folder is taken (else a
  // temporary file of our own).
  WCHAR path[MAX_PATH] = {};
  if (!j.dispatcher->GetPrinterJobFileName(j.printer_name, path, MAX_PATH)) return fail();
  j.job_file = OpenFile(path, File::kCreate);
  if (!j.job_file) return fail();
  ClearRecordBookkeeping(j);
  FreePageTable(j);
  j.first_node = static_cast<QfPageNode*>(DriverAlloc(sizeof(QfPageNode), 1));
  if (!j.first_node) {
    DriverSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return fail();
  }
  j.last_node = j.first_node;
  if (!WriteFrameStart(pdev)) return fail();
  return MarkDocumentOpen(j);
}

#endif

int StartPageRecord(QfPdev* pdev) {
  QfJobState& j = pdev->job;
  // No page outside a document (a start without name and job id opened none).
  if (!j.doc_open || !j.last_node) {
    j.failed = 1;
    return 0;
  }
  if (j.last_node->count == kPageNodeEntries) {
    auto* node = static_cast<QfPageNode*>(DriverAlloc(sizeof(QfPageNode), 1));
    if (!node) {
      DriverSetLastError(ERROR_NOT_ENOUGH_MEMORY);
      j.failed = 1;
      return 0;
    }
    j.last_node->next = node;
    j.last_node = node;
  }
  QfPageEntry* e = &j.last_node->entries[j.last_node->count++];
  RECT paper, printable;
  GetPaperRect(&pdev->settings, &paper);
  GetPrintableRect(&pdev->settings, &printable);
  e->offset = j.stream_offset;
  e->paper_code = pdev->settings.dm.dmPaperSize;
  e->orientation = static_cast<BYTE>(pdev->settings.dm.dmOrientation);
  e->flags = 0;
  e->paper_width = static_cast<std::int16_t>(paper.right - paper.left);
  e->paper_length = static_cast<std::int16_t>(paper.bottom - paper.top);
  RectToRect16(printable, &e->page_rect, 1);
  e->content_rect = Rect16{};
  j.current_entry = e;
  j.page_area = Rect16{0, 0, static_cast<std::int16_t>(e->page_rect.right - e->page_rect.left),
                       static_cast<std::int16_t>(e->page_rect.bottom - e->page_rect.top)};
  j.page_bounds = kEmptyBoundsRect16;
  if (!WriteEmptyRecord(pdev, OpPageStart)) return 0;
  j.page_start = j.stream_offset;
  SetClipNone(pdev);
  j.graphics.valid = 0;
  j.text.valid = 0;
  return 1;
}

int EndPageRecord(QfPdev* pdev) {
  QfJobState& j = pdev->job;
  j.page_start = 0;
  ++j.page_count;
  if (!WriteEmptyRecord(pdev, OpPageEnd)) return 0;
  if (j.current_entry) j.current_entry->content_rect = j.page_bounds;
  Rect16* doc_bounds = pdev->settings.dm.dmOrientation == DMORIENT_PORTRAIT ? &j.portrait_bounds : &j.other_bounds;
  UnionRect16(*doc_bounds, j.page_bounds, doc_bounds);
  return 1;
}

// The page table counts the ended pages and holds their entries; a page still open when the
// document ends has an entry that is left out, so that count and entries agree.
int WritePageTableRecord(QfPdev* pdev) {
  QfJobState& j = pdev->job;
  const DWORD pages = static_cast<DWORD>(j.page_count);
  QfToc toc{};
  toc.format = kTocFormat;
  toc.flags = j.stream_offset < kTocOffsetLimit ? kQfTocOffsetIds : 0;
  toc.longest_record = j.longest_record;
  toc.brush_count = j.brush_records;
  toc.font_count = j.font_records;
  toc.font_file_count = j.font_file_records;
  toc.largest_path = j.largest_figure;
  toc.largest_clip = j.largest_clip;
  toc.resolution = pdev->settings.priv.Resolution;
  toc.portrait_content = j.portrait_bounds;
  toc.landscape_content = j.other_bounds;
  toc.page_count = pages;
  if (!BeginRecord(pdev, OpToc, sizeof toc + sizeof(QfPageEntry) * pages, 0) || !WriteJobData(pdev, &toc, sizeof toc))
    return 0;
  DWORD written = 0;
  for (const QfPageNode* n = j.first_node; n && written < pages; n = n->next) {
    const DWORD take = std::min(n->count, pages - written);
    if (!WriteJobData(pdev, n->entries, take * sizeof(QfPageEntry))) return 0;
    written += take;
  }
  if (written != pages) {
    j.failed = 1;
    return 0;
  }
  return EndRecord(pdev);
}

#ifdef QF_KERNEL_BUILD

int EndDocJob(QfPdev* pdev) {
  QfJobState& j = pdev->job;
  const WORD compression = pdev->settings.priv.Compression;
  int success = !j.failed;
  if (j.doc_open && !j.failed) success = WriteTrailer(pdev) && !j.failed;
  pdev->settings.priv.Compression = compression;
  DiscardCompressedBody(pdev);
  // A stream whose trailer could not be completed says so at its end (the failed flag keeps the
  // writer from it, so it goes out directly).
  if (!success && j.doc_open) {
    const DWORD no_trailer = kQfNoTrailer;
    DWORD written = 0;
    WriteSpoolDirect(pdev, &no_trailer, sizeof no_trailer, &written);
  }
  ClearDocumentState(pdev);
  FreePatches(j);
  j.job_id = 0;
  return success;
}

#else

int EndDocJob(QfPdev* pdev) {
  QfJobState& j = pdev->job;
  const WORD compression = pdev->settings.priv.Compression;
  int success = 0;
  WCHAR path[MAX_PATH] = {};
  if (j.job_file) {
    WStrCopyBounded(path, MAX_PATH, j.job_file->GetPath());
    int trailer = 1;
    if (j.doc_open && !j.failed) trailer = WriteTrailer(pdev);
    success = !j.failed && trailer;
  }
  pdev->settings.priv.Compression = compression;
  DiscardCompressedBody(pdev);
  if (!success && j.doc_open) WriteJobU32(pdev, kQfNoTrailer);
  if (j.job_file) {
    j.job_file->Close();
    if (!j.doc_open || !success) DeleteFileQuiet(path, 1);
    delete j.job_file;
    j.job_file = nullptr;
  }
  const int pages = j.page_count;
  ClearDocumentState(pdev);
  // The dispatcher receives the file of a document with pages; any other document is withdrawn.
  int handed_over = 0;
  if (success) {
    if (pages == 0) {
      DeleteFileQuiet(path, 1);
    } else if (j.dispatcher) {
      if (j.dispatcher->EndDoc(path))
        handed_over = 1;
      else
        success = 0;
    } else {
      handed_over = 1;
    }
  }
  if (handed_over) {
    j.job_id = 0;
  } else if (j.dispatcher) {
    j.dispatcher->AbortDoc();
    j.job_id = 0;
  } else {
    j.job_id = 0;
  }
  return success;
}

#endif

BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  QfPdev* pdev = PdevFromSurface(pso, 1, 1);
  if (!pdev) return FALSE;
  return Guarded(pdev, FALSE, [&]() -> BOOL {
    if (pdev->job.doc_open || (!pwszDocName && !dwJobId)) return TRUE;
#ifdef QF_KERNEL_BUILD
    // The kernel build asks nobody for the job: the engine's name and id are the document's.
    return StartDocJob(pdev, pwszDocName, dwJobId);
#else
    WCHAR name[256] = {};
    const WCHAR* use = pwszDocName;
    const std::vector<BYTE> record = dwJobId ? SpoolerJobRecord(pdev->printer, dwJobId, 2) : std::vector<BYTE>();
    if (record.size() >= sizeof(JOB_INFO_2W)) {
      const auto* info = reinterpret_cast<const JOB_INFO_2W*>(record.data());
      if (info->pDocument && info->pDocument[0]) {
        WStrCopyBounded(name, 256, info->pDocument);
        use = name;
      }
    }
    return StartDocJob(pdev, use, dwJobId);
#endif
  });
}

BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
  QfPdev* pdev = PdevFromSurface(pso, 1, 0);
  if (!pdev) return FALSE;
  return Guarded(pdev, FALSE, [&]() -> BOOL { return StartPageRecord(pdev); });
}

BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
  QfPdev* pdev = PdevFromSurface(pso, 1, 0);
  if (!pdev) return FALSE;
  return Guarded(pdev, FALSE, [&]() -> BOOL { return EndPageRecord(pdev); });
}

BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  QfPdev* pdev = PdevFromSurface(pso, 1, 1);
  if (!pdev) return FALSE;
  return Guarded(static_cast<QfPdev*>(nullptr), FALSE, [&]() -> BOOL {
    if (fl & ED_ABORTDOC) pdev->job.failed = 1;
#ifdef QF_KERNEL_BUILD
    // The spool data is what the job makes: the job stays.
    return EndDocJob(pdev);
#else
    const DWORD job_id = pdev->job.job_id;
    const BOOL result = EndDocJob(pdev);
    if (job_id) Spooler().ControlJob(pdev->printer, job_id, 0, nullptr, JOB_CONTROL_CANCEL);
    return result;
#endif
  });
}
