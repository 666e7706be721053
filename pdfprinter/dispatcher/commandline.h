// The dispatcher's command line: switches begin with "/" or "-", every other argument names a job
// file. Switch words are compared without regard to case; the forms with "=" compare the prefix
// and take the rest as the value (numbers: leading decimal digits, none gives 0).
#pragma once

#include <string>
#include <vector>

struct CDispatchCommandLineInfo {
  // pipe and service are known only on the NT family; the pipe is then on by default.
  explicit CDispatchCommandLineInfo(int nt_family = 1);

  void ParseParam(const char* argument);
  void Parse(const std::vector<std::string>& arguments);
  // The flags back as text, each with a leading blank (values, texts and files are not written).
  std::string BuildCommandLine() const;

  int nt_family = 1;
  int pipe = 1;
  int silent = 0;
  int explore = 0;
  int verbose = 0;
  int kill = 0;  // 1 kill, 2 killall
  int runonce = 0;
  int autoexit = 1;
  int restart = 0;
  int service = 0;
  int housekeeping = 2;  // 0 none, 1 minimal, 2 full
  std::string printer;
  int show_dialog = 1;
  std::string msg;
  std::string source;
  std::vector<std::string> files;
};
