// Test helpers for the update starter as a real process: a program folder with the starter and
// stand-ins, starting programs, and answering the message boxes of another process.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace starter_test {

// The starter and the stand-in program of this build (Windows paths).
std::string starter_exe();
std::string stand_in_exe();

bool copy(const std::string& from, const std::string& to);
bool exists(const std::string& path);

// Starts a command line; the process handle and id (handle null when it could not start).
struct Process {
  HANDLE handle = nullptr;
  DWORD id = 0;
};
Process start(const std::string& command_line);
bool ended(Process& p, DWORD ms);
void close(Process& p);

// The id of a running process whose program file is `path` (without regard to case).
std::optional<DWORD> process_of(const std::string& path, DWORD wait_ms);

// A message box of the process, waited for up to `wait_ms`: its window and its text.
struct Box {
  HWND window = nullptr;
  std::string text;
};
std::optional<Box> box_of(DWORD process_id, DWORD wait_ms);
// Answers a message box with a button id (IDOK, IDYES, IDNO, IDRETRY, IDCANCEL).
void answer(const Box& box, int button);
// Presses a button of the process's window whose caption starts with the text; false when none.
bool press(DWORD process_id, const std::string& caption_start, DWORD wait_ms);
// The caption of a button of the process whose caption starts with the text ("" when none).
std::string button_caption(DWORD process_id, const std::string& caption_start);

}  // namespace starter_test
