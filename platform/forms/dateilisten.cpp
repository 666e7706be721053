#include "dateilisten.h"

#include <algorithm>
#include <vector>

#include "runtime.h"

namespace forms {

namespace {

char lower(char c) {
  char s[2] = {c, 0};
  CharLowerBuffA(s, 1);
  return s[0];
}

// The full form of an existing folder, without a trailing backslash except at a drive's root.
std::optional<std::string> folder(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::string p = path;
  if (p.size() == 2 && p[1] == ':') p += '\\';
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(p.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  std::string f(full, n);
  const DWORD a = GetFileAttributesA(f.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  if (f.size() > 3 && f.back() == '\\') f.pop_back();
  return f;
}

std::string joined(const std::string& folder_path, const std::string& name) {
  return folder_path.back() == '\\' ? folder_path + name : folder_path + "\\" + name;
}

// The entries of a folder: folders or plain files (no hidden or system ones), sorted by name.
std::vector<std::string> entries(const std::string& folder_path, bool folders) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(joined(folder_path, "*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = d.cFileName;
    if (name == "." || name == "..") continue;
    if (d.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    if (((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folders) continue;
    names.push_back(name);
  } while (FindNextFileA(h, &d));
  FindClose(h);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
  return names;
}

}  // namespace

bool Wildcard_match(const std::string& name, const std::string& pattern) {
  // Iterative match with one back-tracking point per star.
  std::size_t n = 0, p = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

DriveListBox::DriveListBox(Form* form, Container* container) : ComboBox(form, container) {
  p_.style = DropdownList;
  char cwd[MAX_PATH] = {};
  if (GetCurrentDirectoryA(MAX_PATH, cwd) >= 2 && cwd[1] == ':') drive_ = {lower(cwd[0]), ':'};
  list_drives();
}

void DriveListBox::list_drives() {
  p_.items.clear();
  p_.list_index = -1;
  char buf[512] = {};
  DWORD n = GetLogicalDriveStringsA(sizeof buf, buf);
  for (const char* s = buf; n && n < sizeof buf && *s; s += lstrlenA(s) + 1) {
    p_.items.push_back({lower(s[0]), ':'});
    if (p_.items.back() == drive_) p_.list_index = static_cast<int>(p_.items.size()) - 1;
  }
  if (p_.list_index >= 0) p_.text = drive_;
}

void DriveListBox::create_window() {
  ComboBox::create_window();
  fill();
}

bool DriveListBox::Drive(std::string drive) {
  if (!usable() || drive.size() < 2 || drive[1] != ':' || !IsCharAlphaA(drive[0])) return false;
  std::string d{lower(drive[0]), ':'};
  if (d == drive_) return true;
  drive_ = d;
  p_.list_index = -1;
  for (int i = 0; i < ListCount(); ++i)
    if (p_.items[static_cast<size_t>(i)] == d) p_.list_index = i;
  p_.text = p_.list_index >= 0 ? d : std::string();
  if (hwnd_) SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(p_.list_index), 0);
  value_changed();
  fire(*this, Change{});
  return true;
}

void DriveListBox::notify(int code) {
  if (hwnd_ && code == CBN_SELCHANGE) {
    int i = static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0));
    if (i >= 0 && i < ListCount()) Drive(p_.items[static_cast<size_t>(i)]);
    return;
  }
  ComboBox::notify(code);
}

DirListBox::DirListBox(Form* form, Container* container) : ListBox(form, container) {
  char cwd[MAX_PATH] = {};
  if (GetCurrentDirectoryA(MAX_PATH, cwd)) path_ = folder(cwd).value_or(cwd);
  list_folders();
}

void DirListBox::list_folders() {
  p_.items.clear();
  p_.list_index = -1;
  if (path_.size() > 3) p_.items.push_back("..");
  for (auto& name : entries(path_, true)) p_.items.push_back(name);
  fill();
}

bool DirListBox::Path(const std::string& path) {
  if (!usable()) return false;
  auto f = folder(path);
  if (!f) return false;
  const bool changed = lstrcmpiA(f->c_str(), path_.c_str()) != 0;
  path_ = *f;
  list_folders();
  value_changed();
  if (changed) fire(*this, Change{});
  return true;
}

void DirListBox::notify(int code) {
  if (hwnd_ && code == LBN_DBLCLK) {
    const std::string chosen = Text();
    if (!chosen.empty()) Path(chosen == ".." ? joined(path_, "..") : joined(path_, chosen));
  }
  ListBox::notify(code);
}

FileListBox::FileListBox(Form* form, Container* container) : ListBox(form, container) {
  char cwd[MAX_PATH] = {};
  if (GetCurrentDirectoryA(MAX_PATH, cwd)) path_ = folder(cwd).value_or(cwd);
}

bool FileListBox::Path(const std::string& path) {
  if (!usable()) return false;
  auto f = folder(path);
  if (!f) return false;
  path_ = *f;
  return Refresh();
}

bool FileListBox::Pattern(std::string pattern) {
  if (!usable()) return false;
  pattern_ = std::move(pattern);
  return Refresh();
}

bool FileListBox::Refresh() {
  if (!usable()) return false;
  p_.items.clear();
  p_.list_index = -1;
  for (auto& name : entries(path_, false))
    if (Wildcard_match(name, pattern_)) p_.items.push_back(name);
  fill();
  return true;
}

}  // namespace forms
