// Drive, folder and file lists: list controls whose items come from the disk. The folder list
// shows the folder's subfolders (and ".." above them, away from a drive's root); choosing one with
// a double click opens it. The file list shows the plain files of its folder that match its
// pattern, in name order; the pattern is matched here against the long names only, so "*.lay"
// never finds "x.layout" by its short name, and a pattern can never reach beyond the folder.
#pragma once

#include <string>

#include "forms.h"

namespace forms {

class DriveListBox : public ComboBox {
 public:
  DriveListBox(Form* form, Container* container = nullptr);
  const std::string& Drive() const { return drive_; }  // "c:"
  // Any drive letter, listed or not; Change when it changes.
  bool Drive(std::string drive);

 protected:
  void create_window() override;
  void notify(int code) override;

 private:
  void list_drives();
  std::string drive_;
};

class DirListBox : public ListBox {
 public:
  DirListBox(Form* form, Container* container = nullptr);
  const std::string& Path() const { return path_; }
  // Refused unless the folder exists; Change when it changes.
  bool Path(const std::string& path);

 protected:
  void notify(int code) override;

 private:
  void list_folders();
  std::string path_;
};

class FileListBox : public ListBox {
 public:
  FileListBox(Form* form, Container* container = nullptr);
  const std::string& Path() const { return path_; }
  bool Path(const std::string& path);  // refused unless the folder exists
  const std::string& Pattern() const { return pattern_; }
  bool Pattern(std::string pattern);
  // The selected file's name, "" when none is selected.
  std::string FileName() const { return Text(); }
  bool Refresh();

 private:
  std::string path_;
  std::string pattern_ = "*.*";
};

// Whether a name matches a pattern of "*" and "?", without regard to case.
bool Wildcard_match(const std::string& name, const std::string& pattern);

}  // namespace forms
