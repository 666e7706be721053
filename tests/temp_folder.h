// Test helpers: a fresh folder per test and whole-file reads and writes in binary mode.
#pragma once

#include <string>

namespace test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Points the process's temporary folder (GetTempPath reads TMP first) at a folder while it lives, so
// that a test counts only the temporary files its own calls make, not those of programs beside it.
class TempPathAt {
 public:
  explicit TempPathAt(const std::string& folder);
  ~TempPathAt();
  TempPathAt(const TempPathAt&) = delete;
  TempPathAt& operator=(const TempPathAt&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

// Empties the folder (making it if missing) in which a test leaves files for a host check, before
// the test writes them: files of a renamed or removed case would otherwise still be checked.
void fresh_folder(const std::string& path);

// How many files a name with wildcards ("folder\\~QF*.bat") finds.
int count_files(const std::string& pattern);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

}  // namespace test
