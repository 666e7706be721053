// A stand-in for the reader library in the binding's tests, built as qfxdes2a.dll twice: with all
// of the library's exports, and (fake_reader_lean.def) without some of them. Every export appends
// its name and its page or value argument to the file named by QF_FR_LOG ("QfDeletePage 3").
// It reads its own small job files: "TAVN", then lines "key=value":
//   pages=<n>  dpi=<dots per inch>  fonts=<n>  job=<job name>  face=<name>:<value> (repeatable)
//   handle=1 (the face names come as the block's handle, not as its locked bytes)
// and keeps page edits in memory only.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct FakeDoc {
  std::string path;
  std::vector<BYTE> flags;  // bit 1: deleted
  int file_deleted = 0;
  BYTE toc[52] = {};
  DWORD fonts = 0;
  std::string job;
  std::vector<std::pair<std::string, std::string>> faces;
  int delete_on_close = 0;
  int read_write = 0;
  int names_by_handle = 0;  // QfGetEmbFaceNames gives the block's handle instead of its locked bytes
  int Count() const { return static_cast<int>(flags.size()); }
  bool InRange(int page) const { return page >= 0 && page < Count(); }
  void Recheck() {
    int all = Count() > 0;
    for (BYTE f : flags)
      if (!(f & 2)) all = 0;
    file_deleted = all;
  }
};

const char kEmpty[] = "";

void Log(const char* name, long long value = -1) {
  char file[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("QF_FR_LOG", file, MAX_PATH);
  if (!n || n >= MAX_PATH) return;
  FILE* f = std::fopen(file, "ab");
  if (!f) return;
  if (value >= 0)
    std::fprintf(f, "%s %lld\n", name, value);
  else
    std::fprintf(f, "%s\n", name);
  std::fclose(f);
}

FakeDoc* Doc(void* h) { return static_cast<FakeDoc*>(h); }

}  // namespace

extern "C" {

void* WINAPI QfOpenFile(const char* path, int read_write, int delete_on_close) {
  Log("QfOpenFile");
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return nullptr;
  std::string text;
  char buffer[512];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  std::fclose(f);
  if (text.compare(0, 4, "TAVN") != 0) return nullptr;
  FakeDoc* d = new FakeDoc;
  d->path = path;
  d->read_write = read_write;
  d->delete_on_close = delete_on_close;
  size_t at = 4;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "pages") d->flags.assign(static_cast<size_t>(std::atoi(value.c_str())), 0);
    if (key == "dpi") {
      const WORD dpi = static_cast<WORD>(std::atoi(value.c_str()));
      std::memcpy(d->toc + 30, &dpi, 2);
    }
    if (key == "fonts") d->fonts = static_cast<DWORD>(std::atoi(value.c_str()));
    if (key == "job") d->job = value;
    if (key == "handle") d->names_by_handle = std::atoi(value.c_str());
    if (key == "face") {
      const size_t colon = value.find(':');
      d->faces.emplace_back(value.substr(0, colon), colon == std::string::npos ? "" : value.substr(colon + 1));
    }
  }
  return d;
}

void WINAPI QfCloseFile(void* h) {
  Log("QfCloseFile");
  if (!h) return;
  if (Doc(h)->delete_on_close) DeleteFileA(Doc(h)->path.c_str());
  delete Doc(h);
}

HGLOBAL WINAPI QfDetachEmbeddedFonts(void* h) {
  Log("QfDetachEmbeddedFonts");
  if (!h) return nullptr;
  // A block that names its file, so that the caller can tell whose it is.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, Doc(h)->path.size() + 1);
  if (block) std::memcpy(block, Doc(h)->path.c_str(), Doc(h)->path.size() + 1);
  return block;
}

int WINAPI QfDumpEmbFaceNames(void* h, HDC) {
  Log("QfDumpEmbFaceNames");
  return h ? 1 : 0;
}

int WINAPI QfEnumFonts(void* h, LOGFONTA* buffer, DWORD* count) {
  Log("QfEnumFonts", count ? *count : 0);
  if (!h || !count) return 0;
  const DWORD n = Doc(h)->fonts;
  if (!buffer) {
    *count = n;
    return 1;
  }
  const DWORD room = *count;
  *count = n;
  if (n > room) return 0;
  for (DWORD i = 0; i < n; ++i) {
    LOGFONTA lf{};
    lf.lfHeight = -100;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "Fake %lu", static_cast<unsigned long>(i));
    buffer[i] = lf;
  }
  return 1;
}

const char* WINAPI QfGetComputerName(void* h) {
  Log("QfGetComputerName");
  return h ? "FAKEHOST" : kEmpty;
}

WORD WINAPI QfGetDriverVer(void* h) {
  Log("QfGetDriverVer");
  return h ? 0x0203 : 0;
}

void* WINAPI QfGetEmbFaceNames(void* h) {
  Log("QfGetEmbFaceNames");
  if (!h || Doc(h)->faces.empty()) return nullptr;
  std::string block;
  for (const auto& p : Doc(h)->faces) {
    block += p.first;
    block += '\0';
    block += p.second;
    block += '\0';
  }
  block += '\0';
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, block.size());
  if (!handle) return nullptr;
  void* p = GlobalLock(handle);
  std::memcpy(p, block.data(), block.size());
  if (!Doc(h)->names_by_handle) return p;
  GlobalUnlock(handle);
  return handle;
}

HANDLE WINAPI QfGetFileHandle(void* h) {
  Log("QfGetFileHandle");
  return h ? reinterpret_cast<HANDLE>(0x1234) : nullptr;
}

const char* WINAPI QfGetFileName(void* h) {
  Log("QfGetFileName");
  return h ? Doc(h)->path.c_str() : kEmpty;
}

DWORD WINAPI QfGetFileSize(void* h) {
  Log("QfGetFileSize");
  return h ? 4711 : 0;
}

DWORD WINAPI QfGetFileVer(void* h) {
  Log("QfGetFileVer");
  return h ? 12 : 0;
}

const char* WINAPI QfGetJobName(void* h) {
  Log("QfGetJobName");
  return h ? Doc(h)->job.c_str() : kEmpty;
}

int WINAPI QfSetJobName(void* h, const char* name) {
  Log("QfSetJobName");
  if (!h) return 0;
  Doc(h)->job = name ? name : "";
  return 1;
}

int WINAPI QfGetModuleName(void* h, char* out, int size) {
  Log("QfGetModuleName", size);
  if (out && size > 0) out[0] = 0;
  if (!h || !out || size <= 0) return 0;
  lstrcpynA(out, "fakeapp.exe", size);
  return out[0];
}

const char* WINAPI QfGetPrintToFile(void* h) {
  Log("QfGetPrintToFile");
  return h ? "out.pdf" : kEmpty;
}

DWORD WINAPI QfGetNumEmbeddedFonts(void* h) {
  Log("QfGetNumEmbeddedFonts");
  return h ? 2 : 0;
}

DWORD WINAPI QfGetNumPages(void* h, int all) {
  Log("QfGetNumPages", all);
  if (!h) return 0;
  DWORD n = 0;
  for (BYTE f : Doc(h)->flags)
    if (all || !(f & 2)) ++n;
  return n;
}

WORD WINAPI QfGetResolution(void* h) {
  Log("QfGetResolution");
  WORD dpi = 0;
  if (h) std::memcpy(&dpi, Doc(h)->toc + 30, 2);
  return dpi;
}

int WINAPI QfGetPageContent(void* h, int page, RECT* r) {
  Log("QfGetPageContent", page);
  SetRect(r, 1, 2, 3, 4);
  return h ? 1 : 0;
}

BYTE WINAPI QfGetPageFlags(void* h, int page) {
  Log("QfGetPageFlags", page);
  return h && Doc(h)->InRange(page) ? Doc(h)->flags[static_cast<size_t>(page)] : 0;
}

int WINAPI QfGetPageRect(void* h, int page, RECT* r) {
  Log("QfGetPageRect", page);
  SetRect(r, 5, 6, 7, 8);
  return h ? 1 : 0;
}

int WINAPI QfGetPaperRect(void* h, int page, RECT* r) {
  Log("QfGetPaperRect", page);
  SetRect(r, 0, 0, 2100, 2970);
  return h ? 1 : 0;
}

void WINAPI QfGetPaperSize(void* h, int page, short* code, int* size) {
  Log("QfGetPaperSize", page);
  if (!h || !Doc(h)->InRange(page)) return;
  *code = 9;
  size[0] = 2100 + page;
  size[1] = 2970;
}

WORD WINAPI QfGetOrientation(void* h, int page) {
  Log("QfGetOrientation", page);
  // Odd pages are landscape, so that a test can tell which page was asked.
  return h && Doc(h)->InRange(page) && (page & 1) ? 2 : 1;
}

void WINAPI QfAntiAlias(void*, int level) { Log("QfAntiAlias", level); }

int WINAPI QfSetCallback(void*, DWORD index, void*, DWORD) {
  Log("QfSetCallback", index);
  return index <= 1 ? 1 : 0;
}

void WINAPI QfClearCallback(void*, DWORD index) { Log("QfClearCallback", index); }

int WINAPI QfDrawPage(void* h, int page, HDC, RECT*, int, int, HBITMAP*) {
  Log("QfDrawPage", page);
  return h && Doc(h)->InRange(page) ? 1 : 0;
}

void WINAPI QfSetColoredTextType(void*, int type) { Log("QfSetColoredTextType", type); }

int WINAPI QfGetAppData(void*, DWORD id, void** data, int* length) {
  Log("QfGetAppData", id);
  *data = nullptr;
  *length = 0;
  return 0;
}

int WINAPI QfSetAppData(void* h, DWORD id, void*, int) {
  Log("QfSetAppData", id);
  return h ? 1 : 0;
}

void WINAPI QfSetEmbFontGraphics(void*, int on) { Log("QfSetEmbFontGraphics", on); }

int WINAPI QfParseObjects(void* h) {
  Log("QfParseObjects");
  return h ? 1 : 0;
}

int WINAPI QfGetDocContent(void* h, int index, RECT* r) {
  Log("QfGetDocContent", index);
  SetRect(r, 9, 10, 11, 12);
  return h ? 1 : 0;
}

int WINAPI QfInsertPage(void* h, int page) {
  Log("QfInsertPage", page);
  if (!h) return 0;
  auto& flags = Doc(h)->flags;
  const size_t at = page < 0 || page > Doc(h)->Count() ? flags.size() : static_cast<size_t>(page);
  flags.insert(flags.begin() + static_cast<long>(at), 0);
  Doc(h)->Recheck();
  return 1;
}

int WINAPI QfIsBlankPage(void* h, int page) {
  Log("QfIsBlankPage", page);
  if (!h) return 0;
  return Doc(h)->InRange(page) ? 0 : 1;
}

int WINAPI QfIsDeletedPage(void* h, int page) {
  Log("QfIsDeletedPage", page);
  return h && Doc(h)->InRange(page) && (Doc(h)->flags[static_cast<size_t>(page)] & 2) ? 1 : 0;
}

int WINAPI QfIsUnicode(void* h) {
  Log("QfIsUnicode");
  return h ? 1 : 0;
}

void WINAPI QfSetRespaceText(void*, int on) { Log("QfSetRespaceText", on); }

void* WINAPI QfGetToc(void* h) {
  Log("QfGetToc");
  return h ? Doc(h)->toc : nullptr;
}

int WINAPI QfSetToc(void* h, void* toc) {
  Log("QfSetToc");
  if (!h || !toc) return 0;
  std::memcpy(Doc(h)->toc, toc, sizeof Doc(h)->toc);
  return 1;
}

int WINAPI QfGetReadWrite(void* h) {
  Log("QfGetReadWrite");
  return h ? Doc(h)->read_write : 0;
}

void WINAPI QfSetReadWrite(void* h, int on) {
  Log("QfSetReadWrite", on);
  if (h) Doc(h)->read_write = on;
}

int WINAPI QfDeletePage(void* h, int page) {
  Log("QfDeletePage", page);
  if (!h || !Doc(h)->InRange(page)) return 0;
  Doc(h)->flags[static_cast<size_t>(page)] |= 2;
  Doc(h)->Recheck();
  return 1;
}

int WINAPI QfDeleteAllPages(void* h) {
  Log("QfDeleteAllPages");
  if (!h) return 0;
  for (BYTE& f : Doc(h)->flags) f |= 2;
  Doc(h)->file_deleted = 1;
  return 1;
}

int WINAPI QfIsFileDeleted(void* h) {
  Log("QfIsFileDeleted");
  return h ? Doc(h)->file_deleted : 0;
}

int WINAPI QfUndeletePage(void* h, int page) {
  Log("QfUndeletePage", page);
  if (!h || !Doc(h)->InRange(page)) return 0;
  Doc(h)->flags[static_cast<size_t>(page)] &= static_cast<BYTE>(~2);
  Doc(h)->file_deleted = 0;
  return 1;
}

int WINAPI QfUndeleteAllPages(void* h) {
  Log("QfUndeleteAllPages");
  if (!h) return 0;
  for (BYTE& f : Doc(h)->flags) f &= static_cast<BYTE>(~2);
  Doc(h)->file_deleted = 0;
  return 1;
}

void WINAPI QfEnableXorReduction(void*, int mask) { Log("QfEnableXorReduction", mask); }

void WINAPI QfEnablePathEscapes(void*, int on) { Log("QfEnablePathEscapes", on); }

void WINAPI QfScalePage(void*, int page, RECT*, int, RECT* source, RECT* placed) {
  Log("QfScalePage", page);
  SetRect(source, 0, 0, 100, 200);
  SetRect(placed, 1, 1, 51, 101);
}

int WINAPI QfGetTextLines(void*, DWORD, DWORD, DWORD, DWORD, int* out) {
  Log("QfGetTextLines");
  *out = 7;  // not what the real library answers: shows that the call arrived
  return 0;
}

int WINAPI QfGetPaperTray(void*, int page, short* bin, char* name) {
  Log("QfGetPaperTray", page);
  *bin = 0;
  *name = 0;
  return 0;
}

int WINAPI QfGetPaperTrayMap(void*) {
  Log("QfGetPaperTrayMap");
  return 0;
}

}  // extern "C"
