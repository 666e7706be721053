/*
 * Turns program arguments into the fields of CDispatchCommandLineInfo and writes some of them back
 * as switches. Parse feeds each argument to ParseParam, which keeps plain ones as files and tries
 * the others against one chain of words, where the first match wins and an unknown switch is
 * dropped silently. A repeated switch overwrites the earlier value.
 */
#include "dispatcher/commandline.h"

#include <cctype>
#include <cstring>

namespace {

bool Is(const char* word, const char* name) { return _stricmp(word, name) == 0; }

// The value behind a prefix that ends in "=", or null.
const char* After(const char* word, const char* prefix) {
  // An empty value still matches: "source=" gives a pointer to the empty rest, not null.
  const size_t n = std::strlen(prefix);
  return _strnicmp(word, prefix, n) == 0 ? word + n : nullptr;
}

// Leading decimal digits (an optional sign first); none gives 0.
int Number(const char* text) {
  int sign = 1;
  if (*text == '-' || *text == '+') sign = *text++ == '-' ? -1 : 1;
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    value = value * 10 + (*text - '0');
    // Capping after each digit keeps the next multiplication far inside long long, so
    // "99999999999" ends as 2147483647 and "-12x" as -12.
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  }
  return static_cast<int>(sign * value);
}

}  // namespace

CDispatchCommandLineInfo::CDispatchCommandLineInfo(int nt) : nt_family(nt), pipe(nt ? 1 : 0) {}

void CDispatchCommandLineInfo::ParseParam(const char* argument) {
  if (!argument) return;
  if (argument[0] != '/' && argument[0] != '-') {
    files.emplace_back(argument);
    return;
  }
  const char* w = argument + 1;
  const char* v = nullptr;
  // In this order: "autoexit" before the "autoexit=" prefix.
  if (Is(w, "autoexit")) autoexit = 1;
  else if ((v = After(w, "autoexit="))) autoexit = Number(v);
  else if ((v = After(w, "explore="))) explore = Number(v);
  else if (Is(w, "housekeeping=none")) housekeeping = 0;
  else if (Is(w, "housekeeping=minimal")) housekeeping = 1;
  else if (Is(w, "housekeeping=full")) housekeeping = 2;
  else if (Is(w, "kill")) kill = 1;
  else if (Is(w, "killall")) kill = 2;
  else if ((v = After(w, "msg="))) msg = v;
  else if (Is(w, "pipe")) { if (nt_family) pipe = 1; }
  else if (Is(w, "restart")) restart = 1;
  else if (Is(w, "runonce")) runonce = 1;
  else if (Is(w, "service")) {
    // Service mode brings the pipe and silence with it; off the NT family the word is recognised
    // but changes nothing.
    if (nt_family) service = pipe = silent = 1;
  }
  else if (Is(w, "silent")) silent = 1;
  else if ((v = After(w, "source="))) source = v;
  else if (Is(w, "verbose")) verbose = 1;
  else if ((v = After(w, "printer="))) printer = v;
  else if ((v = After(w, "ShowDlg="))) show_dialog = Number(v);
}

void CDispatchCommandLineInfo::Parse(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) ParseParam(a.c_str());
}

// Defaults are written too: an untouched NT object gives " /autoexit /pipe". Any nonzero autoexit
// becomes the bare word, which reads back as 1.
std::string CDispatchCommandLineInfo::BuildCommandLine() const {
  std::string line;
  if (kill == 1) line += " /kill";
  else if (kill == 2) line += " /killall";
  if (autoexit) line += " /autoexit";
  if (pipe) line += " /pipe";
  if (runonce) line += " /runonce";
  if (restart) line += " /restart";
  if (silent) line += " /silent";
  if (verbose) line += " /verbose";
  return line;
}
