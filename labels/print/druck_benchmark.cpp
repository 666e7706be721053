// Printing a queue of 10,000 records with a layout of 20 objects (8 data fields, 4 fixed texts, 4
// combination fields, 2 data and 2 fixed barcodes) through the print run onto printers that
// record every page as a metafile, 4 labels a sheet. Prints labels per second and the peak working
// set beside a reference measured in the same run: the same texts and the same barcode bitmaps
// drawn with plain GDI into metafile pages, in a process of its own so that its peak is its own.
// The run's 2-second pause after every 8 sheets is left out of both; each finished job is dropped
// as the spooler would take it. Needs a display: run it through tools/benchmark.sh.
// With "pdf PRINTER FOLDER" the same run prints on the package's PDF printer (installed with its
// automatic saving into FOLDER) through the hosted print system, and is measured from the print
// command until the PDF of every job is finished; beside it the peak working set of the dispatcher,
// which converts the jobs, and the PDFs' sizes, and where the time went: recording the pages on the
// program's thread, handing them over, playing them into the driver on the printer's thread (and of
// that, writing the job files, timed at the driver module's own calls of the system), and converting
// in the dispatcher (the processor time of its window's thread, which converts).
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forms/app.h"
#include "forms/datagrid.h"
#include "forms/globals.h"
#include "forms/printer_recording.h"
#include "layoutfile/layout_format.h"
#include "print/druckablauf.h"
#include "print/etikettendruck.h"
#include "render/cBarCode.h"
#include "render/etikettenvorschau.h"
#include "spooler/hosted_printers.h"

namespace {

namespace ld = layoutdatei;
using ld::Art;

constexpr int kDpi = 254;
const forms::PageGeometry kBogen = forms::SheetGeometry(210, 297, kDpi, kDpi, 5);
constexpr double kH = 75;  // "10,5* 7,40 cm (Hochformat)": 4 labels a sheet
constexpr int kZeilen = 4;

// The layout's objects: place in millimetres and what they show.
struct Objekt {
  Art art;
  double oben, links, breite, hoehe;
  std::string inhalt;
};
std::vector<Objekt> Objekte() {
  std::vector<Objekt> o;
  const char* spalten[] = {"Name", "Vorname", "aMedikation", "bMedikation", "cMedikation", "dMedikation", "Menge", "Dosierung"};
  for (int i = 0; i < 8; ++i) o.push_back({Art::txtFields, 2.0 + 5 * i, 2, 50, 5, spalten[i]});
  for (int i = 0; i < 4; ++i)
    o.push_back({Art::Lbl_txtfields, 2.0 + 5 * i, 60, 40, 5, std::string("Fester Text ").append(std::to_string(i + 1))});
  const char* kombi[] = {"<<Name>>, <<Vorname>>", "<<aMedikation>> (<<Menge>>)", "<<bMedikation>> <<Dosierung>>",
                         "<<Vorname>> <<Name>>: <<cMedikation>>"};
  for (int i = 0; i < 4; ++i) o.push_back({Art::Kombi_txtFields, 22.0 + 5 * i, 60, 80, 5, kombi[i]});
  o.push_back({Art::picBarCode, 44, 2, 45, 12, "id"});
  o.push_back({Art::picBarCode, 44, 60, 45, 12, "PZN"});
  o.push_back({Art::lbl_picBarCode, 58, 2, 45, 12, "CHARGE-1"});
  o.push_back({Art::lbl_picBarCode, 58, 60, 45, 12, "CHARGE-2"});
  return o;
}

// Record i's values, by column.
struct Satz {
  std::string id, pzn, name, vorname, a, b, c, d, menge, dosierung;
};
Satz Datensatz(int i) {
  return {std::to_string(i),       std::to_string(1000000 + i * 7),  "Mustermann " + std::to_string(i), "Erika",
          "Ramipril 5 mg",         "ASS 100",                        i % 3 ? "Metformin 500" : "",      "Omeprazol 20",
          std::to_string(i % 5 + 1), "1-0-" + std::to_string(i % 2)};
}

ULONGLONG Zeit(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
// A thread's processor time so far, in seconds.
double Thread_sekunden(HANDLE thread) {
  FILETIME start, end, kernel, user;
  if (!GetThreadTimes(thread, &start, &end, &kernel, &user)) return 0;
  return static_cast<double>(Zeit(kernel) + Zeit(user)) / 1e7;
}

double sekunden_seit(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double spitze_mb() {
  PROCESS_MEMORY_COUNTERS pmc{};
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc.PeakWorkingSetSize / (1024.0 * 1024.0);
}

void melden(const char* was, long etiketten, long seiten, double s) {
  std::printf("%-46s %6ld labels %5ld pages %8.2f s %9.1f labels/s  peak %7.1f MB\n", was, etiketten, seiten, s,
              etiketten / s, spitze_mb());
  std::fflush(stdout);
}

// The job files' writing: the driver module's calls of the system that create, write and seek in
// them, timed by putting a counting call in place of each in the module's import table.
struct Schreibzeit {
  std::atomic<long long> ticks{0};
  std::atomic<long> aufrufe{0};
  std::atomic<long long> bytes{0};
};
Schreibzeit schreiben;
decltype(&WriteFile) original_write = nullptr;
decltype(&SetFilePointer) original_seek = nullptr;
decltype(&CreateFileW) original_create = nullptr;

long long Ticks() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}
double Sekunden(long long ticks) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(ticks) / static_cast<double>(f.QuadPart);
}
struct Gezaehlt {
  long long t0 = Ticks();
  ~Gezaehlt() {
    schreiben.ticks += Ticks() - t0;
    ++schreiben.aufrufe;
  }
};
BOOL WINAPI Gezaehlt_schreiben(HANDLE f, LPCVOID data, DWORD n, LPDWORD written, LPOVERLAPPED o) {
  Gezaehlt g;
  schreiben.bytes += n;
  return original_write(f, data, n, written, o);
}
DWORD WINAPI Gezaehlt_suchen(HANDLE f, LONG distance, PLONG high, DWORD method) {
  Gezaehlt g;
  return original_seek(f, distance, high, method);
}
HANDLE WINAPI Gezaehlt_anlegen(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD how,
                               DWORD flags, HANDLE from) {
  Gezaehlt g;
  return original_create(path, access, share, sa, how, flags, from);
}

// Puts the counting calls into the module's imports from kernel32; false when it has none of them.
// Every module's import points to the same function of kernel32, so one original of each serves all.
bool Einhaengen(HMODULE modul) {
  auto* basis = reinterpret_cast<BYTE*>(modul);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(basis);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(basis + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return false;
  int gesetzt = 0;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(basis + imports.VirtualAddress); d->Name; ++d) {
    if (lstrcmpiA(reinterpret_cast<const char*>(basis + d->Name), "kernel32.dll") != 0 || !d->OriginalFirstThunk) continue;
    auto* namen = reinterpret_cast<IMAGE_THUNK_DATA*>(basis + d->OriginalFirstThunk);
    auto* adressen = reinterpret_cast<IMAGE_THUNK_DATA*>(basis + d->FirstThunk);
    for (; namen->u1.AddressOfData; ++namen, ++adressen) {
      if (IMAGE_SNAP_BY_ORDINAL(namen->u1.Ordinal)) continue;
      const char* name = reinterpret_cast<const char*>(
          reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(basis + namen->u1.AddressOfData)->Name);
      void* neu = nullptr;
      const DWORD_PTR jetzt = adressen->u1.Function;
      if (std::strcmp(name, "WriteFile") == 0) {
        if (jetzt != reinterpret_cast<DWORD_PTR>(&Gezaehlt_schreiben))
          original_write = reinterpret_cast<decltype(&WriteFile)>(jetzt);
        neu = reinterpret_cast<void*>(&Gezaehlt_schreiben);
      } else if (std::strcmp(name, "SetFilePointer") == 0) {
        if (jetzt != reinterpret_cast<DWORD_PTR>(&Gezaehlt_suchen))
          original_seek = reinterpret_cast<decltype(&SetFilePointer)>(jetzt);
        neu = reinterpret_cast<void*>(&Gezaehlt_suchen);
      } else if (std::strcmp(name, "CreateFileW") == 0) {
        if (jetzt != reinterpret_cast<DWORD_PTR>(&Gezaehlt_anlegen))
          original_create = reinterpret_cast<decltype(&CreateFileW)>(jetzt);
        neu = reinterpret_cast<void*>(&Gezaehlt_anlegen);
      }
      if (!neu) continue;
      DWORD alt = 0;
      if (!VirtualProtect(&adressen->u1.Function, sizeof(void*), PAGE_READWRITE, &alt)) continue;
      adressen->u1.Function = reinterpret_cast<DWORD_PTR>(neu);
      VirtualProtect(&adressen->u1.Function, sizeof(void*), alt, &alt);
      ++gesetzt;
    }
  }
  return gesetzt > 0;
}

// A process's private bytes (its committed memory of its own, added up over its address space, as
// the counters' own figure is not kept everywhere) and working set now, in MB.
struct Speicher {
  double privat = 0, arbeit = 0;
  double abgebildet = 0;  // committed views of files and modules
};
Speicher Speicher_von(HANDLE prozess) {
  Speicher s;
  PROCESS_MEMORY_COUNTERS pmc{};
  if (GetProcessMemoryInfo(prozess, &pmc, sizeof pmc)) s.arbeit = pmc.WorkingSetSize / (1024.0 * 1024.0);
  MEMORY_BASIC_INFORMATION mbi{};
  const BYTE* p = nullptr;
  while (VirtualQueryEx(prozess, p, &mbi, sizeof mbi) == sizeof mbi) {
    if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) s.privat += mbi.RegionSize / (1024.0 * 1024.0);
    if (mbi.State == MEM_COMMIT && mbi.Type != MEM_PRIVATE) s.abgebildet += mbi.RegionSize / (1024.0 * 1024.0);
    const BYTE* weiter = static_cast<const BYTE*>(mbi.BaseAddress) + mbi.RegionSize;
    if (weiter <= p) break;
    p = weiter;
  }
  return s;
}

// The modules the printer's thread works in, by the stage each one is: the engine module plays the
// pages (and serves the driver's calls of the engine), the driver draws them, the job writer writes
// the job files (the driver itself on the user route, where the writer is not loaded).
struct Modul {
  const char* name;
  int stufe;
  const BYTE* anfang = nullptr;
  const BYTE* ende = nullptr;
};
enum Stufe { kEngine, kTreiber, kSchreiber, kStufen, kProgramm = kStufen };
const char* const kStufenname[kStufen] = {"the engine host's playback", "the driver's drawing", "writing the job files"};

// A thread that takes samples every few milliseconds until it is ended; with a file named in
// QF_PROFILE_FILE (and `endung` added) the samples' chains of addresses also go into that file.
class Probennehmer {
 public:
  virtual ~Probennehmer() = default;
  void Beenden() {
    laufen_ = false;
    if (thread_) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    if (ausgabe_) std::fclose(ausgabe_);
    ausgabe_ = nullptr;
  }

 protected:
  // Without a file, `nur_mit_datei` leaves the thread unstarted.
  void Starten(const char* endung, bool nur_mit_datei) {
    char datei[MAX_PATH] = {};
    if (GetEnvironmentVariableA("QF_PROFILE_FILE", datei, MAX_PATH) > 0)
      ausgabe_ = std::fopen((std::string(datei) + endung).c_str(), "w");
    if (nur_mit_datei && !ausgabe_) return;
    laufen_ = true;
    thread_ = CreateThread(nullptr, 0, &Probennehmer::Lauf, this, 0, nullptr);
  }
  virtual void Messen() = 0;
  std::atomic<bool> laufen_{false};
  std::FILE* ausgabe_ = nullptr;

 private:
  HANDLE thread_ = nullptr;
  static DWORD WINAPI Lauf(void* selbst) {
    static_cast<Probennehmer*>(selbst)->Messen();
    return 0;
  }
};

// Samples where the printer's thread is, every few milliseconds: the innermost of our modules on
// its stack (the instruction pointer, or the first return address into one of them, found by
// scanning the stack) names the stage the sample counts for. The shares of the samples split the
// thread's processor time among the stages; a sample outside the modules (waiting for a page, or
// in the system called by our program's own code) counts for none of them. With a file named in
// QF_PROFILE_FILE each sample's chain of our modules' addresses (innermost first) goes into it,
// as module:offset, to be matched with the modules' symbols.
class Stichproben : public Probennehmer {
 public:
  std::atomic<long> zaehler[kStufen]{};
  std::atomic<long> ohne{0};
  // The thread's processor time between two samples, counted for the stage of the later one.
  double cpu[kStufen + 1] = {};

  void Starten() { Probennehmer::Starten("", false); }
  long Gezaehlt() const {
    long n = 0;
    for (const auto& z : zaehler) n += z;
    return n;
  }

 private:
  std::vector<Modul> module_;

  void Module_finden() {
    module_.clear();
    const std::pair<const char*, int> namen[] = {{"qfengine.dll", kEngine}, {"qfxgraf2k.dll", kTreiber},
                                                 {"qfxgraf2.dll", kTreiber}, {"qfxuser2.dll", kSchreiber},
                                                 {nullptr, kProgramm}};
    for (const auto& [name, stufe] : namen) {
      HMODULE m = name ? GetModuleHandleA(name) : GetModuleHandleA(nullptr);
      MODULEINFO info{};
      if (!m || !GetModuleInformation(GetCurrentProcess(), m, &info, sizeof info)) continue;
      const auto* a = static_cast<const BYTE*>(info.lpBaseOfDll);
      module_.push_back({name ? name : "program", stufe, a, a + info.SizeOfImage});
    }
  }
  const Modul* Modul_von(DWORD adresse) const {
    const auto* p = reinterpret_cast<const BYTE*>(static_cast<DWORD_PTR>(adresse));
    for (const Modul& m : module_)
      if (p >= m.anfang && p < m.ende) return &m;
    return nullptr;
  }
  // A return address: the bytes before it are a call (direct, or indirect through a register or memory).
  static bool Nach_aufruf(const Modul& m, DWORD adresse) {
    const auto* p = reinterpret_cast<const BYTE*>(static_cast<DWORD_PTR>(adresse));
    if (p - 7 < m.anfang) return false;
    auto indirekt = [&](int n) { return p[-n] == 0xFF && ((p[-n + 1] >> 3) & 7) == 2; };
    return p[-5] == 0xE8 || indirekt(2) || indirekt(3) || indirekt(6) || indirekt(7);
  }
  void Messen() override {
    DWORD ziel_id = 0;
    HANDLE ziel = nullptr;
    double cpu_vorher = 0;
    while (laufen_) {
      Sleep(10);
      const DWORD id = spooler::HostedPrintTimesSoFar().printer_thread;
      if (id && id != ziel_id) {
        if (ziel) CloseHandle(ziel);
        ziel = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, id);
        ziel_id = id;
        cpu_vorher = ziel ? Thread_sekunden(ziel) : 0;
        Module_finden();
      }
      if (!ziel) continue;
      if (SuspendThread(ziel) == static_cast<DWORD>(-1)) continue;
      CONTEXT c{};
      c.ContextFlags = CONTEXT_CONTROL;
      DWORD kette[8];
      int n = 0;
      if (GetThreadContext(ziel, &c)) {
        if (Modul_von(c.Eip)) kette[n++] = c.Eip;
        MEMORY_BASIC_INFORMATION mbi{};
        const auto* sp = reinterpret_cast<const DWORD*>(static_cast<DWORD_PTR>(c.Esp));
        if (VirtualQuery(sp, &mbi, sizeof mbi)) {
          const auto* oben = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(mbi.BaseAddress) + mbi.RegionSize);
          for (const DWORD* w = sp; w < oben && w < sp + 16384 && n < 8; ++w)
            if (const Modul* m = Modul_von(*w); m && Nach_aufruf(*m, *w)) kette[n++] = *w;
        }
      }
      ResumeThread(ziel);
      int stufe = -1;
      for (int i = 0; i < n && stufe < 0; ++i)
        if (const Modul* m = Modul_von(kette[i]); m->stufe != kProgramm) stufe = m->stufe;
      if (stufe >= 0) ++zaehler[stufe];
      else ++ohne;
      const double cpu_jetzt = Thread_sekunden(ziel);
      cpu[stufe >= 0 ? stufe : kStufen] += cpu_jetzt - cpu_vorher;
      cpu_vorher = cpu_jetzt;
      if (ausgabe_ && n > 0) {
        for (int i = 0; i < n; ++i) {
          const Modul* m = Modul_von(kette[i]);
          std::fprintf(ausgabe_, "%s%s:%lx", i ? " " : "", m->name,
                       static_cast<unsigned long>(kette[i] - reinterpret_cast<DWORD_PTR>(m->anfang)));
        }
        std::fputc('\n', ausgabe_);
      }
    }
    if (ziel) CloseHandle(ziel);
  }
};

// For profiling the conversion: with a file named in QF_PROFILE_FILE, samples where the
// dispatcher's window thread, which converts, is, every few milliseconds, each as the chain of the
// package's modules' addresses found on its stack (innermost first; "*" before it when the first is
// the instruction pointer itself), into that file with ".dispatcher" added.
class Verteilerproben : public Probennehmer {
 public:
  void Starten() { Probennehmer::Starten(".dispatcher", true); }

 private:
  struct Fremdmodul {
    std::string name;
    DWORD anfang, ende;
  };
  std::vector<Fremdmodul> module_;

  void Module_finden(HANDLE prozess) {
    module_.clear();
    HMODULE m[512];
    DWORD n = 0;
    if (!EnumProcessModules(prozess, m, sizeof m, &n)) return;
    for (DWORD i = 0; i < std::min<DWORD>(n / sizeof(HMODULE), 512); ++i) {
      char name[MAX_PATH] = {};
      MODULEINFO info{};
      if (!GetModuleBaseNameA(prozess, m[i], name, MAX_PATH) || !GetModuleInformation(prozess, m[i], &info, sizeof info))
        continue;
      if (_strnicmp(name, "qf", 2) != 0) continue;
      const auto a = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(info.lpBaseOfDll));
      module_.push_back({name, a, a + info.SizeOfImage});
    }
  }
  const Fremdmodul* Modul_von(DWORD a) const {
    for (const auto& m : module_)
      if (a >= m.anfang && a < m.ende) return &m;
    return nullptr;
  }
  void Messen() override {
    HANDLE prozess = nullptr, ziel = nullptr;
    long proben = 0;
    std::vector<DWORD> stapel(16384);
    while (laufen_) {
      Sleep(10);
      if (!ziel) {
        DWORD pid = 0;
        HWND fenster = FindWindowA("QFX2_DispWndClass", nullptr);
        const DWORD tid = fenster ? GetWindowThreadProcessId(fenster, &pid) : 0;
        if (!tid) continue;
        prozess = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
        ziel = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, tid);
        if (!prozess || !ziel) break;
      }
      if (proben++ % 100 == 0) Module_finden(prozess);
      if (SuspendThread(ziel) == static_cast<DWORD>(-1)) break;
      CONTEXT c{};
      c.ContextFlags = CONTEXT_CONTROL;
      SIZE_T gelesen = 0;
      const bool ok = GetThreadContext(ziel, &c) &&
                      (ReadProcessMemory(prozess, reinterpret_cast<void*>(static_cast<DWORD_PTR>(c.Esp)), stapel.data(),
                                         stapel.size() * 4, &gelesen) || gelesen > 0 ||
                       ReadProcessMemory(prozess, reinterpret_cast<void*>(static_cast<DWORD_PTR>(c.Esp)), stapel.data(),
                                         4096, &gelesen));
      ResumeThread(ziel);
      if (!ok) continue;
      int n = 0;
      auto ausgeben = [&](DWORD a) {
        const Fremdmodul* m = Modul_von(a);
        if (!m) return;
        std::fprintf(ausgabe_, "%s%s:%lx", n++ ? " " : "", m->name.c_str(), static_cast<unsigned long>(a - m->anfang));
      };
      // The instruction pointer is marked: only where it lies is certain, the stack's words may be stale.
      if (Modul_von(c.Eip)) std::fputc('*', ausgabe_);
      ausgeben(c.Eip);
      for (SIZE_T i = 0; i < gelesen / 4 && n < 8; ++i) ausgeben(stapel[i]);
      if (n) std::fputc('\n', ausgabe_);
    }
    if (ziel) CloseHandle(ziel);
    if (prozess) CloseHandle(prozess);
  }
};

Speicher Verteiler_speicher();

class Messfenster : public forms::Form, public Etikettenvorschau, public etikettendruck::Druckfenster {
 public:
  forms::DataGrid grid{this};
  forms::PictureBox Statusleiste{this};
  db::Recordset rs;
  std::string pfad, name = "Mess", anbindung = "SQL";
  double bilder_quelle = 0, konvertieren = 0, debug = 0;
  bool abbruch_wert = false;
  forms::RecordingPrintSystem* system = nullptr;
  long seiten = 0, etiketten = 0;

  Messfenster() : Etikettenvorschau(this), Druckfenster(abbruch_wert) {
    Move(0, 0, 15000, 11000);
    grid.Move(120, 7100, 14500, 2000);
    Statusleiste.Move(0, 10000, 15000, 255);
    Vorschau_anschliessen({&rs, &grid, &Statusleiste, &pfad, &name, &anbindung, &bilder_quelle, &konvertieren, &debug});
  }
  Etikettenvorschau& Vorschau() override { return *this; }
  db::Recordset& Datensatz() override { return rs; }
  void Fortschritt(long gedruckt, long) override {
    etiketten = gedruckt;
    // The modules that write the job files are loaded once the printer is open, before the first
    // label: the job writer on the kernel route, the driver itself on the user route.
    if (!eingehaengt)
      for (const char* modul : {"qfxuser2.dll", "qfxgraf2.dll"})
        if (HMODULE m = GetModuleHandleA(modul)) eingehaengt = Einhaengen(m) || eingehaengt;
    // The peak, and the private bytes and working set of this process and the dispatcher, after
    // each quarter of the records: flat when they do not grow with them.
    if (viertel > 0 && gedruckt >= viertel * (static_cast<long>(spitzen.size()) + 1)) {
      spitzen.push_back(spitze_mb());
      speicher.push_back(Speicher_von(GetCurrentProcess()));
      verteiler_speicher.push_back(Verteiler_speicher());
    }
  }
  long viertel = 0;
  std::vector<double> spitzen;
  std::vector<Speicher> speicher, verteiler_speicher;
  bool eingehaengt = false;
  // The pause after a job: it has gone to the printer.
  void Warten(float) override {
    ++auftraege;
    Auftraege_abgeben();
  }
  long auftraege = 0;
  void Auftraege_abgeben() {
    if (!system) return;
    auto& jobs = system->jobs();
    for (auto it = jobs.begin(); it != jobs.end();) {
      if (it->ended) {
        seiten += static_cast<long>(it->pages.size());
        it = jobs.erase(it);
      } else {
        ++it;
      }
    }
  }
};

std::string Ordner() {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string ordner = std::string(tmp) + "varo_druck_benchmark";
  CreateDirectoryA(ordner.c_str(), nullptr);
  return ordner;
}

// The PDF printer's side: the dispatcher processes, and the finished PDFs of a folder.
std::vector<DWORD> Verteiler() {
  std::vector<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 pe{};
  pe.dwSize = sizeof pe;
  for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe))
    if (lstrcmpiA(pe.szExeFile, "qfxdis2a.exe") == 0) ids.push_back(pe.th32ProcessID);
  CloseHandle(snap);
  return ids;
}

// The dispatcher's private bytes and working set now (nothing when it does not run).
Speicher Verteiler_speicher() {
  Speicher gesamt;
  for (DWORD id : Verteiler())
    if (HANDLE proc = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id)) {
      const Speicher s = Speicher_von(proc);
      gesamt.privat += s.privat;
      gesamt.arbeit += s.arbeit;
      gesamt.abgebildet += s.abgebildet;
      CloseHandle(proc);
    }
  return gesamt;
}

struct Pdfs {
  long fertig = 0;
  double bytes = 0;
};

// A PDF is finished when it ends with its trailer and nobody holds it open any more.
Pdfs Fertige_pdfs(const std::string& ordner) {
  Pdfs p;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((ordner + "\\*.pdf").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return p;
  do {
    const std::string pfad = ordner + "\\" + fd.cFileName;
    HANDLE f = CreateFileA(pfad.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) continue;
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    char ende[32] = {};
    DWORD gelesen = 0;
    if (size.QuadPart > 32) {
      SetFilePointer(f, -32, nullptr, FILE_END);
      ReadFile(f, ende, 31, &gelesen, nullptr);
    }
    CloseHandle(f);
    if (std::strstr(ende, "%%EOF")) {
      ++p.fertig;
      p.bytes += static_cast<double>(size.QuadPart);
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return p;
}

int Programm(int saetze, const std::string& pdf_drucker = {}, const std::string& pdf_ordner = {}) {
  const std::string ordner = Ordner();
  forms::App_Path_umlenken(ordner);
  const std::string layout = ordner + "\\Mess.lay";
  DeleteFileA(layout.c_str());
  {
    ld::Layoutdatei d(layout, "Mess");
    d.Name_schreiben("Mess");
    auto mm = [](double v) { return ld::Ortszahl_schreiben(v); };
    d.schreiben(ld::ebene::Combo_varo_hoehe, "10,5* 7,40 cm (Hochformat)");
    d.schreiben(ld::ebene::Schriftart, "Arial");
    d.schreiben(ld::ebene::Felder, "8");
    d.schreiben(ld::ebene::LBL_Felder, "4");
    d.schreiben(ld::ebene::Kombi_Felder, "4");
    d.schreiben(ld::ebene::picBarCode, "2");
    d.schreiben(ld::ebene::lbl_picBarCode, "2");
    int n[7] = {};
    for (const auto& o : Objekte()) {
      const int i = ++n[static_cast<int>(o.art)];
      d.schreiben(o.art, ld::eig::Inhalt, i, o.inhalt);
      d.schreiben(o.art, ld::eig::TOP, i, mm(o.oben));
      d.schreiben(o.art, ld::eig::LEFT, i, mm(o.links));
      d.schreiben(o.art, ld::eig::WIDTH, i, mm(o.breite));
      d.schreiben(o.art, ld::eig::HEIGHT, i, mm(o.hoehe));
      if (o.art == Art::picBarCode || o.art == Art::lbl_picBarCode) {
        d.schreiben(o.art, ld::eig::PICBAR_Hoehe, i, "30");
        d.schreiben(o.art, ld::eig::PICBAR_Breite, i, "1");
      }
    }
  }

  forms::RecordingPrintSystem system{{"Mess-EMF"}, kBogen};
  const bool pdf = !pdf_drucker.empty();
  forms::set_print_system(pdf ? &spooler::HostedPrintSystem() : &system);
  auto& f = forms::Instance<Messfenster>();
  f.system = pdf ? nullptr : &system;
  for (const char* s : {"id", "PZN", "Name", "Vorname", "aMedikation", "bMedikation", "cMedikation", "dMedikation", "Menge",
                        "Dosierung"})
    f.rs.AppendColumn(s);
  f.rs.Open();
  for (int i = 1; i <= saetze; ++i) {
    const Satz s = Datensatz(i);
    f.rs.AddNew();
    const std::string* werte[] = {&s.id, &s.pzn, &s.name, &s.vorname, &s.a, &s.b, &s.c, &s.d, &s.menge, &s.dosierung};
    for (std::size_t k = 0; k < 10; ++k) f.rs.Set(k, db::Value::Text(*werte[k]));
    f.rs.Update();
  }
  f.rs.MoveFirst();
  f.pfad = layout;
  f.Show();
  f.Layout_einlesen();
  forms::DoEvents();
  if (etikettendruck::Zeilen_pro_Bogen(f) != kZeilen) return 1;

  f.DRUCKER = pdf ? pdf_drucker : "Mess-EMF";
  f.viertel = saetze / 4;
  f.Druck_DS_VON = 1;
  f.Druck_DS_BIS = saetze + 1;
  const auto t0 = std::chrono::steady_clock::now();
  const double programm_cpu0 = Thread_sekunden(GetCurrentThread());
  Stichproben stichproben;
  Verteilerproben verteilerproben;
  if (pdf) {
    stichproben.Starten();
    verteilerproben.Starten();
  }
  etikettendruck::Etiketten_drucken(f);
  const double programm_cpu = Thread_sekunden(GetCurrentThread()) - programm_cpu0;
  if (!pdf) {
    const double s = sekunden_seit(t0);
    f.Auftraege_abgeben();
    melden("print run, 20 objects a label, EMF printer", f.etiketten, f.seiten, s);
    std::printf("%-46s %6.2f ms processor time a page (program's thread)\n", "", programm_cpu * 1e3 / std::max(1L, f.seiten));
    forms::set_print_system(nullptr);
    return f.etiketten == saetze ? 0 : 1;
  }
  // The run ends a job with a pause, and the last without; the dispatcher converts them one
  // after another.
  const long sheets = (saetze + kZeilen - 1) / kZeilen;
  const long jobs = f.auftraege + 1;
  const double printed = sekunden_seit(t0);
  double verteiler_mb = 0, fenster_cpu = 0;
  std::vector<double> verteiler_spitzen;
  Pdfs p;
  for (;;) {
    for (DWORD id : Verteiler())
      if (HANDLE proc = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id)) {
        PROCESS_MEMORY_COUNTERS pmc{};
        if (GetProcessMemoryInfo(proc, &pmc, sizeof pmc))
          verteiler_mb = std::max(verteiler_mb, pmc.PeakWorkingSetSize / (1024.0 * 1024.0));
        CloseHandle(proc);
      }
    // The dispatcher converts on its window's thread.
    DWORD fenster_thread = 0;
    if (HWND fenster = FindWindowA("QFX2_DispWndClass", nullptr)) fenster_thread = GetWindowThreadProcessId(fenster, nullptr);
    if (HANDLE thread = fenster_thread ? OpenThread(THREAD_QUERY_INFORMATION, FALSE, fenster_thread) : nullptr) {
      fenster_cpu = std::max(fenster_cpu, Thread_sekunden(thread));
      CloseHandle(thread);
    }
    p = Fertige_pdfs(pdf_ordner);
    while (verteiler_spitzen.size() < 4 && p.fertig >= jobs * static_cast<long>(verteiler_spitzen.size() + 1) / 4)
      verteiler_spitzen.push_back(verteiler_mb);
    if (p.fertig >= jobs || sekunden_seit(t0) > 3600) break;
    Sleep(200);
  }
  const double s = sekunden_seit(t0);
  stichproben.Beenden();
  verteilerproben.Beenden();
  const Speicher verteiler_ende = Verteiler_speicher();
  f.seiten = sheets;
  std::printf("%-46s %6.1f s until the last job was handed over\n", "print run onto the PDF printer:", printed);
  melden("print run, 20 objects a label, to finished PDFs", f.etiketten, f.seiten, s);
  std::printf("%-46s peak %7.1f MB (dispatcher, converting)\n", "", verteiler_mb);
  auto viertel = [](const char* wer, const std::vector<double>& v) {
    std::printf("%-46s", wer);
    for (double mb : v) std::printf(" %7.1f", mb);
    std::printf(" MB\n");
  };
  viertel("peak after each quarter: printing", f.spitzen);
  viertel("peak after each quarter: dispatcher", verteiler_spitzen);
  auto speicher_viertel = [](const char* wer, const std::vector<Speicher>& v, const Speicher* ende) {
    const char* arten[] = {", private bytes", ", mapped files and modules", ", working set"};
    for (int art = 0; art < 3; ++art) {
      auto wert = [art](const Speicher& q) { return art == 0 ? q.privat : art == 1 ? q.abgebildet : q.arbeit; };
      std::printf("  %-44s", (std::string(wer) + arten[art]).c_str());
      for (const Speicher& q : v) std::printf(" %7.1f", wert(q));
      if (ende) std::printf(" %7.1f (all PDFs finished)", wert(*ende));
      if (!v.empty()) {
        const double zuwachs = wert(ende ? *ende : v.back()) - wert(v.front());
        std::printf(" MB, %+.1f MB after the first quarter", zuwachs);
      }
      std::printf("\n");
    }
  };
  std::printf("memory after each quarter of the labels printed:\n");
  speicher_viertel("printing", f.speicher, nullptr);
  speicher_viertel("dispatcher", f.verteiler_speicher, &verteiler_ende);
  std::printf("%-46s %ld of %ld PDFs, %.1f MB, %.0f bytes a label\n", "", p.fertig, jobs, p.bytes / 1e6,
              p.bytes / std::max(1L, f.etiketten));
  const spooler::HostedPrintTimes t = spooler::HostedPrintTimesSoFar();
  std::printf("where the time went, in seconds:\n");
  std::printf("  program's thread: %8.2f recording the pages, %.2f handing them over (%.2f of that waiting for room)\n",
              printed - t.handing_over, t.handing_over, t.waiting_for_room);
  std::printf("  printer's thread: %8.2f playing into the driver, %.2f starting and %.2f ending %ld jobs of %ld pages\n",
              t.playing, t.starting, t.ending, t.documents, t.pages);
  std::printf("                    %8.2f of that in the system's file calls of the job files (%ld calls, %.1f MB)%s\n",
              Sekunden(schreiben.ticks), schreiben.aufrufe.load(), schreiben.bytes / 1e6,
              f.eingehaengt ? "" : " - not measured: the job writer's module was not found");
  std::printf("  dispatcher:       %8.2f converting (processor time of its window's thread)\n", fenster_cpu);
  // Per stage: processor time (CPU) and elapsed time (wall) of the stage's thread, per page. The
  // printer's thread's processor time is split among its stages by where each sample found it, its
  // elapsed time by the shares of the samples.
  const double je_seite = 1.0 / std::max(1L, t.pages);
  const long proben = stichproben.Gezaehlt();
  std::printf("per stage, per page of %ld (CPU: processor time, wall: elapsed time, both in ms):\n", t.pages);
  auto stufe = [&](const std::string& was, double cpu, double wand, const char* wie) {
    std::printf("  %-42s CPU %8.2f  wall %8.2f  %s\n", was.c_str(), cpu * 1e3 * je_seite, wand * 1e3 * je_seite, wie);
  };
  stufe("the program's recording", programm_cpu, printed - t.handing_over, "(its thread, handing over included in CPU)");
  for (int i = 0; i < kStufen; ++i) {
    const double teil = proben ? static_cast<double>(stichproben.zaehler[i]) / proben : 0;
    stufe(kStufenname[i], stichproben.cpu[i], t.playing * teil, "");
  }
  stufe("playing into the driver, whole", t.playing_cpu, t.playing, "");
  stufe("the dispatcher's conversion", fenster_cpu, s, "(wall: the whole run until the last PDF)");
  std::printf("  %ld samples of the printer's thread in the engine, driver and job writer (%ld elsewhere or waiting,\n"
              "  %.2f ms CPU a page)\n", proben, stichproben.ohne.load(), stichproben.cpu[kStufen] * 1e3 * je_seite);
  if (programm_cpu > 0)
    std::printf("  playback and driver together: %.2fx the program's recording (CPU a page)\n",
                (stichproben.cpu[kEngine] + stichproben.cpu[kTreiber]) / programm_cpu);
  std::fflush(stdout);
  forms::set_print_system(nullptr);
  return f.etiketten == saetze && p.fertig == jobs ? 0 : 1;
}

// The reference: the same labels drawn with GDI alone, 4 a page, every page a metafile of the
// same sheet, the pages of 8 sheets kept until that job is dropped.
int Referenz(int saetze) {
  const auto objekte = Objekte();
  const double je_mm = kDpi / 25.4;
  const double hp = kBogen.height / je_mm;
  const double y_faktor = hp / (hp + 20) * je_mm;  // the printer's scale downwards
  HDC bildschirm = GetDC(nullptr);
  const int px_je_zoll = GetDeviceCaps(bildschirm, LOGPIXELSX);
  ReleaseDC(nullptr, bildschirm);
  auto kombi = [](const std::string& v, const Satz& s) {
    std::string t = v;
    const std::pair<const char*, const std::string*> felder[] = {
        {"<<Name>>", &s.name}, {"<<Vorname>>", &s.vorname}, {"<<aMedikation>>", &s.a}, {"<<bMedikation>>", &s.b},
        {"<<cMedikation>>", &s.c}, {"<<Menge>>", &s.menge}, {"<<Dosierung>>", &s.dosierung}};
    for (const auto& [platz, wert] : felder)
      for (std::size_t p; (p = t.find(platz)) != std::string::npos;) t.replace(p, std::strlen(platz), *wert);
    return t;
  };
  auto spalte = [](const std::string& n, const Satz& s) -> const std::string& {
    if (n == "id") return s.id;
    if (n == "PZN") return s.pzn;
    if (n == "Name") return s.name;
    if (n == "Vorname") return s.vorname;
    if (n == "aMedikation") return s.a;
    if (n == "bMedikation") return s.b;
    if (n == "cMedikation") return s.c;
    if (n == "dMedikation") return s.d;
    if (n == "Menge") return s.menge;
    return s.dosierung;
  };

  const auto t0 = std::chrono::steady_clock::now();
  std::vector<HENHMETAFILE> auftrag;
  HDC seite = nullptr;
  long seiten = 0, etiketten = 0;
  HDC speicher = CreateCompatibleDC(nullptr);
  for (int i = 1; i <= saetze; ++i) {
    const Satz s = Datensatz(i);
    const int zeile = (i - 1) % kZeilen;
    if (!seite) {
      RECT rahmen{0, 0, 21000, 29700};
      seite = CreateEnhMetaFileA(nullptr, nullptr, &rahmen, nullptr);
      SetMapMode(seite, MM_ANISOTROPIC);
      SetWindowExtEx(seite, kBogen.sheet_width, kBogen.sheet_height, nullptr);
      SetViewportExtEx(seite, GetDeviceCaps(seite, HORZRES) * 210 / std::max(1, GetDeviceCaps(seite, HORZSIZE)),
                       GetDeviceCaps(seite, VERTRES) * 297 / std::max(1, GetDeviceCaps(seite, VERTSIZE)), nullptr);
      SetWindowOrgEx(seite, -kBogen.offset_x, -kBogen.offset_y, nullptr);
      SetBkMode(seite, TRANSPARENT);
    }
    for (const auto& o : objekte) {
      const int x = static_cast<int>(std::lround(o.links * je_mm));
      const int y = static_cast<int>(std::lround((o.oben + zeile * (kH + 3)) * y_faktor));
      if (o.art == Art::picBarCode || o.art == Art::lbl_picBarCode) {
        const int w = static_cast<int>(std::lround(o.breite / 25.4 * px_je_zoll));
        const int h = static_cast<int>(std::lround(o.hoehe / 25.4 * px_je_zoll));
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(speicher, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ alt = SelectObject(speicher, bmp);
        PatBlt(speicher, 0, 0, w, h, WHITENESS);
        cBarCode code;
        code.barcode(o.art == Art::picBarCode ? spalte(o.inhalt, s) : o.inhalt);
        code.hdc(speicher);
        code.BarHeight(30);
        code.NarrowBarWidth(1);
        std::int32_t links = 0, oben = 0;
        code.CreateBarCode(links, oben);
        GdiFlush();
        const int dw = w * kDpi / px_je_zoll, dh = h * kDpi / px_je_zoll;
        StretchDIBits(seite, x, y, dw, dh, 0, 0, w, h, bits, &bi, DIB_RGB_COLORS, SRCCOPY);
        SelectObject(speicher, alt);
        DeleteObject(bmp);
        continue;
      }
      const std::string text = o.art == Art::txtFields ? spalte(o.inhalt, s)
                               : o.art == Art::Kombi_txtFields ? kombi(o.inhalt, s)
                                                               : o.inhalt;
      if (text.empty()) continue;
      HFONT schrift = CreateFontA(-MulDiv(8, kDpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
      HGDIOBJ alt = SelectObject(seite, schrift);
      SetTextColor(seite, 0);
      TextOutA(seite, x, y, text.data(), static_cast<int>(text.size()));
      SelectObject(seite, alt);
      DeleteObject(schrift);
    }
    ++etiketten;
    if (zeile == kZeilen - 1 || i == saetze) {
      auftrag.push_back(CloseEnhMetaFile(seite));
      seite = nullptr;
      ++seiten;
      if (auftrag.size() == 8 || i == saetze) {
        for (HENHMETAFILE e : auftrag) DeleteEnhMetaFile(e);
        auftrag.clear();
      }
    }
  }
  DeleteDC(speicher);
  melden("reference: the same labels with plain GDI", etiketten, seiten, sekunden_seit(t0));
  return 0;
}

}  // namespace

// Usage: druck_benchmark [records] [referenz | pdf PRINTER FOLDER]. Without "referenz" it measures the print run and
// then starts itself for the reference.
int main(int argc, char** argv) {
  const int saetze = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  if (argc > 2 && std::string(argv[2]) == "referenz") return Referenz(saetze);
  if (argc > 4 && std::string(argv[2]) == "pdf") return Programm(saetze, argv[3], argv[4]);
  const int rc = Programm(saetze);
  char selbst[MAX_PATH];
  GetModuleFileNameA(nullptr, selbst, MAX_PATH);
  std::string befehl = std::string("\"").append(selbst) + "\" " + std::to_string(saetze) + " referenz";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, befehl.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("the reference could not start (error %lu)\n", GetLastError());
    return 1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return rc;
}
