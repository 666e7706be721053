/*
 * Turns a template with keywords into finished text, such as the name of a print job. The keyword
 * texts are loaded from resources into one process-wide table behind a lock. Stamp::SetText sorts
 * the template into sections through SplitTextAtKeywords, Stamp::Expand then replaces the data
 * keywords in that stored text, and ExpandJobNameTemplate removes the section markers last.
 * SetText has to come before Expand, which reads nothing but the stored text and the stamp's
 * members.
 */
#include "handler/printing/job_name.h"

#include <cctype>
#include <mutex>

#include "common/datefmt.h"
#include "common/globals.h"
#include "common/registry.h"
#include "common/serverexists.h"
#include "common/winver.h"
#include "qfx_ids.h"

CLASSLIB_IMPLEMENT_RUNTIME(Stamp, CObject)

namespace {

// The keyword texts by their roles, process-wide.
struct KeywordTable {
  std::string date, date_time, page, pages, reserved, user, title, computer, printer, new_line, windows;
  std::vector<std::string> sections;  // left, centre, right, inside, outside
};

std::string ResourceText(UINT id) {
  // The zeroed buffer gives an empty string while there is no resource module; a text longer than
  // 255 bytes is cut.
  char buffer[256] = {};
  if (CommonGlobals.ResourceModule) LoadStringA(CommonGlobals.ResourceModule, id, buffer, sizeof buffer);
  return buffer;
}

std::mutex table_lock;
KeywordTable table;

// Loaded on first use, and again while the first keyword is still missing (the resource library
// may come later than the first caller).
const KeywordTable& Keywords() {
  // Once the date keyword is loaded the table is not written again, which is what lets callers
  // read the returned reference after the lock is released.
  std::lock_guard<std::mutex> hold(table_lock);
  if (table.date.empty()) {
    table.date = ResourceText(IDS_KEYWORD_DATE);
    table.date_time = ResourceText(IDS_KEYWORD_DATE_TIME);
    table.page = ResourceText(IDS_KEYWORD_PAGE);
    table.pages = ResourceText(IDS_KEYWORD_PAGES);
    table.reserved = ResourceText(IDS_KEYWORD_RESERVED);
    table.user = ResourceText(IDS_KEYWORD_USER);
    table.title = ResourceText(IDS_KEYWORD_TITLE);
    table.computer = ResourceText(IDS_KEYWORD_COMPUTER);
    table.printer = ResourceText(IDS_KEYWORD_PRINTER);
    table.new_line = ResourceText(IDS_KEYWORD_NEW_LINE);
    table.windows = ResourceText(IDS_KEYWORD_WINDOWS);
    table.sections = {ResourceText(IDS_SECTION_LEFT), ResourceText(IDS_SECTION_CENTER),
                      ResourceText(IDS_SECTION_RIGHT), ResourceText(IDS_SECTION_INSIDE),
                      ResourceText(IDS_SECTION_OUTSIDE)};
  }
  return table;
}

bool SameNoCase(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    // The casts matter because tolower is undefined for negative values, which bytes above 127
    // become where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The offset of the keyword at or after `from`, without regard to case, never inside a
// double-byte character; npos when there is none.
std::size_t FindNoCase(const std::string& text, const std::string& keyword, std::size_t from) {
  if (keyword.empty()) return std::string::npos;
  std::size_t i = from;
  while (i + keyword.size() <= text.size()) {
    if (SameNoCase(text.data() + i, keyword.data(), keyword.size())) return i;
    // A lead byte at the very end of the text counts as one byte, so the step cannot pass the end.
    i += IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
  }
  return std::string::npos;
}

// Every occurrence replaced in one pass from left to right: the search goes on after the inserted
// value, so a value that holds the keyword itself cannot make the replacing endless.
void ReplaceEach(std::string* text, const std::string& keyword, const std::function<std::string()>& value) {
  std::size_t at = 0;
  while ((at = FindNoCase(*text, keyword, at)) != std::string::npos) {
    // An empty function stands for an empty value, which is how ExpandJobNameTemplate deletes the
    // markers.
    std::string inserted = value ? value() : std::string();
    text->replace(at, keyword.size(), inserted);
    at += inserted.size();
  }
}

}  // namespace

int SplitTextAtKeywords(const std::string& text, int, const std::vector<std::string>& keywords,
                        std::vector<std::string>* out) {
  out->assign(keywords.size(), std::string());
  int current = -1;        // the keyword whose text runs now
  std::size_t start = 0;   // where that text started
  std::size_t i = 0;
  // Runs at each new keyword and once more at the end of the text. With the keywords A: and B:,
  // the text xA:1B:2A:3 drops the x, gathers 13 for A: and 2 for B:, and the result is 2.
  auto close_hit = [&](std::size_t end) {
    if (current >= 0 && end > start) (*out)[static_cast<std::size_t>(current)] += text.substr(start, end - start);
  };
  while (i < text.size()) {
    int match = -1;
    // List order decides, not length: where one keyword begins another, the shorter one hides the
    // longer if it stands first.
    for (std::size_t k = 0; k < keywords.size(); ++k) {
      const std::string& word = keywords[k];
      if (!word.empty() && text.size() - i >= word.size() && SameNoCase(text.data() + i, word.data(), word.size())) {
        match = static_cast<int>(k);
        break;
      }
    }
    if (match < 0) {
      i += IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
      continue;
    }
    close_hit(i);
    current = match;
    i += keywords[static_cast<std::size_t>(match)].size();
    start = i;
  }
  close_hit(text.size());
  int filled = 0;
  for (const std::string& found : *out) filled += found.empty() ? 0 : 1;
  return filled;
}

KeywordValues KeywordValues::System() {
  KeywordValues values;
  values.date = [] { return FormatCurrentDate(); };
  values.date_time = [] { return FormatCurrentDateTime(0); };
  values.user = [] { return std::string(GetUserNameCS().c_str()); };
  values.computer = [] { return std::string(GetComputerNameCS().c_str()); };
  values.windows_version = [] {
    char text[512] = {};
    GetWindowsVersionText(text, 0);
    return std::string(text);
  };
  return values;
}

Stamp::Stamp() = default;
Stamp::~Stamp() = default;

void Stamp::Assign(const Stamp* other) {
  if (other) {
    text_ = other->text_;
    title = other->title;
    page_number = other->page_number;
    page_count = other->page_count;
    printer = other->printer;
  } else {
    page_number = 1;
    page_count = 1;
    title = ResourceText(IDS_DEFAULT_TITLE);
    printer = ResourceText(IDS_DEFAULT_PRINTER);
  }
  Keywords();
}

void Stamp::SetText(const std::string& text) {
  const std::vector<std::string>& sections = Keywords().sections;
  std::vector<std::string> section_texts;
  // The centre marker, index 1 of the list, goes in front so that leading text has a section to
  // fall into. With markers [L] and [C], the text a[L]b[C]c is split as [C]a[L]b[C]c and stored as
  // [L]b[C]ac. If the marker texts are empty, nothing matches and the stored text ends up empty.
  SplitTextAtKeywords(sections[1] + text, 0, sections, &section_texts);
  text_.clear();
  for (std::size_t k = 0; k < sections.size(); ++k) {
    if (!section_texts[k].empty()) text_ += sections[k] + section_texts[k];
  }
}

std::string Stamp::Expand(const KeywordValues& values) const {
  const KeywordTable& words = Keywords();
  std::string text = text_;
  const int number = page_number;
  const int count = page_count;
  // Each step searches the whole text again, inserted values included, so the order of the steps
  // shows in the result: a title that holds the computer keyword gets it expanded by the next
  // step, while one that holds the date keyword keeps it.
  ReplaceEach(&text, words.date, values.date);
  ReplaceEach(&text, words.date_time, values.date_time);
  ReplaceEach(&text, words.page, [number] { return std::to_string(number); });
  ReplaceEach(&text, words.pages, [count] { return std::to_string(count); });
  ReplaceEach(&text, words.user, values.user);
  ReplaceEach(&text, words.title, [this] { return title; });
  ReplaceEach(&text, words.computer, values.computer);
  ReplaceEach(&text, words.printer, [this] { return printer; });
  ReplaceEach(&text, words.new_line, [] { return std::string("\n"); });
  ReplaceEach(&text, words.windows, values.windows_version);
  return text;
}

const std::vector<std::string>& SectionMarkers() { return Keywords().sections; }

std::string ExpandJobNameTemplate(const std::string& job_template, const std::string& title,
                                  const KeywordValues& values) {
  Stamp stamp;
  // Assign(nullptr) supplies page 1 of 1 and the default printer, but also a default title, so the
  // real title has to be set after it.
  stamp.Assign(nullptr);
  stamp.SetText(job_template);
  stamp.title = title;
  // Expanding before the markers are stripped means that marker text brought in by a value, such
  // as the title, is removed too.
  std::string name = stamp.Expand(values);
  // The stored form begins with a section marker: a name meant for the spooler's queue drops them.
  for (const std::string& marker : SectionMarkers()) ReplaceEach(&name, marker, {});
  return name;
}

std::string ExpandJobName(const std::string& title) {
  CProductRegistryKeyLM key(0);
  // Only a missing key or value keeps the plain title; a JobName that exists but is empty is still
  // expanded and gives an empty name.
  if (!key.GetKey() || !key.ValueExists("JobName")) return title;
  const char* job_template = key.GetStringPtrDef("JobName", "");
  // A std::string cannot be built from a null pointer, so a null template is taken as an empty
  // one.
  return ExpandJobNameTemplate(job_template ? job_template : "", title);
}
