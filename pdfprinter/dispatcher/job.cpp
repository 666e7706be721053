#include "dispatcher/job.h"

#include <cstring>

#include "common/dispatchrequest.h"
#include "common/globals.h"

namespace {

volatile LONG g_next_id = static_cast<LONG>(kFirstJobId);

// Texts of a start record and the room their handler record gives them (with the NUL).
constexpr DWORD kTextRoom[4] = {256, 260, 260, 262};

}  // namespace

std::uint32_t NextJobId() {
  for (;;) {
    const std::uint32_t id = static_cast<std::uint32_t>(InterlockedExchangeAdd(&g_next_id, 1));
    // Past the top the count starts again at the first id: 0 and the sender's range stay free.
    if (id >= kFirstJobId) return id;
    InterlockedCompareExchange(&g_next_id, static_cast<LONG>(kFirstJobId), static_cast<LONG>(id + 1));
  }
}

void ResetJobIdsForTests(std::uint32_t next) { g_next_id = static_cast<LONG>(next); }

CJob::CJob() : job_id(NextJobId()), origin(static_cast<std::uint16_t>(CommonGlobals.ProductNumber & 0xFFFF)) {}

CJob::CJob(const CStartDoc& record) {
  const DispRequestHeader h = record.GetHeader();
  job_id = h.job_id ? h.job_id : NextJobId();
  kind = h.kind;
  origin = h.origin;
  action = h.show_dialog;
  document_name = record.GetString1();
  printer_name = record.GetString2();
  handler_library = record.GetString3();
  pdf_action = record.GetPdfAction();
  exec_command = record.GetString4();
}

StartCheck CheckStartRecord(const BYTE* data, DWORD length) {
  if (!data || !IsValidRequestLength(kDispStartDoc, length)) return StartCheck::kBadLength;
  DWORD pos = offsetof(StartDocRecord, strings);
  for (DWORD room : kTextRoom) {
    // Texts that begin at the end of what arrived read as empty.
    if (pos >= length) break;
    const void* nul = std::memchr(data + pos, 0, length - pos);
    if (!nul) return StartCheck::kBadText;
    const DWORD n = static_cast<DWORD>(static_cast<const BYTE*>(nul) - (data + pos));
    if (n + 1 > room) return StartCheck::kBadText;
    pos += n + 1;
  }
  return StartCheck::kOk;
}

int CheckEndRecord(const BYTE* data, DWORD length) {
  if (!data || !IsValidRequestLength(kDispEndDoc, length)) return 0;
  const DWORD path = offsetof(EndDocRecord, path);
  return std::memchr(data + path, 0, length - path) != nullptr ? 1 : 0;
}
