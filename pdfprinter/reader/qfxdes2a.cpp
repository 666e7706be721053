// The reader library qfxdes2a: its start-up in the process that loads it and the flat interface by
// which the handler library reads, edits and draws job files. Every handle is a page renderer
// (CQfRender); the exports are a thin layer over it. A null handle never fails: each export then
// answers its neutral result, and no exception leaves an export.
#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/handle.h"
#include "codec/codec.h"
#include "common/atm.h"
#include "common/globals.h"
#include "common/msgbox.h"
#include "common/report_box.h"
#include "common/strconv.h"
#include "reader/render.h"

// What a caller hands to QfSetCallback: called with the handle, the record descriptor (index 0)
// or the text item (index 1), and the caller's value.
using QfReaderCallback = int(WINAPI*)(void* handle, const void* item, DWORD user);

namespace {

// Whether Adobe Type Manager runs, for the fonts of the job files; from start to end of the module.
CAtmClient* g_atm = nullptr;
// What the job-file class reports goes to the package's message boxes.
MsgBoxReportSink* g_reports = nullptr;
QfErrorSink* g_previous_sink = nullptr;

// The callers' callbacks, kept per handle and index: the player calls its own convention, the
// callers expect the Windows API's. Handles on different threads share this table.
struct CallbackEntry {
  QfReaderCallback function = nullptr;
  DWORD user = 0;
};
std::mutex g_callback_lock;
std::map<std::pair<const CQfFile*, int>, CallbackEntry>* g_callbacks = nullptr;

int CallCaller(CQfFile* file, const QfOpcode* item, LPARAM user) {
  const CallbackEntry* entry = reinterpret_cast<const CallbackEntry*>(user);
  return entry->function(static_cast<CQfRender*>(file), item, entry->user);
}

void ForgetCallbacks(const CQfFile* file, int index) {
  std::lock_guard<std::mutex> hold(g_callback_lock);
  if (!g_callbacks) return;
  for (int i = 0; i < 2; ++i) {
    if (index < 0 || index == i) g_callbacks->erase({file, i});
  }
}

// Start-up: the common library for this module (which loads the resource library and checks its
// version; a failure refuses the load), the gzip and raw deflate codecs only (the zlib-framed
// codec, which the PDF writer uses, is not the reader's), the ATM client.
BOOL InitInstance(HINSTANCE instance) {
  if (!InitCommonLibrary(instance)) return FALSE;
  CodecList.Remove(CodecZlib);
  if (!CodecList.Find(CodecGzip) || !CodecList.Find(CodecDeflate)) return FALSE;
  g_atm = new (std::nothrow) CAtmClient;
  g_reports = new (std::nothrow) MsgBoxReportSink;
  if (g_reports) g_previous_sink = SetQfErrorSink(g_reports);
  g_callbacks = new (std::nothrow) std::map<std::pair<const CQfFile*, int>, CallbackEntry>;
  return TRUE;
}

void ExitInstance() {
  delete g_callbacks;
  g_callbacks = nullptr;
  if (g_reports) SetQfErrorSink(g_previous_sink);
  delete g_reports;
  g_reports = nullptr;
  delete g_atm;
  g_atm = nullptr;
  FreeResourceDll();
}

// Runs `work` on the handle's renderer; the neutral result for a null handle or when anything
// throws.
template <class R, class F>
R With(void* handle, R neutral, F work) {
  if (!handle) return neutral;
  try {
    return work(*static_cast<CQfRender*>(handle));
  } catch (...) {
    return neutral;
  }
}

template <class F>
void WithVoid(void* handle, F work) {
  if (!handle) return;
  try {
    work(*static_cast<CQfRender*>(handle));
  } catch (...) {
  }
}

// A page counts all pages, the deleted ones included.
bool InRange(const CQfRender& r, int page) { return page >= 0 && static_cast<DWORD>(page) < r.GetNumPages(1); }

char g_empty[1] = {};

// The PASSTHROUGH escape, by which the package's own printer driver learns which installed family
// name stands for which face of the job.
constexpr int kPassThrough = 19;
constexpr DWORD kDumpLimit = 32767;
constexpr int kDumpNameMax = 31;

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return InitInstance(instance);
  if (reason == DLL_PROCESS_DETACH) ExitInstance();
  return TRUE;
}

// ---- opening, closing and file facts ----

void* WINAPI QfOpenFile(const char* path, int read_write, int delete_on_close) {
  if (!path) return nullptr;
  CQfRender* render = nullptr;
  try {
    render = new (std::nothrow) CQfRender;
  } catch (...) {
    render = nullptr;
  }
  if (!render) {
    MsgBoxInternalError("could not create memory for the Tavrin file");
    return nullptr;
  }
  int opened = 0;
  try {
    opened = render->Open(path, read_write ? 1 : 0, delete_on_close ? 1 : 0, nullptr);
  } catch (...) {
    opened = 0;
  }
  if (!opened) {
    delete render;
    return nullptr;
  }
  return render;
}

void WINAPI QfCloseFile(void* h) {
  if (!h) return;
  CQfRender* render = static_cast<CQfRender*>(h);
  ForgetCallbacks(render, -1);
  try {
    delete render;
  } catch (...) {
  }
}

const char* WINAPI QfGetFileName(void* h) {
  return With(h, static_cast<const char*>(g_empty), [](CQfRender& r) { return r.IsOpen() ? r.GetPath() : g_empty; });
}

const char* WINAPI QfGetJobName(void* h) {
  return With(h, static_cast<const char*>(g_empty), [](CQfRender& r) { return r.GetJobName(); });
}

int WINAPI QfSetJobName(void* h, const char* name) {
  return With(h, 0, [name](CQfRender& r) { return r.SetJobName(name ? name : ""); });
}

const char* WINAPI QfGetComputerName(void* h) {
  return With(h, static_cast<const char*>(g_empty), [](CQfRender& r) { return r.GetComputerName(); });
}

const char* WINAPI QfGetPrintToFile(void* h) {
  return With(h, static_cast<const char*>(g_empty), [](CQfRender& r) { return r.GetOutputName(); });
}

int WINAPI QfGetModuleName(void* h, char* out, int size) {
  if (out && size > 0) out[0] = 0;
  return With(h, 0, [out, size](CQfRender& r) {
    if (!out || size <= 0) return 0;
    char name[33] = {};
    r.GetAppName(name, sizeof name);
    StrCopyBounded(out, size, name);
    return static_cast<int>(static_cast<unsigned char>(out[0]));
  });
}

HANDLE WINAPI QfGetFileHandle(void* h) {
  return With(h, static_cast<HANDLE>(nullptr), [](CQfRender& r) { return r.GetHandle(); });
}

DWORD WINAPI QfGetFileSize(void* h) {
  return With(h, DWORD{0}, [](CQfRender& r) { return r.GetFileSize(); });
}

DWORD WINAPI QfGetFileVer(void* h) {
  return With(h, DWORD{0}, [](CQfRender& r) { return r.GetHeader().version & 0xFFFFFF; });
}

WORD WINAPI QfGetDriverVer(void* h) {
  return With(h, WORD{0}, [](CQfRender& r) { return r.GetHeader().driver_version; });
}

int WINAPI QfIsUnicode(void* h) {
  return With(h, 0, [](CQfRender& r) { return r.GetHeader().unicode ? 1 : 0; });
}

WORD WINAPI QfGetResolution(void* h) {
  return With(h, WORD{0}, [](CQfRender& r) { return r.GetResolution(); });
}

int WINAPI QfGetReadWrite(void* h) {
  return With(h, 0, [](CQfRender& r) { return r.GetReadWrite(); });
}

void WINAPI QfSetReadWrite(void* h, int on) {
  WithVoid(h, [on](CQfRender& r) { r.SetReadWrite(on); });
}

int WINAPI QfIsFileDeleted(void* h) {
  return With(h, 0, [](CQfRender& r) {
    const QfToc* t = r.GetToc();
    return t && (t->flags & kQfTocAllDeleted) ? 1 : 0;
  });
}

const QfToc* WINAPI QfGetToc(void* h) {
  return With(h, static_cast<const QfToc*>(nullptr), [](CQfRender& r) { return r.GetToc(); });
}

int WINAPI QfSetToc(void* h, const QfToc* toc) {
  return With(h, 0, [toc](CQfRender& r) { return toc ? r.SetToc(toc) : 0; });
}

// ---- pages ----

DWORD WINAPI QfGetNumPages(void* h, int all) {
  return With(h, DWORD{0}, [all](CQfRender& r) { return r.GetNumPages(all ? 1 : 0); });
}

int WINAPI QfIsBlankPage(void* h, int page) {
  return With(h, 0, [page](CQfRender& r) { return !InRange(r, page) || r.IsBlankPage(page) ? 1 : 0; });
}

int WINAPI QfIsDeletedPage(void* h, int page) {
  return With(h, 0, [page](CQfRender& r) { return InRange(r, page) ? r.IsDeletedPage(page) : 0; });
}

BYTE WINAPI QfGetPageFlags(void* h, int page) {
  return With(h, BYTE{0}, [page](CQfRender& r) { return InRange(r, page) ? r.GetPageFlags(page) : BYTE{0}; });
}

WORD WINAPI QfGetOrientation(void* h, int page) {
  return With(h, WORD{1}, [page](CQfRender& r) {
    return InRange(r, page) ? static_cast<WORD>(r.GetOrientation(page)) : WORD{1};
  });
}

void WINAPI QfGetPaperSize(void* h, int page, short* code, int* size) {
  if (code) *code = static_cast<short>(CommonGlobals.DefaultPaper);
  if (size) size[0] = size[1] = 0;
  WithVoid(h, [page, code, size](CQfRender& r) {
    if (!InRange(r, page)) return;
    SIZE paper{};
    const int paper_code = r.GetPaperSize(page, &paper);
    if (code) *code = static_cast<short>(paper_code);
    if (size) {
      size[0] = paper.cx;
      size[1] = paper.cy;
    }
  });
}

int WINAPI QfGetPaperRect(void* h, int page, RECT* out) {
  if (out) SetRectEmpty(out);
  return With(h, 0, [page, out](CQfRender& r) {
    if (out && InRange(r, page)) r.GetPaperRect(page, out);
    return 1;
  });
}

int WINAPI QfGetPageRect(void* h, int page, RECT* out) {
  if (out) SetRectEmpty(out);
  return With(h, 0, [page, out](CQfRender& r) {
    if (out && InRange(r, page)) r.GetPageRect(page, out);
    return 1;
  });
}

int WINAPI QfGetPageContent(void* h, int page, RECT* out) {
  if (out) SetRectEmpty(out);
  return With(h, 0, [page, out](CQfRender& r) {
    if (out && InRange(r, page)) r.GetPageContent(page, out);
    return 1;
  });
}

int WINAPI QfGetDocContent(void* h, int index, RECT* out) {
  if (out) SetRectEmpty(out);
  return With(h, 0, [index, out](CQfRender& r) {
    if (out) r.GetDocContent(index, out);
    return 1;
  });
}

// Paper trays are not kept in job files.
int WINAPI QfGetPaperTray(void*, int, short* bin, char* name) {
  if (bin) *bin = 0;
  if (name) *name = 0;
  return 0;
}

int WINAPI QfGetPaperTrayMap(void*) { return 0; }

// ---- page edits ----

int WINAPI QfDeletePage(void* h, int page) {
  return With(h, 0, [page](CQfRender& r) { return InRange(r, page) ? r.DeletePage(page) : 0; });
}

int WINAPI QfUndeletePage(void* h, int page) {
  return With(h, 0, [page](CQfRender& r) { return InRange(r, page) ? r.UndeletePage(page) : 0; });
}

int WINAPI QfDeleteAllPages(void* h) {
  return With(h, 0, [](CQfRender& r) { return r.DeleteAllPages(); });
}

int WINAPI QfUndeleteAllPages(void* h) {
  return With(h, 0, [](CQfRender& r) { return r.UndeleteAllPages(); });
}

int WINAPI QfInsertPage(void* h, int index) {
  // A negative index counts as beyond the end: the page is appended.
  return With(h, 0, [index](CQfRender& r) { return r.InsertPage(index < 0 ? 0xFFFFFFFF : static_cast<DWORD>(index)); });
}

int WINAPI QfSetAppData(void* h, DWORD id, const void* data, int length) {
  return With(h, 0, [id, data, length](CQfRender& r) {
    const bool none = !data || length <= 0;
    return r.SetAppDataAndSave(id, none ? nullptr : data, none ? 0 : static_cast<DWORD>(length));
  });
}

// ---- drawing and options ----

int WINAPI QfDrawPage(void* h, int page, HDC dc, const RECT* target, int scale_mode, int offscreen, HBITMAP* bitmap) {
  return With(h, 0, [=](CQfRender& r) {
    return InRange(r, page) ? r.DrawPage(page, dc, target, scale_mode, offscreen, bitmap) : 0;
  });
}

void WINAPI QfScalePage(void* h, int page, const RECT* target, int scale_mode, RECT* source, RECT* placed) {
  if (source) SetRectEmpty(source);
  if (placed) SetRectEmpty(placed);
  WithVoid(h, [=](CQfRender& r) {
    if (!target || !source || !placed || page < 0) return;
    r.ScalePage(page, *target, scale_mode, source, placed);
  });
}

void WINAPI QfAntiAlias(void* h, int level) {
  WithVoid(h, [level](CQfRender& r) { r.AntiAlias(level); });
}

void WINAPI QfEnablePathEscapes(void* h, int on) {
  WithVoid(h, [on](CQfRender& r) { r.EnablePathEscapes(on); });
}

void WINAPI QfEnableXorReduction(void* h, int mask) {
  WithVoid(h, [mask](CQfRender& r) { r.EnableXorReduction(mask); });
}

void WINAPI QfSetColoredTextType(void* h, int type) {
  WithVoid(h, [type](CQfRender& r) { r.SetColoredTextType(type); });
}

void WINAPI QfSetEmbFontGraphics(void* h, int on) {
  WithVoid(h, [on](CQfRender& r) { r.SetEmbFontGraphics(on); });
}

void WINAPI QfSetRespaceText(void* h, int on) {
  WithVoid(h, [on](CQfRender& r) { r.SetRespaceText(on); });
}

int WINAPI QfSetCallback(void* h, DWORD index, QfReaderCallback callback, DWORD user) {
  return With(h, 0, [index, callback, user](CQfRender& r) {
    if (index > 1) return 0;
    if (!callback) {
      r.ClearCallback(static_cast<int>(index));
      ForgetCallbacks(&r, static_cast<int>(index));
      return 1;
    }
    std::lock_guard<std::mutex> hold(g_callback_lock);
    if (!g_callbacks) return 0;
    // The node stays where it is while it is in the table: the player holds its address.
    CallbackEntry& entry = (*g_callbacks)[{&r, static_cast<int>(index)}];
    entry.function = callback;
    entry.user = user;
    return r.SetCallback(static_cast<int>(index), CallCaller, reinterpret_cast<LPARAM>(&entry));
  });
}

void WINAPI QfClearCallback(void* h, DWORD index) {
  WithVoid(h, [index](CQfRender& r) {
    if (index > 1) return;
    r.ClearCallback(static_cast<int>(index));
    ForgetCallbacks(&r, static_cast<int>(index));
  });
}

int WINAPI QfParseObjects(void* h) {
  return With(h, 0, [](CQfRender& r) { return r.ParseObjects() ? 1 : 0; });
}

// ---- fonts, application data and text ----

// With a buffer, `count` says on entry how many descriptions it has room for (the count the call
// without a buffer gave): a job whose font records outnumber its page table's count is not copied
// past the caller's buffer.
int WINAPI QfEnumFonts(void* h, LOGFONTA* buffer, DWORD* count) {
  return With(h, 0, [buffer, count](CQfRender& r) {
    if (!count) return 0;
    if (!buffer && !r.GetToc()) {
      // No page table to tell the count: the fonts are counted by enumerating them.
      const int ok = r.ParseObjects();
      *count = ok ? r.GetFontCount() : 0;
      return 1;
    }
    return r.EnumFonts(buffer, count);
  });
}

DWORD WINAPI QfGetNumEmbeddedFonts(void* h) {
  return With(h, DWORD{0}, [](CQfRender& r) { return r.GetNumEmbeddedFonts(); });
}

HGLOBAL WINAPI QfGetEmbFaceNames(void* h) {
  return With(h, static_cast<HGLOBAL>(nullptr), [](CQfRender& r) { return r.GetEmbFaceNames(); });
}

// Each installed font file sends its pairs (installed family name, face name it replaces), 8-bit
// and cut to what the device keeps, in blocks of at most 32 767 bytes.
int WINAPI QfDumpEmbFaceNames(void* h, HDC dc) {
  return With(h, 0, [dc](CQfRender& r) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const QfEmbeddedFont& font : r.GetEmbeddedFonts()) {
      if (font.refused) continue;
      for (const auto& names : font.names) pairs.emplace_back(names.second, names.first);
    }
    if (pairs.empty()) return 1;
    const base::Global memory(GlobalAlloc(GMEM_MOVEABLE, kDumpLimit + 256));
    BYTE* block = memory ? static_cast<BYTE*>(GlobalLock(memory.get())) : nullptr;
    if (!block) return 0;
    DWORD length = 2;
    block[0] = 1;
    block[1] = 0;
    auto put = [block, &length](const std::string& name) {
      const DWORD n = static_cast<DWORD>(name.size() < kDumpNameMax ? name.size() : kDumpNameMax);
      std::memcpy(block + length, name.data(), n);
      block[length + n] = 0;
      length += n + 1;
    };
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      put(pairs[i].first);
      put(pairs[i].second);
      if (length >= kDumpLimit - 2 * (kDumpNameMax + 1) || i + 1 == pairs.size()) {
        block[length] = 0;
        ExtEscape(dc, kPassThrough, static_cast<int>(length + 1), reinterpret_cast<const char*>(block), 0, nullptr);
        length = 2;
      }
    }
    GlobalUnlock(memory.get());
    return 1;
  });
}

// The list in the common library's form {u32 count; per font file u32 id, job-file path, resource
// file, font file, the name pairs, an empty pair}, which RemoveTempFontResources takes.
HGLOBAL WINAPI QfDetachEmbeddedFonts(void* h) {
  return With(h, static_cast<HGLOBAL>(nullptr), [](CQfRender& r) -> HGLOBAL {
    const std::vector<QfEmbeddedFont>& fonts = r.GetEmbeddedFonts();
    std::vector<BYTE> list(4, 0);
    DWORD count = 0;
    auto text = [&list](const std::string& s) { list.insert(list.end(), s.c_str(), s.c_str() + s.size() + 1); };
    for (const QfEmbeddedFont& font : fonts) {
      if (font.refused) continue;
      ++count;
      const DWORD id = font.id;
      list.insert(list.end(), reinterpret_cast<const BYTE*>(&id), reinterpret_cast<const BYTE*>(&id) + 4);
      text(font.job_path);
      text(font.file_path);
      text(std::string());
      for (const auto& names : font.names) {
        text(names.second);
        text(names.first);
      }
      text(std::string());
      text(std::string());
    }
    if (count == 0) return nullptr;
    std::memcpy(list.data(), &count, 4);
    base::Global memory(GlobalAlloc(GMEM_MOVEABLE, list.size()));
    BYTE* block = memory ? static_cast<BYTE*>(GlobalLock(memory.get())) : nullptr;
    if (!block) return nullptr;
    std::memcpy(block, list.data(), list.size());
    GlobalUnlock(memory.get());
    r.ForgetEmbeddedFonts();
    // The list is the caller's now, who frees it.
    return memory.release();
  });
}

int WINAPI QfGetAppData(void* h, DWORD id, const void** data, int* length) {
  if (data) *data = nullptr;
  if (length) *length = 0;
  return With(h, 0, [id, data, length](CQfRender& r) {
    const BYTE* bytes = nullptr;
    DWORD n = 0;
    if (!r.GetAppData(id, &bytes, &n) || n == 0) return 0;
    if (data) *data = bytes;
    if (length) *length = static_cast<int>(n);
    return 1;
  });
}

// Text lines are not kept by this library.
int WINAPI QfGetTextLines(void*, int, int, int, int, int* out) {
  if (out) *out = 0;
  return 0;
}

}  // extern "C"
