// The robustness harness (tools/robustness.sh drives it): every parser of outside input, fed one
// deterministically damaged input after another through the entry point the product calls on
// outside bytes, with what the libraries report collected instead of shown. Input i of a parser is
// always the same bytes for the same key and the same seed files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace robustness {

using Bytes = std::string;

// One seed file of a parser and the places of its structure the damage aims at (record heads,
// markers, fields), as the parser's structure function found them.
struct Seed {
  std::string path;
  Bytes bytes;
  std::vector<DWORD> heads;
};

enum class Outcome {
  kAccepted,  // the parser took the input as whole
  kRefused,   // the parser refused it, or took only part of it
  kStuck,     // the parser stopped moving on (a loop that would not end in the product)
  kChanged,   // a drawing left the caller's device context other than it was
};

// How a parser's inputs are damaged.
enum class Damage {
  kRecords,  // a format of records: the job files' damager at the record heads, and bytes
  kJobFile,  // job files: as kRecords, or records as a whole (duplicated, dropped, moved, linked), and bytes
  kFont,     // the font tests' damage of TrueType programs and collections, and bytes
  kType1,    // the Type 1 test's damage, and bytes
  kText,     // lines, separators, keys, numbers; and bytes
};

struct Parser {
  const char* name;
  const char* extension;  // of its seed files and of the file an input is written to
  Damage damage;
  // The places the damage aims at in a seed (null: none).
  std::vector<DWORD> (*structure)(const Seed& seed);
  // One input, written to `file` first where the parser reads files. `index` and `key` choose
  // among the ways the parser is driven.
  Outcome (*run)(const Bytes& input, const std::string& file, std::uint64_t index, std::uint64_t key);
  // Writes the seeds the harness makes itself into `folder` (null: none).
  void (*make_seeds)(const std::string& folder);
  // Whether an accepted input leaves a PDF at OutputOf(file), which the supervisor checks with
  // outside tools: a PDF reported as written must be one.
  bool leaves_pdf = false;
  // In place of `run`, for a parser that draws: as `run`, and on kChanged `what` says what changed
  // (one word, no blanks).
  Outcome (*run_checked)(const Bytes& input, const std::string& file, std::uint64_t index, std::uint64_t key,
                         std::string* what) = nullptr;
};

// One input through the parser's `run` or `run_checked`.
Outcome RunOne(const Parser& parser, const Bytes& input, const std::string& file, std::uint64_t index,
               std::uint64_t key, std::string* what);

// Where a parser that writes PDFs puts the one of its input file.
inline std::string OutputOf(const std::string& file) { return file + ".pdf"; }

// Every parser, in the order the runs go.
const std::vector<Parser>& Parsers();

// The parsers of each floor (robustness_pdfprinter.cpp, robustness_labels.cpp, robustness_emf.cpp).
void AddPdfPrinterParsers(std::vector<Parser>* parsers);
void AddLabelParsers(std::vector<Parser>* parsers);
void AddMetafileParser(std::vector<Parser>* parsers);

// The key of input `index` of a parser under the run's key.
std::uint64_t InputKey(std::uint32_t run_key, const char* parser, std::uint64_t index);

// Input `index`: a damaged copy of seed index % seeds, damaged as the parser's kind asks.
Bytes Mutant(const Parser& parser, const std::vector<Seed>& seeds, std::uint64_t key, std::uint64_t index);

// Small helpers of the parsers.
bool WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

}  // namespace robustness
