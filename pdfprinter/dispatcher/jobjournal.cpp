/*
 * Notes jobs in the current user's registry so that a later run can pick up what an earlier one
 * left. Waiting and WithHandler write the same value, named by the job's id, so the second state
 * replaces the first, and Done deletes it. Take turns the stored values back into jobs, split by
 * state, and empties the key. It must therefore run before this run notes jobs of its own, and a
 * job it returns is no longer noted until it is put again.
 */
#include "dispatcher/jobjournal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/byte_cursor.h"
#include "common/globals.h"
#include "common/qfjob.h"
#include "common/registry.h"
#include "dispatcher/handler.h"

namespace {

// These numbers are stored, so changing them makes ReadEntry reject or misread notes already
// written.
constexpr std::uint32_t kWaiting = 1, kWithHandler = 2;
constexpr DWORD kHead = 8;  // state and place, in front of the job

std::string ValueName(std::uint32_t id) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(id));
  return name;
}

// A text field of the stored job: up to its first zero, which must lie within the field.
bool Field(const char* field, std::size_t size, std::string* out) {
  const void* end = std::memchr(field, 0, size);
  if (!end) return false;
  out->assign(field, static_cast<const char*>(end));
  return true;
}

// The job of a stored value: false when the value is not one this note wrote.
bool ReadEntry(const BYTE* data, DWORD size, std::uint32_t* state, std::uint32_t* place, CJob* job) {
  ByteCursor cursor(data, size);
  *state = cursor.U32();
  *place = cursor.U32();
  // The layout must match Put: state at byte 0, place at 4, the record at 8, then the library name
  // up to the end of the value. An empty name still leaves its zero byte, so a rest of 0 marks a
  // cut-off value.
  const QfJob record = cursor.Get<QfJob>();
  const DWORD rest = cursor.left();
  const BYTE* library = cursor.Take(rest);
  if (!cursor.ok() || (*state != kWaiting && *state != kWithHandler) || !rest || library[rest - 1] != 0) return false;
  // The job keeps the id this process gave it: ids of the process that wrote the note may come again.
  job->kind = record.kind;
  job->origin = record.origin;
  job->action = record.action;
  job->end_value1 = record.end_value1;
  job->end_value2 = record.end_value2;
  job->extra = record.extra;
  job->pdf_action = record.pdf_action;
  job->handler_library = reinterpret_cast<const char*>(library);
  return Field(record.document_name, sizeof record.document_name, &job->document_name) &&
         Field(record.printer_name, sizeof record.printer_name, &job->printer_name) &&
         Field(record.job_file, sizeof record.job_file, &job->job_file) &&
         Field(record.exec_command, sizeof record.exec_command, &job->exec_command);
}

}  // namespace

std::string CJobJournal::KeyPath() const {
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s\\Jobs\\%lu", QF_PRODUCT_KEY, static_cast<unsigned long>(session_));
  return path;
}

void CJobJournal::Put(const CJob& job, std::uint32_t state) {
  QfJob record;
  // A job that does not go into the record is not noted, and a value already stored under its id
  // stays as it was.
  if (!FillQfJob(job, &record)) return;
  std::vector<BYTE> data(kHead + sizeof record);
  StoreU32LE(data.data(), state);
  StoreU32LE(data.data() + 4, next_place_++);
  std::memcpy(data.data() + kHead, &record, sizeof record);
  data.insert(data.end(), job.handler_library.begin(), job.handler_library.end());
  data.push_back(0);
  CRegistryKey key;
  if (key.Create(HKEY_CURRENT_USER, KeyPath().c_str()))
    key.SetBinary(ValueName(job.job_id).c_str(), data.data(), static_cast<DWORD>(data.size()));
}

void CJobJournal::Waiting(const CJob& job) { Put(job, kWaiting); }

void CJobJournal::WithHandler(const CJob& job) { Put(job, kWithHandler); }

void CJobJournal::Done(const CJob& job) {
  CRegistryKey key;
  if (key.Open(KEY_SET_VALUE | KEY_QUERY_VALUE, HKEY_CURRENT_USER, KeyPath().c_str()))
    key.DeleteValue(ValueName(job.job_id).c_str());
}

CJobJournal::Left CJobJournal::Take() {
  Left left;
  CRegistryKey key;
  if (!key.Open(KEY_ALL_ACCESS, HKEY_CURRENT_USER, KeyPath().c_str()) || !key.RefreshInfo()) return left;
  std::vector<std::pair<std::uint32_t, CJob>> waiting;
  std::vector<std::string> names;
  BYTE* data = nullptr;
  DWORD type = 0, size = 0;
  for (const char* name = key.FirstValue(&data, &type, &size); name; name = key.NextValue(&data, &type, &size)) {
    // The name is kept before the value is checked, so unreadable values are deleted too.
    names.push_back(name);
    std::uint32_t state = 0, place = 0;
    CJob job;
    if (type != REG_BINARY || !ReadEntry(data, size, &state, &place, &job)) continue;
    if (state == kWithHandler)
      left.failed.push_back(std::move(job));
    else
      waiting.emplace_back(place, std::move(job));
  }
  // Deleted only after the loop, because removing values during an enumeration by index would make
  // it skip some.
  for (const std::string& name : names) RegDeleteValueA(key.GetKey(), name.c_str());
  // Registry enumeration promises no order, so the place restores it: jobs put with 7 and 3 come
  // back as 3, 7.
  std::stable_sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& w : waiting) left.waiting.push_back(std::move(w.second));
  return left;
}
