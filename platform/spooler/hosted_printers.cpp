#include "spooler/hosted_printers.h"

#include <windows.h>
#include <winspool.h>
#include <winddiui.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/handle.h"
#include "engine/host_module.h"

namespace spooler {
namespace {

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// A spooler record of the level asked for (size, then data); empty when there is none.
template <typename Call>
std::vector<BYTE> TwoCalls(Call call) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD needed = 0;
    call(nullptr, 0, &needed);
    if (needed == 0 || needed > (1u << 24)) return {};
    std::vector<BYTE> buf(needed);
    if (call(buf.data(), needed, &needed)) return buf;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  }
  return {};
}

// The engine module's entry points, loaded from the driver's folder, and the driver module, which
// stays loaded while the printer is open: the system keeps a printer's driver loaded between its
// documents, and loading it anew for each one would start and end the module (and all it sets up
// when it starts) for every job.
struct EngineModule {
  HMODULE module = nullptr;
  HMODULE driver = nullptr;
  EngineHostOpenFn open = nullptr;
  EngineHostDeviceInfoFn info = nullptr;
  EngineHostStartFn start = nullptr;
  EngineHostResetFn reset = nullptr;
  EngineHostPageFn page = nullptr;
  EngineHostEndFn end = nullptr;
  EngineHostUntranslatedFn untranslated = nullptr;
  EngineHostUntranslatedNamesFn untranslated_names = nullptr;
  EngineHostDamagedFn damaged = nullptr;
  EngineHostIgnoredFn ignored = nullptr;
  EngineHostCloseFn close = nullptr;
  EngineHostSpoolFn spool = nullptr;  // the kernel route's alone

  ~EngineModule() {
    if (driver) FreeLibrary(driver);
    if (module) FreeLibrary(module);
  }
  // The engine loads the driver module for each device state it enables; this reference keeps it.
  bool KeepDriver(const std::wstring& path) {
    driver = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return driver != nullptr;
  }
  bool Load(const std::wstring& path) {
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return false;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(GetProcAddress(module, name)));
      return fn != nullptr;
    };
    return get(open, "EngineHostOpen") && get(info, "EngineHostDeviceInfo") && get(start, "EngineHostStart") &&
           get(reset, "EngineHostReset") && get(page, "EngineHostPage") && get(end, "EngineHostEnd") &&
           get(untranslated, "EngineHostUntranslated") && get(untranslated_names, "EngineHostUntranslatedNames") &&
           get(damaged, "EngineHostDamaged") &&
           get(ignored, "EngineHostIgnored") && get(close, "EngineHostClose");
  }
  bool LoadSpool() {
    spool = reinterpret_cast<EngineHostSpoolFn>(reinterpret_cast<void*>(GetProcAddress(module, "EngineHostSpool")));
    return spool != nullptr;
  }
};

// The spooler's calls into a printer's spooler-side job writer, by the names the spooler binds.
using SplStartDocFn = HANDLE(WINAPI*)(HANDLE printer, DWORD job_id);
using SplWritePrinterFn = BOOL(WINAPI*)(HANDLE job, LPVOID buffer, DWORD count, LPDWORD written);
using SplJobFn = BOOL(WINAPI*)(HANDLE job);
using SplCloseFn = void(WINAPI*)(HANDLE job);

// The kernel route of a printer, taken whenever the kernel-mode build of the driver and the job
// writer lie beside the driver, as on the NT family: the driver's output is the print job's spool
// data, which the despooler hands to the job writer as the system's spooler hands a job's spool
// data to it. Without them, or when asked for (QF_PRINT_ROUTE=user), the printer takes the user
// route, where the driver writes its job file itself.
inline constexpr wchar_t kKernelDriverName[] = L"qfxgraf2k.dll";
inline constexpr wchar_t kJobWriterName[] = L"qfxuser2.dll";

struct KernelRoute {
  base::Library writer;
  SplStartDocFn start_doc = nullptr;
  SplWritePrinterFn write = nullptr;
  SplJobFn start_page = nullptr, end_page = nullptr, end_doc = nullptr, abort = nullptr;
  SplCloseFn close = nullptr;

  bool Load(const std::wstring& path) {
    writer.reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!writer) return false;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
          reinterpret_cast<void*>(GetProcAddress(writer.get(), name)));
      return fn != nullptr;
    };
    return get(start_doc, "DrvSplStartDoc") && get(write, "DrvSplWritePrinter") &&
           get(start_page, "DrvSplStartPage") && get(end_page, "DrvSplEndPage") && get(end_doc, "DrvSplEndDoc") &&
           get(abort, "DrvSplAbort") && get(close, "DrvSplClose");
  }
};

bool UserRouteAsked() {
  wchar_t value[16] = {};
  const DWORD n = GetEnvironmentVariableW(L"QF_PRINT_ROUTE", value, 16);
  return n > 0 && n < 16 && _wcsicmp(value, L"user") == 0;
}

// The kernel-mode driver beside `driver` with the job writer loaded, when both are there and the
// user route is not asked for; otherwise nothing, and the printer takes the user route.
std::unique_ptr<KernelRoute> KernelRouteBeside(const std::wstring& driver, std::wstring* kernel_driver) {
  if (UserRouteAsked()) return nullptr;
  const std::wstring folder = driver.substr(0, driver.find_last_of(L"\\/") + 1);
  const std::wstring kernel = folder + kKernelDriverName, writer = folder + kJobWriterName;
  if (GetFileAttributesW(kernel.c_str()) == INVALID_FILE_ATTRIBUTES ||
      GetFileAttributesW(writer.c_str()) == INVALID_FILE_ATTRIBUTES)
    return nullptr;
  auto route = std::make_unique<KernelRoute>();
  if (!route->Load(writer)) return nullptr;
  *kernel_driver = kernel;
  return route;
}

// Wine's graphics system loads no printer's graphics driver but its own PostScript driver.
bool SystemLoadsPrinterDrivers() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return !ntdll || !GetProcAddress(ntdll, "wine_get_version");
}

// The driver module of a printer our engine hosts: a graphics driver (it has DrvEnableDriver) with
// the engine module in its folder; empty for every other printer.
std::wstring HostedDriverPath(HANDLE printer, std::wstring* engine) {
  const std::vector<BYTE> rec = TwoCalls([&](BYTE* b, DWORD n, DWORD* need) {
    return GetPrinterDriverW(printer, nullptr, 2, b, n, need);
  });
  if (rec.size() < sizeof(DRIVER_INFO_2W)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(rec.data());
  if (!info->pDriverPath || !*info->pDriverPath) return {};
  std::wstring driver = info->pDriverPath;
  const size_t slash = driver.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  std::wstring beside = driver.substr(0, slash + 1) + kEngineModuleName;
  if (GetFileAttributesW(beside.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  // Looked at without starting it: the engine module loads it for the document.
  HMODULE module = LoadLibraryExW(driver.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module) return {};
  const bool graphics_driver = GetProcAddress(module, "DrvEnableDriver") != nullptr;
  FreeLibrary(module);
  if (!graphics_driver) return {};
  *engine = beside;
  return driver;
}

using DocumentEventFn = int(WINAPI*)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);

// The printer's interface module with document events, which GDI tells of a document's start: its
// configuration module or, where the system's own module configures it, one of the driver's
// dependent files. Looked for without starting any of them; null when none has the events.
HMODULE InterfaceModule(HANDLE printer) {
  const std::vector<BYTE> rec = TwoCalls([&](BYTE* b, DWORD n, DWORD* need) {
    return GetPrinterDriverW(printer, nullptr, 3, b, n, need);
  });
  if (rec.size() < sizeof(DRIVER_INFO_3W)) return nullptr;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(rec.data());
  std::vector<std::wstring> candidates;
  if (info->pConfigFile && *info->pConfigFile) candidates.emplace_back(info->pConfigFile);
  for (const wchar_t* f = info->pDependentFiles; f && *f; f += wcslen(f) + 1) {
    const size_t n = wcslen(f);
    if (n > 4 && _wcsicmp(f + n - 4, L".dll") == 0) candidates.emplace_back(f);
  }
  for (const std::wstring& path : candidates) {
    HMODULE look = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!look) continue;
    const bool events = GetProcAddress(look, "DrvDocumentEvent") != nullptr;
    FreeLibrary(look);
    if (events) return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return nullptr;
}

using DocumentPropertiesFn = LONG(WINAPI*)(HWND, HANDLE, LPWSTR, DEVMODEW* out, DEVMODEW* in, DWORD mode);

// The settings block `partial` completed by the printer's interface module as a program has
// DocumentProperties complete it, without a window: the printer's whole block first (with the
// user's own settings in its private part), the program's public fields set in it, and that block
// handed back in. The module answers in the layout it is handed, so a public block alone would
// come back without the private part. Empty when the module has no such entry or refuses.
std::vector<BYTE> CompletedSettings(HANDLE printer, std::wstring name, const std::vector<BYTE>& partial) {
  std::vector<BYTE> out;
  const base::Library module(InterfaceModule(printer));
  if (!module) return out;
  auto properties = reinterpret_cast<DocumentPropertiesFn>(
      reinterpret_cast<void*>(GetProcAddress(module.get(), "DrvDocumentProperties")));
  if (!properties) return out;
  const LONG size = properties(nullptr, printer, name.data(), nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW)) || size > (1 << 16)) return out;
  // A block the module gave back, when it is whole: its own size and a private part that fits.
  auto whole = [&](std::vector<BYTE>& block) {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(block.data());
    if (dm->dmSize != sizeof(DEVMODEW) || sizeof(DEVMODEW) + dm->dmDriverExtra > block.size()) return false;
    block.resize(sizeof(DEVMODEW) + dm->dmDriverExtra);
    return true;
  };
  std::vector<BYTE> own(static_cast<size_t>(size), 0);
  if (properties(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(own.data()), nullptr, DM_OUT_BUFFER) !=
          IDOK ||
      !whole(own))
    return out;
  auto* mine = reinterpret_cast<DEVMODEW*>(own.data());
  const auto* asked = reinterpret_cast<const DEVMODEW*>(partial.data());
  if (asked->dmFields & DM_ORIENTATION) {
    mine->dmOrientation = asked->dmOrientation;
    mine->dmFields |= DM_ORIENTATION;
  }
  out.assign(static_cast<size_t>(size), 0);
  if (properties(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), mine,
                 DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK ||
      !whole(out))
    out.clear();
  return out;
}

// The times of the hosted printers of this process, added up as they are spent.
std::mutex g_times_lock;
HostedPrintTimes g_times;

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The processor time of the calling thread so far, in seconds.
double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// Adds the seconds from its making to its end to one of the times.
class Spent {
 public:
  explicit Spent(double HostedPrintTimes::*time) : time_(time), start_(Now()) {}
  ~Spent() {
    const double seconds = Now() - start_;
    std::lock_guard<std::mutex> hold(g_times_lock);
    g_times.*time_ += seconds;
  }
  Spent(const Spent&) = delete;
  Spent& operator=(const Spent&) = delete;

 private:
  double HostedPrintTimes::*time_;
  double start_;
};

// The spooler's side of a hosted printer: as the system's spooler plays a program's spooled pages
// into the printer's driver in a process of its own while the program goes on, a thread of its own
// here plays what the program hands over, in the order handed over: the device's capabilities in an
// orientation, the start of a document, its pages (each an enhanced metafile in device units, in the
// orientation it was drawn in), its end. Every call of the engine and the driver happens on this
// thread. The program waits only for capabilities and while the pages handed over and not yet
// played fill the queue, so that pages drawn ahead of the driver cannot take up memory without end.
class Despooler {
 public:
  static constexpr size_t kQueuedPages = 16;

  // `kernel` (null on the user route) outlives the despooler.
  Despooler(std::wstring printer_name, std::wstring driver, EngineModule& engine, std::vector<BYTE> devmode,
            KernelRoute* kernel)
      : printer_name_(std::move(printer_name)), driver_(std::move(driver)), engine_(engine),
        devmode_(std::move(devmode)), kernel_(kernel) {
    // A handle of its own, as the spooler has its own.
    if (!OpenPrinterW(printer_name_.data(), &printer_, nullptr)) printer_ = nullptr;
    if (!printer_) return;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      ClosePrinter(printer_);
      printer_ = nullptr;
    }
  }
  // Everything handed over is played before the thread ends.
  ~Despooler() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
      }
      changed_.notify_all();
      thread_.join();
    }
    if (printer_) ClosePrinter(printer_);
  }
  Despooler(const Despooler&) = delete;
  Despooler& operator=(const Despooler&) = delete;

  bool Running() const { return thread_.joinable(); }

  // The device's capabilities in that orientation, once the pages before have been played; the
  // device state is turned to it, so that a page after it starts in it.
  std::optional<GDIINFO> Capabilities(int orientation) {
    Asked asked;
    Item item;
    item.kind = Kind::Capabilities;
    item.orientation = orientation;
    item.asked = &asked;
    std::unique_lock<std::mutex> hold(lock_);
    queue_.push_back(std::move(item));
    changed_.notify_all();
    changed_.wait(hold, [&] { return asked.answered; });
    return asked.capabilities;
  }
  void Start(std::wstring name, int orientation) {
    Item item;
    item.kind = Kind::Start;
    item.name = std::move(name);
    item.orientation = orientation;
    Hand(std::move(item));
  }
  // The page is the queue's from here on; the program waits while the queue is full.
  void Page(HENHMETAFILE page, int orientation) {
    Item item;
    item.kind = Kind::Page;
    item.page = page;
    item.orientation = orientation;
    std::unique_lock<std::mutex> hold(lock_);
    if (pages_ >= kQueuedPages) {
      Spent spent(&HostedPrintTimes::waiting_for_room);
      changed_.wait(hold, [&] { return pages_ < kQueuedPages; });
    }
    ++pages_;
    queue_.push_back(std::move(item));
    changed_.notify_all();
  }
  void End(bool abort) {
    Item item;
    item.kind = abort ? Kind::Abort : Kind::End;
    Hand(std::move(item));
  }

 private:
  enum class Kind { Capabilities, Start, Page, End, Abort };
  struct Asked {
    bool answered = false;
    std::optional<GDIINFO> capabilities;
  };
  struct Item {
    Kind kind = Kind::End;
    int orientation = 0;
    std::wstring name;
    HENHMETAFILE page = nullptr;
    Asked* asked = nullptr;
  };

  void Hand(Item item) {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(std::move(item));
    changed_.notify_all();
  }

  void Run() {
    for (;;) {
      Item item;
      {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) break;
        item = std::move(queue_.front());
        queue_.pop_front();
      }
      std::optional<GDIINFO> answer;
      Do(item, &answer);
      std::lock_guard<std::mutex> hold(lock_);
      if (item.kind == Kind::Page) --pages_;
      if (item.asked) {
        item.asked->capabilities = answer;
        item.asked->answered = true;
      }
      changed_.notify_all();
    }
    // A document the program never ended is aborted, as the device state goes.
    if (doc_) engine_.close(doc_);
    doc_ = nullptr;
    EndWriterJob(true);
    end_spooled();
  }

  void Do(Item& item, std::optional<GDIINFO>* answer) {
    switch (item.kind) {
      case Kind::Capabilities: {
        GDIINFO gdi{};
        if (Turn(item.orientation) && engine_.info(doc_, &gdi)) *answer = gdi;
        return;
      }
      case Kind::Start: {
        Spent spent(&HostedPrintTimes::starting);
        StartDocument(item.name, item.orientation);
        return;
      }
      case Kind::Page: {
        Spent spent(&HostedPrintTimes::playing);
        const double cpu = ThreadSeconds();
        // The pages of a document that did not start are dropped, as the spooler drops a failed job.
        if (started_ && Turn(item.orientation)) {
          if (writer_job_) {
            PassOn();
            kernel_->start_page(writer_job_);
          }
          engine_.page(doc_, item.page);
          if (writer_job_) {
            PassOn();
            kernel_->end_page(writer_job_);
          }
        }
        DeleteEnhMetaFile(item.page);
        const double used = ThreadSeconds() - cpu;
        std::lock_guard<std::mutex> hold(g_times_lock);
        ++g_times.pages;
        g_times.playing_cpu += used;
        g_times.printer_thread = GetCurrentThreadId();
        return;
      }
      case Kind::End:
      case Kind::Abort: {
        Spent spent(&HostedPrintTimes::ending);
        EndDocument(item.kind == Kind::Abort);
        return;
      }
    }
  }

  void StartDocument(const std::wstring& name, int orientation) {
    started_ = false;
    if (!Turn(orientation)) return;
    // A job of the spooler's own gives the driver its document's record, as on Windows; the
    // driver cancels it when the document ends, since its output goes to its own job files.
    DOC_INFO_1W info{const_cast<wchar_t*>(name.c_str()), nullptr, const_cast<wchar_t*>(L"RAW")};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&info));
    spooled_ = job != 0;
    // On the kernel route the job writer takes the job's spool data from its first byte on; without
    // a spooler's job or a writer's job the document does not start.
    if (kernel_) {
      if (job) writer_job_ = kernel_->start_doc(printer_, job);
      if (!writer_job_ || !engine_.spool(doc_, &Despooler::Spooled, this)) {
        EndWriterJob(true);
        end_spooled();
        return;
      }
    }
    started_ = engine_.start(doc_, name.c_str(), job) != FALSE;
    if (!started_) {
      EndWriterJob(true);
      end_spooled();
    }
  }

  // The spool data, passed on to the job writer in chunks of the size the spooler reads its spool
  // file in, whatever sizes the driver writes.
  static constexpr size_t kSpoolChunk = 16384;
  static BOOL WINAPI Spooled(void* context, const void* bytes, DWORD n) {
    auto* self = static_cast<Despooler*>(context);
    if (!self->writer_job_ || self->writer_failed_) return FALSE;
    const BYTE* p = static_cast<const BYTE*>(bytes);
    try {
      self->spooled_bytes_.insert(self->spooled_bytes_.end(), p, p + n);
    } catch (const std::bad_alloc&) {
      self->writer_failed_ = true;
      return FALSE;
    }
    while (self->spooled_bytes_.size() >= kSpoolChunk && self->PassOnChunk(kSpoolChunk)) {
    }
    return self->writer_failed_ ? FALSE : TRUE;
  }
  bool PassOnChunk(size_t n) {
    DWORD written = 0;
    if (!kernel_->write(writer_job_, spooled_bytes_.data(), static_cast<DWORD>(n), &written) || written != n) {
      writer_failed_ = true;
      return false;
    }
    spooled_bytes_.erase(spooled_bytes_.begin(), spooled_bytes_.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
  }
  // What is kept of the spool data goes on, as the spooler reads to a page's boundary.
  void PassOn() {
    if (writer_job_ && !writer_failed_ && !spooled_bytes_.empty()) PassOnChunk(spooled_bytes_.size());
  }
  // The writer's job ends: completed (its file handed over) or aborted, then closed.
  void EndWriterJob(bool abort) {
    if (doc_ && engine_.spool) engine_.spool(doc_, nullptr, nullptr);
    if (!writer_job_) return;
    PassOn();
    if (abort || writer_failed_ || !kernel_->end_doc(writer_job_)) kernel_->abort(writer_job_);
    kernel_->close(writer_job_);
    writer_job_ = nullptr;
    writer_failed_ = false;
    spooled_bytes_.clear();
  }

  void EndDocument(bool abort) {
    if (!doc_) return;
    if (started_) {
      started_ = false;
      const BOOL ended = engine_.end(doc_, abort ? TRUE : FALSE);
      EndWriterJob(abort || !ended);
      end_spooled();
      {
        std::lock_guard<std::mutex> hold(g_times_lock);
        ++g_times.documents;
      }
      // What the engine could not hand to the driver is missing from the printout: say so where a
      // debugger or the system's log sees it.
      if (const int missing = engine_.untranslated(doc_)) {
        char name[MAX_PATH * 2] = {};
        WideCharToMultiByte(CP_ACP, 0, printer_name_.c_str(), -1, name, sizeof name, nullptr, nullptr);
        std::string names(static_cast<size_t>(std::max(engine_.untranslated_names(doc_, nullptr, 0), 0)) + 1, '\0');
        names.resize(static_cast<size_t>(
            std::max(engine_.untranslated_names(doc_, names.data(), static_cast<int>(names.size())), 0)));
        const std::string note = std::string(name) + ": " + std::to_string(missing) +
                                 " drawing records not passed to the driver (" + names + "; " +
                                 std::to_string(engine_.damaged(doc_)) + " of them damaged), " +
                                 std::to_string(engine_.ignored(doc_)) + " that change nothing on a page ignored\n";
        OutputDebugStringA(note.c_str());
      }
    }
    // The next job starts on a fresh device state, as a new device context would.
    engine_.close(doc_);
    doc_ = nullptr;
  }

  DEVMODEW* mode() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }
  void end_spooled() {
    if (spooled_) EndDocPrinter(printer_);
    spooled_ = false;
  }
  // The device state in that orientation: enabled the first time, reset when it changes between
  // pages, as ResetDC resets a printer's device context.
  bool Turn(int orientation) {
    DEVMODEW* dm = mode();
    if (doc_ && orientation == current_) return true;
    dm->dmFields |= DM_ORIENTATION;
    dm->dmOrientation = static_cast<short>(orientation);
    if (!doc_) {
      doc_ = engine_.open(driver_.c_str(), printer_, dm);
      if (!doc_) return false;
    } else if (!engine_.reset(doc_, dm)) {
      return false;
    }
    current_ = orientation;
    return true;
  }

  std::wstring printer_name_;
  std::wstring driver_;
  EngineModule& engine_;
  std::vector<BYTE> devmode_;
  KernelRoute* kernel_;
  HANDLE printer_ = nullptr;

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  size_t pages_ = 0;  // pages in the queue
  bool stop_ = false;
  std::thread thread_;

  // The spooler's thread alone touches these.
  void* doc_ = nullptr;
  int current_ = forms::vbPRORPortrait;
  bool started_ = false, spooled_ = false;
  HANDLE writer_job_ = nullptr;  // the job writer's job of the document, on the kernel route
  bool writer_failed_ = false;
  std::vector<BYTE> spooled_bytes_;  // spool data not yet passed on
};

// The program's side of a hosted printer: the pages are recorded here and handed to the printer's
// despooler as they end.
class HostedDevice : public forms::PrintDevice {
 public:
  HostedDevice(std::string name, HANDLE printer, std::unique_ptr<EngineModule> engine,
               std::unique_ptr<KernelRoute> kernel, std::unique_ptr<Despooler> despooler, int default_orientation)
      : name_(std::move(name)), printer_(printer), engine_(std::move(engine)), kernel_(std::move(kernel)),
        despooler_(std::move(despooler)),
        measure_(CreateCompatibleDC(nullptr)), interface_(InterfaceModule(printer)), default_(default_orientation),
        current_(default_orientation) {}
  ~HostedDevice() override {
    if (page_dc_) DeleteEnhMetaFile(CloseEnhMetaFile(page_dc_));
    if (job_open_) despooler_->End(true);
    despooler_.reset();  // what was handed over is played first
    if (measure_) DeleteDC(measure_);
    if (interface_) FreeLibrary(interface_);
    ClosePrinter(printer_);
  }

  const std::string& DeviceName() const override { return name_; }
  int DefaultOrientation() const override { return default_; }

  // A device's capabilities in an orientation stay what they are while the printer is open: asked
  // of the driver once for each.
  std::optional<forms::PageGeometry> Geometry(int orientation) override {
    const bool landscape = orientation == forms::vbPRORLandscape;
    if (!page_dc_) current_ = orientation;
    if (geometry_[landscape]) return geometry_[landscape];
    Spent spent(&HostedPrintTimes::handing_over);
    const std::optional<GDIINFO> gdi = despooler_->Capabilities(orientation);
    if (!gdi) return std::nullopt;
    forms::PageGeometry g;
    g.dpi_x = static_cast<int>(gdi->ulLogPixelsX);
    g.dpi_y = static_cast<int>(gdi->ulLogPixelsY);
    g.width = static_cast<int>(gdi->ulHorzRes);
    g.height = static_cast<int>(gdi->ulVertRes);
    g.offset_x = gdi->ptlPhysOffset.x;
    g.offset_y = gdi->ptlPhysOffset.y;
    g.sheet_width = std::max<int>(gdi->szlPhysSize.cx, g.width);
    g.sheet_height = std::max<int>(gdi->szlPhysSize.cy, g.height);
    if (!g.usable()) return std::nullopt;
    geometry_[landscape] = g;
    return g;
  }
  HDC MeasureDC() override { return measure_; }

  bool OpenJob(const std::string& doc_name) override {
    if (job_open_) return false;
    Spent spent(&HostedPrintTimes::handing_over);
    const std::wstring name = Wide(doc_name);
    // The interface module prepares the document's start (the package's makes sure its dispatcher
    // runs); its refusal fails the start, as it fails StartDoc. GDI tells it in the program's
    // process, on the thread that prints.
    DOCINFOW doc{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
    DOCINFOW* doc_ptr = &doc;
    if (auto event = interface_ ? reinterpret_cast<DocumentEventFn>(
                                      reinterpret_cast<void*>(GetProcAddress(interface_, "DrvDocumentEvent")))
                                : nullptr;
        event && event(printer_, measure_, DOCUMENTEVENT_STARTDOC, sizeof doc_ptr, &doc_ptr, 0, nullptr) < 0)
      return false;
    despooler_->Start(name, current_);
    job_open_ = true;
    return true;
  }

  HDC OpenPage(int orientation) override {
    if (!job_open_ || page_dc_) return nullptr;
    // Recorded in the device's own units: one logical unit is one device unit, as the engine
    // plays the page.
    page_dc_ = CreateEnhMetaFileW(measure_, nullptr, nullptr, nullptr);
    current_ = orientation;
    return page_dc_;
  }

  // Handed over, the page is the despooler's; what becomes of it in the driver the program learns
  // no more than from the system's spooler.
  bool ClosePage() override {
    if (!page_dc_) return false;
    HENHMETAFILE page = CloseEnhMetaFile(page_dc_);
    page_dc_ = nullptr;
    if (!page) return false;
    Spent spent(&HostedPrintTimes::handing_over);
    despooler_->Page(page, current_);
    return true;
  }

  bool CloseJob() override {
    if (!job_open_) return false;
    if (page_dc_) ClosePage();
    job_open_ = false;
    despooler_->End(false);
    return true;
  }

 private:
  std::string name_;
  HANDLE printer_;
  std::unique_ptr<EngineModule> engine_;  // outlives the despooler, which plays through it
  std::unique_ptr<KernelRoute> kernel_;   // likewise; null on the user route
  std::unique_ptr<Despooler> despooler_;
  HDC measure_;
  HMODULE interface_;
  std::optional<forms::PageGeometry> geometry_[2];  // portrait, landscape
  HDC page_dc_ = nullptr;
  int default_, current_;
  bool job_open_ = false;
};

class Hosted : public forms::PrintSystem {
 public:
  std::vector<std::string> PrinterNames() override { return forms::spooler_print_system().PrinterNames(); }
  std::string DefaultPrinterName() override { return forms::spooler_print_system().DefaultPrinterName(); }
  std::unique_ptr<forms::PrintDevice> Open(const std::string& device_name) override {
    if (auto hosted = OpenHosted(device_name)) return hosted;
    return forms::spooler_print_system().Open(device_name);
  }

 private:
  static std::unique_ptr<forms::PrintDevice> OpenHosted(const std::string& device_name) {
    if (device_name.empty() || SystemLoadsPrinterDrivers()) return nullptr;
    std::wstring name = Wide(device_name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return nullptr;
    std::wstring engine_path;
    std::wstring driver = HostedDriverPath(printer, &engine_path);
    auto engine = std::make_unique<EngineModule>();
    std::unique_ptr<KernelRoute> kernel;
    if (!driver.empty()) {
      std::wstring kernel_driver;
      kernel = KernelRouteBeside(driver, &kernel_driver);
      if (kernel) driver = kernel_driver;
    }
    if (driver.empty() || !engine->Load(engine_path) || (kernel && !engine->LoadSpool()) ||
        !engine->KeepDriver(driver)) {
      ClosePrinter(printer);
      return nullptr;
    }
    // The settings the program asks for are the public ones alone (it turns pages): the driver
    // merges them over the printer's and the user's own, which a whole settings block of the
    // printer's would override.
    std::vector<BYTE> devmode(sizeof(DEVMODEW));
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmSpecVersion = DM_SPECVERSION;
    lstrcpynW(dm->dmDeviceName, name.c_str(), CCHDEVICENAME);
    const std::vector<BYTE> rec = TwoCalls([&](BYTE* b, DWORD n, DWORD* need) {
      return GetPrinterW(printer, 2, b, n, need);
    });
    const auto* info = rec.size() >= sizeof(PRINTER_INFO_2W) ? reinterpret_cast<const PRINTER_INFO_2W*>(rec.data())
                                                              : nullptr;
    if (info && info->pDevMode) {
      const BYTE* at = reinterpret_cast<const BYTE*>(info->pDevMode);
      const size_t end = offsetof(DEVMODEW, dmOrientation) + sizeof(short);
      if (at >= rec.data() && end <= static_cast<size_t>(rec.data() + rec.size() - at) &&
          (info->pDevMode->dmFields & DM_ORIENTATION)) {
        dm->dmFields = DM_ORIENTATION;
        dm->dmOrientation = info->pDevMode->dmOrientation;
      }
    }
    // The kernel-mode build reads no user's settings: as a program on the system has the settings
    // it asks for completed by the printer's interface module (DocumentProperties), with the
    // user's and the printer's own, the device state is given that whole block; failing that, the
    // printer's own block, as the system gives a device context made without settings.
    std::vector<BYTE> completed = kernel ? CompletedSettings(printer, name, devmode) : std::vector<BYTE>();
    if (!completed.empty()) {
      devmode = std::move(completed);
      dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    } else if (kernel && info && info->pDevMode) {
      const BYTE* at = reinterpret_cast<const BYTE*>(info->pDevMode);
      const size_t room = at >= rec.data() && at <= rec.data() + rec.size()
                              ? static_cast<size_t>(rec.data() + rec.size() - at) : 0;
      if (room >= sizeof(DEVMODEW) && info->pDevMode->dmSize == sizeof(DEVMODEW) &&
          sizeof(DEVMODEW) + info->pDevMode->dmDriverExtra <= room) {
        devmode.assign(at, at + sizeof(DEVMODEW) + info->pDevMode->dmDriverExtra);
        dm = reinterpret_cast<DEVMODEW*>(devmode.data());
      }
    }
    const int orientation = dm->dmOrientation == DMORIENT_LANDSCAPE && (dm->dmFields & DM_ORIENTATION)
                                ? forms::vbPRORLandscape
                                : forms::vbPRORPortrait;
    auto despooler = std::make_unique<Despooler>(name, driver, *engine, std::move(devmode), kernel.get());
    if (!despooler->Running()) {
      ClosePrinter(printer);
      return nullptr;
    }
    return std::make_unique<HostedDevice>(device_name, printer, std::move(engine), std::move(kernel),
                                          std::move(despooler), orientation);
  }
};

}  // namespace

HostedPrintTimes HostedPrintTimesSoFar() {
  std::lock_guard<std::mutex> hold(g_times_lock);
  return g_times;
}

forms::PrintSystem& HostedPrintSystem() {
  static Hosted system;
  return system;
}

}  // namespace spooler
