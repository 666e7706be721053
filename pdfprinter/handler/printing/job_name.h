// The text keywords of the package (date, time, user, computer, title, Windows version, a line
// break) and the name a print job gets from the machine-wide "JobName" template. The keyword texts
// are resource texts, so the vocabulary follows the user-interface language.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/window.h"

// Finds the keywords in the text: scanning from its start, at each position the first keyword of
// the list that follows there (without regard to case) wins; the text after a keyword up to the
// next one (or the end) is appended to that keyword's entry of `out` (one entry per keyword).
// Text before the first keyword belongs to none and is dropped. The number of keywords whose entry
// is not empty. Empty keywords match nothing; double-byte characters are never split.
int SplitTextAtKeywords(const std::string& text, int unused, const std::vector<std::string>& keywords,
                        std::vector<std::string>* out);

// The values the data keywords stand for, asked for at each occurrence (date and time are taken
// anew every time). The defaults ask the system.
struct KeywordValues {
  std::function<std::string()> date;
  std::function<std::string()> date_time;
  std::function<std::string()> user;
  std::function<std::string()> computer;
  std::function<std::string()> windows_version;
  static KeywordValues System();
};

// A text with keywords in its stored form: sections, each introduced by its marker (left, centre,
// right, inside, outside), and the values of the title, page and printer keywords.
class Stamp : public CObject {
  CLASSLIB_DECLARE_RUNTIME(Stamp)
 public:
  Stamp();
  ~Stamp() override;

  // A copy of the other's members, or (null) page 1 of 1 with the default title and printer and
  // the text kept.
  void Assign(const Stamp* other);
  // Stores the text in section form: text before any marker belongs to the centre, the texts of
  // a repeated marker gather, empty sections vanish; the sections follow the list's order.
  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }
  // The text with each data keyword replaced, keyword after keyword in a fixed order; a value
  // that holds a later keyword is replaced again by the later step, one that holds its own keyword
  // keeps it. The section markers stay.
  std::string Expand(const KeywordValues& values = KeywordValues::System()) const;

  std::string title;
  int page_number = 1;
  int page_count = 1;
  std::string printer;

 private:
  std::string text_;
};

// The keyword texts, loaded on first use and again while the first one is empty.
const std::vector<std::string>& SectionMarkers();
// The print job's document name from a template: the template with the title expanded, without
// its section markers (a name given to the spooler must not show them). An empty template gives
// an empty name.
std::string ExpandJobNameTemplate(const std::string& job_template, const std::string& title,
                                  const KeywordValues& values = KeywordValues::System());
// The document name of a print job: the title, or, when the machine-wide product key holds
// "JobName", that template expanded with the title.
std::string ExpandJobName(const std::string& title);
