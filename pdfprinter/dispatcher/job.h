// The dispatcher's job: what a start request (or a file named on the command line, or a job file
// left over from an earlier run) tells about one print job, until a handler has ended it. Ids that
// the dispatcher assigns count from 0x80000000, so they always have the top bit set; ids that the
// sender chose are kept as they come.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class CHandler;
class CStartDoc;

inline constexpr std::uint32_t kFirstJobId = 0x80000000u;

// The next id of this process.
std::uint32_t NextJobId();
// Tests start the count afresh.
void ResetJobIdsForTests(std::uint32_t next = kFirstJobId);

class CJob {
 public:
  // A job without a request: a new id, origin = the product number, action and PdfAction 1.
  CJob();
  // A job from a start record whose texts were checked to fit (see CheckStartRecord).
  explicit CJob(const CStartDoc& record);

  std::uint32_t job_id = 0;
  std::uint16_t kind = 0;
  std::uint16_t origin = 0;
  std::uint32_t action = 1;
  std::uint32_t end_value1 = 0;
  std::uint32_t end_value2 = 0;
  std::uint32_t extra = 0;
  std::string document_name;
  std::string printer_name;
  std::string job_file;
  std::string handler_library;  // empty: no handler
  CHandler* handler = nullptr;
  std::uint16_t pdf_action = 1;
  std::string exec_command;
};

// Received request records, checked before anything is built from them. A start record must
// carry the format and version words and texts that end within the received bytes and fit the
// handler's record; an end record's path must end within the bytes received; an abort is one u32.
enum class StartCheck { kOk, kBadLength, kBadText };
StartCheck CheckStartRecord(const BYTE* data, DWORD length);
int CheckEndRecord(const BYTE* data, DWORD length);
