// What the dispatcher and a handler library exchange for every job entry: the job record that the
// dispatcher builds for each call of a library's start-of-document and end-of-document entries and
// copies the action word and the extra value back from, and the callback a library may call back
// into the dispatcher with.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The handler handle that CreateHandlerA answers; 0 for none.
using HandlerHandle = UINT_PTR;
// Pointer-sized answers, so that code 202 can give an address.
using HandlerCallbackProc = INT_PTR(WINAPI*)(DWORD code, INT_PTR value);

enum HandlerCallbackCode : DWORD {
  kCallbackFontCleanup = 202,   // answer: the address of the font clean-up starter
  kCallbackDeleteHandler = 204  // value: the handle of the handler to release
};

#pragma pack(push, 1)
struct QfJob {
  std::uint32_t always_one;
  std::uint32_t job_id;
  std::uint16_t kind;
  std::uint16_t origin;
  std::uint32_t action;  // in/out: the job's ShowDlg value
  std::uint32_t end_value1;
  std::uint32_t end_value2;  // nonzero: the job file is temporary
  std::uint32_t extra;   // in/out
  char document_name[256];
  char printer_name[260];
  char job_file[260];
  std::uint16_t pdf_action;  // in/out
  char exec_command[262];
};
#pragma pack(pop)
static_assert(sizeof(QfJob) == 1068);
static_assert(offsetof(QfJob, action) == 12);
static_assert(offsetof(QfJob, extra) == 24);
static_assert(offsetof(QfJob, document_name) == 28);
static_assert(offsetof(QfJob, printer_name) == 284);
static_assert(offsetof(QfJob, job_file) == 544);
static_assert(offsetof(QfJob, pdf_action) == 804);
static_assert(offsetof(QfJob, exec_command) == 806);
