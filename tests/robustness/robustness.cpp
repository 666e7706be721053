// The robustness harness's program: tools/robustness.sh starts it under its supervisor, which
// counts what it prints and notices when it dies or stops printing.
//
//   robustness list
//   robustness seeds <folder>                      the seeds it makes itself, into <folder>/<parser>
//   robustness time <parser> <seeds> <from> <to> <work folder>   seeds from..to-1 timed as they stand
//   robustness run <parser> <seeds> <key> <from> <to> <work folder> [<factor> [<seed> <its ms> <steps>]]
//   robustness write <parser> <seeds> <key> <file> <index> [<file> <index> ...]
//   robustness one <parser> <file> <key> <index> <work folder>   a kept input, fed as "run" fed it, timed
//
// "run" feeds inputs from..to-1 to the parser one after another in this process and prints one
// line per input: "<index> a" (accepted), "<index> r" (refused), "<index> s" (the parser stopped
// moving on) or "<index> c <page>:<what>" (drawing the page changed what the caller's device context
// held), and "done" at the end; "<index> a pdf" where the input's PDF waits in the work folder
// as <parser>-<index>.pdf for the supervisor's checks. A crash prints "crash <index> <what>" where it still can and
// ends the process, and so does an input that takes longer than its limit ("hang <index> ..."); the
// supervisor keeps that input and starts again behind it. "write" writes inputs as "run" would
// feed them, for keeping.
//
// The limit is what a valid input of the input's size costs on the machine as it is while the run
// goes on, times the hang factor (10 unless given), never less than a second. What valid inputs
// cost comes from "time", which the supervisor runs over every seed at the start of a parser's run
// ("seed <index> <bytes> <ms>"): a valid input of a size costs what the costliest seed of that size
// or smaller cost then, and beyond the largest seed as much more as its size is larger; the
// supervisor hands these over as steps (size:ms, the costs rising), with the costliest seed and
// its time then as the reference. "run" times the reference seed again at its start and every
// minute ("unit <ms> <bytes>"): its time over the one then is the machine's speed now, by which the
// limits grow or shrink. Without the steps, the largest seed, timed so, stands for an input of its
// size and below. An input whose limit passes five minutes is announced first ("limit <index> <ms>"). At the
// end "slowest <index> <ms> <per cent of its limit>" names the costliest input of the range.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "tests/robustness/robustness.h"

namespace robustness {

const std::vector<Parser>& Parsers() {
  static const std::vector<Parser> parsers = [] {
    std::vector<Parser> p;
    AddPdfPrinterParsers(&p);
    AddLabelParsers(&p);
    AddMetafileParser(&p);
    return p;
  }();
  return parsers;
}

Outcome RunOne(const Parser& parser, const Bytes& input, const std::string& file, std::uint64_t index,
               std::uint64_t key, std::string* what) {
  return parser.run_checked ? parser.run_checked(input, file, index, key, what) : parser.run(input, file, index, key);
}

namespace {

volatile LONG64 g_current = -1;  // the input being made or fed
const char* volatile g_step = "starting";  // what was being done with it
volatile ULONGLONG g_since = 0;           // when it was begun
volatile DWORD g_hang_ms = 30000;         // how long the input being fed may take

void Say(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

// The module and offset of an address, for the crash line.
std::string Where(const void* address) {
  HMODULE module = nullptr;
  char name[MAX_PATH] = "?";
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(address), &module)) {
    GetModuleFileNameA(module, name, sizeof name);
  }
  const char* base = std::strrchr(name, '\\');
  char line[MAX_PATH + 64];
  std::snprintf(line, sizeof line, "%s+0x%lx", base ? base + 1 : name,
                static_cast<unsigned long>(static_cast<const char*>(address) - reinterpret_cast<const char*>(module)));
  return line;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* e) {
  char line[512];
  const EXCEPTION_RECORD* r = e->ExceptionRecord;
  std::snprintf(line, sizeof line, "crash %lld exception 0x%08lx at %s while %s\n", static_cast<long long>(g_current),
                static_cast<unsigned long>(r->ExceptionCode), Where(r->ExceptionAddress).c_str(), g_step);
  Say(line);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

void OnTerminate() {
  std::string what = "an exception left the parser";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      what += ": ";
      what += x.what();
    } catch (...) {
    }
  }
  char line[512];
  std::snprintf(line, sizeof line, "crash %lld terminate (%s) while %s\n", static_cast<long long>(g_current),
                what.c_str(), g_step);
  Say(line);
  TerminateProcess(GetCurrentProcess(), 3);
}

// Ends the process when one input takes longer than the limit: a parser in a loop that does not
// end. The supervisor keeps that input and starts again behind it.
DWORD WINAPI Watch(void*) {
  for (;;) {
    Sleep(200);
    const LONG64 input = g_current;
    if (input >= 0 && GetTickCount64() - g_since > g_hang_ms && g_current == input) {
      char line[128];
      std::snprintf(line, sizeof line, "hang %lld no end within %lu ms (its limit) while %s\n",
                    static_cast<long long>(input), static_cast<unsigned long>(g_hang_ms), g_step);
      Say(line);
      TerminateProcess(GetCurrentProcess(), 4);
    }
  }
}

const Parser* Find(const std::string& name) {
  for (const Parser& p : Parsers())
    if (name == p.name) return &p;
  std::fprintf(stderr, "robustness: no parser %s\n", name.c_str());
  return nullptr;
}

// The seed files of a parser, by name, with the places of their structure.
std::vector<Seed> LoadSeeds(const Parser& parser, const std::string& folder) {
  g_step = "loading the seeds";
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const std::string dir = folder + "\\" + parser.name;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  std::sort(names.begin(), names.end());
  std::vector<Seed> seeds;
  for (const std::string& n : names) {
    Seed s{dir + "\\" + n, ReadBytes(dir + "\\" + n), {}};
    if (s.bytes.empty()) continue;
    if (parser.structure) s.heads = parser.structure(s);
    seeds.push_back(std::move(s));
  }
  if (seeds.empty()) std::fprintf(stderr, "robustness: no seeds in %s\n", dir.c_str());
  return seeds;
}

char Letter(Outcome o) {
  switch (o) {
    case Outcome::kAccepted: return 'a';
    case Outcome::kRefused: return 'r';
    case Outcome::kStuck: return 's';
    case Outcome::kChanged: return 'c';
  }
  return '?';
}

// What the parser costs now: the reference seed's time.
struct Unit {
  ULONGLONG ms = 1;
  std::size_t bytes = 1;  // the size of the input it was measured on
};

// The parser's time on one input as it stands (the better of two runs: the first may pay for what a
// process does once), with what it leaves removed.
ULONGLONG TimeInput(const Parser& parser, const Bytes& input, const std::string& work) {
  const std::string file = work + "\\unit-" + std::to_string(GetCurrentProcessId()) + "." + parser.extension;
  ULONGLONG best = ~0ull;
  for (int k = 0; k < 2; ++k) {
    const ULONGLONG begun = GetTickCount64();
    std::string changed;
    RunOne(parser, input, file, 0, 0, &changed);
    best = std::min(best, GetTickCount64() - begun);
  }
  DeleteFileA(file.c_str());
  DeleteFileA(OutputOf(file).c_str());
  return std::max<ULONGLONG>(best, 1);
}

const Seed& Largest(const std::vector<Seed>& seeds) {
  return *std::max_element(seeds.begin(), seeds.end(),
                           [](const Seed& a, const Seed& b) { return a.bytes.size() < b.bytes.size(); });
}

Unit MeasureUnit(const Parser& parser, const Seed& seed, const std::string& work) {
  Unit unit;
  unit.bytes = std::max<std::size_t>(seed.bytes.size(), 1);
  unit.ms = TimeInput(parser, seed.bytes, work);
  char line[64];
  std::snprintf(line, sizeof line, "unit %llu %lu\n", unit.ms, static_cast<unsigned long>(unit.bytes));
  Say(line);
  return unit;
}

// What valid inputs cost when the run began: for each size, the costliest seed of that size or
// smaller (steps of rising cost), and the reference seed with its time then.
struct CostModel {
  double factor = 10;
  std::size_t reference = 0;  // the seed timed for the machine's speed
  double reference_ms = 0;    // 0: no steps
  std::vector<std::pair<std::size_t, double>> steps;  // size, ms; both rising
};

// "size:ms,size:ms,..."
std::vector<std::pair<std::size_t, double>> ParseSteps(const char* text) {
  std::vector<std::pair<std::size_t, double>> steps;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const std::size_t size = std::strtoul(p, &end, 10);
    if (*end != ':') break;
    const double ms = std::strtod(end + 1, &end);
    steps.emplace_back(size, ms);
    if (*end != ',') break;
    p = end + 1;
  }
  return steps;
}

// The time an input of `size` bytes may take: `factor` valid inputs of its size at the speed the
// unit shows now, a second at least.
DWORD LimitFor(const CostModel& model, const Unit& unit, std::size_t size) {
  double valid;
  if (model.reference_ms > 0 && !model.steps.empty()) {
    // Past the largest seed, the costliest one's cost grows with the size.
    const auto& [largest, costliest] = model.steps.back();
    double stair = model.steps.front().second;
    for (const auto& [step_size, ms] : model.steps)
      if (step_size <= size) stair = ms;
    stair = std::max(stair, costliest * static_cast<double>(size) / static_cast<double>(std::max<std::size_t>(largest, 1)));
    valid = static_cast<double>(unit.ms) / model.reference_ms * stair;
  } else {
    valid = static_cast<double>(unit.ms) * std::max(1.0, static_cast<double>(size) / unit.bytes);
  }
  return static_cast<DWORD>(std::min(std::max(model.factor * valid, 1000.0), 86400000.0));
}

int Time(const Parser& parser, const std::vector<Seed>& seeds, std::size_t from, std::size_t to,
         const std::string& work) {
  for (std::size_t i = from; i < to && i < seeds.size(); ++i) {
    g_step = "timing a seed";
    char line[96];
    std::snprintf(line, sizeof line, "seed %lu %lu %llu\n", static_cast<unsigned long>(i),
                  static_cast<unsigned long>(seeds[i].bytes.size()), TimeInput(parser, seeds[i].bytes, work));
    Say(line);
  }
  Say("done\n");
  return 0;
}

int Run(const Parser& parser, const std::vector<Seed>& seeds, std::uint32_t key, std::uint64_t from,
        std::uint64_t to, const std::string& work, const CostModel& model) {
  const std::string file = work + "\\input-" + std::to_string(from) + "." + parser.extension;
  const Seed& reference = model.reference < seeds.size() && model.reference_ms > 0 ? seeds[model.reference] : Largest(seeds);
  g_step = "timing the reference seed";
  Unit unit = MeasureUnit(parser, reference, work);
  ULONGLONG measured = GetTickCount64();
  std::uint64_t slowest = from;
  double slowest_share = -1;
  ULONGLONG slowest_ms = 0;
  for (std::uint64_t i = from; i < to; ++i) {
    if (GetTickCount64() - measured > 60000) {
      g_current = -1;
      g_step = "timing the reference seed";
      unit = MeasureUnit(parser, reference, work);
      measured = GetTickCount64();
    }
    g_since = GetTickCount64();
    g_current = static_cast<LONG64>(i);
    g_step = "damaging the input";
    const std::uint64_t input_key = InputKey(key, parser.name, i);
    const Bytes input = Mutant(parser, seeds, input_key, i);
    const DWORD limit = LimitFor(model, unit, input.size());
    g_hang_ms = limit;
    // The supervisor ends a worker that says nothing for longer than any limit it knows of.
    if (limit > 300000) {
      char line[64];
      std::snprintf(line, sizeof line, "limit %llu %lu\n", static_cast<unsigned long long>(i),
                    static_cast<unsigned long>(limit));
      Say(line);
    }
    g_step = "parsing";
    std::string changed;
    const Outcome o = RunOne(parser, input, file, i, input_key, &changed);
    const ULONGLONG took = GetTickCount64() - g_since;
    if (took * 1.0 / limit > slowest_share) {
      slowest = i;
      slowest_share = took * 1.0 / limit;
      slowest_ms = took;
    }
    // A PDF reported as written goes to the supervisor as <parser>-<index>.pdf; one left behind by
    // a refused conversion is not its concern.
    bool pdf = false;
    if (parser.leaves_pdf) {
      const std::string kept = work + "\\" + parser.name + "-" + std::to_string(i) + ".pdf";
      pdf = o == Outcome::kAccepted && MoveFileExA(OutputOf(file).c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING);
      DeleteFileA(OutputOf(file).c_str());
    }
    char line[128];
    std::snprintf(line, sizeof line, "%llu %c%s%s%s\n", static_cast<unsigned long long>(i), Letter(o),
                  pdf ? " pdf" : "", changed.empty() ? "" : " ", changed.substr(0, 80).c_str());
    Say(line);
  }
  DeleteFileA(file.c_str());
  if (slowest_share >= 0) {
    char line[96];
    std::snprintf(line, sizeof line, "slowest %llu %llu %.0f\n", static_cast<unsigned long long>(slowest), slowest_ms,
                  100 * slowest_share);
    Say(line);
  }
  Say("done\n");
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: robustness list | seeds <folder> | time <parser> <seeds> <from> <to> <work folder> |\n"
               "       run <parser> <seeds> <key> <from> <to> <work folder> [<factor> [<seed> <its ms> <steps>]] |\n"
               "       write <parser> <seeds> <key> <file> <index>... | one <parser> <file> <key> <index> <work folder>\n");
  return 2;
}

}  // namespace

}  // namespace robustness

int main(int argc, char** argv) {
  using namespace robustness;
  // No box of the system's either: a parser's failure to open something must not wait for a person.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(OnCrash);
  std::set_terminate(OnTerminate);
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "list" && argc == 2) {
    for (const Parser& p : Parsers()) std::printf("%s\n", p.name);
    return 0;
  }
  if (command == "seeds" && argc == 3) {
    for (const Parser& p : Parsers()) {
      if (!p.make_seeds) continue;
      const std::string folder = std::string(argv[2]) + "\\" + p.name;
      CreateDirectoryA(argv[2], nullptr);
      CreateDirectoryA(folder.c_str(), nullptr);
      p.make_seeds(folder);
    }
    return 0;
  }
  if (command == "time" && argc == 7) {
    const Parser* p = Find(argv[2]);
    if (!p) return 2;
    const std::vector<Seed> seeds = LoadSeeds(*p, argv[3]);
    if (seeds.empty()) return 2;
    return Time(*p, seeds, std::strtoul(argv[4], nullptr, 10), std::strtoul(argv[5], nullptr, 10), argv[6]);
  }
  if (command == "run" && (argc == 8 || argc == 9 || argc == 12)) {
    const Parser* p = Find(argv[2]);
    if (!p) return 2;
    const std::vector<Seed> seeds = LoadSeeds(*p, argv[3]);
    if (seeds.empty()) return 2;
    CostModel model;
    if (argc >= 9 && std::strtod(argv[8], nullptr) > 0) model.factor = std::strtod(argv[8], nullptr);
    if (argc == 12) {
      model.reference = std::strtoul(argv[9], nullptr, 10);
      model.reference_ms = std::strtod(argv[10], nullptr);
      model.steps = ParseSteps(argv[11]);
    }
    CloseHandle(CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr));
    return Run(*p, seeds, static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)),
               std::strtoull(argv[5], nullptr, 10), std::strtoull(argv[6], nullptr, 10), argv[7], model);
  }
  if (command == "one" && argc == 7) {
    const Parser* p = Find(argv[2]);
    if (!p) return 2;
    const std::uint32_t key = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    const std::uint64_t index = std::strtoull(argv[5], nullptr, 10);
    const std::string file = std::string(argv[6]) + "\\one." + p->extension;
    g_current = static_cast<LONG64>(index);
    g_step = "parsing";
    std::string changed;
    const ULONGLONG begun = GetTickCount64();
    const Outcome o = RunOne(*p, ReadBytes(argv[3]), file, index, InputKey(key, p->name, index), &changed);
    const ULONGLONG took = GetTickCount64() - begun;
    DeleteFileA(file.c_str());
    std::printf("%s in %llu ms\n", o == Outcome::kAccepted  ? "accepted"
                                 : o == Outcome::kRefused ? "refused"
                                 : o == Outcome::kStuck   ? "stuck"
                                                          : ("the device context changed: " + changed).c_str(),
                took);
    if (p->leaves_pdf && GetFileAttributesA(OutputOf(file).c_str()) != INVALID_FILE_ATTRIBUTES)
      std::printf("the PDF: %s\n", OutputOf(file).c_str());
    return 0;
  }
  if (command == "write" && argc >= 7 && argc % 2 == 1) {
    const Parser* p = Find(argv[2]);
    if (!p) return 2;
    const std::vector<Seed> seeds = LoadSeeds(*p, argv[3]);
    if (seeds.empty()) return 2;
    const std::uint32_t key = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    int failed = 0;
    for (int a = 5; a + 1 < argc; a += 2) {
      const std::uint64_t index = std::strtoull(argv[a + 1], nullptr, 10);
      failed += !WriteBytes(argv[a], Mutant(*p, seeds, InputKey(key, p->name, index), index));
    }
    return failed ? 1 : 0;
  }
  return Usage();
}
