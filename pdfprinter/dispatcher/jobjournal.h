// The dispatcher's note of the print jobs whose end it has taken and not yet finished, kept where
// the session's next dispatcher finds it. A handler converts in the dispatcher's process, so
// whatever a conversion dies of ends the dispatcher with it and takes its list of waiting ends
// along. The next dispatcher of the session (the next print job, or the logon, starts one) reports
// the job that was with its handler as failed, where the user sees the dispatcher's messages, and
// hands the jobs that waited behind it over as if their ends had just come. That job is not
// handed over again: whatever it died of would end the next dispatcher too.
//
// HKCU <product key>\Jobs\<session id>, one binary value per job, named by its id in hex: u32
// state (1 waiting, 2 with its handler), u32 place in the order the ends came, the job as its
// handler receives it (QfJob), and the name of its handler library, zero-terminated.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dispatcher/job.h"

class CJobJournal {
 public:
  // The note of a session's dispatcher; without a session (the service) that of the service's.
  void SetSession(DWORD session) { session_ = session; }

  // The job's end waits for its handler.
  void Waiting(const CJob& job);
  // Its end is with the handler now: when the process ends before Done, the job failed.
  void WithHandler(const CJob& job);
  // The handler finished the job (or it left the dispatcher some other way).
  void Done(const CJob& job);

  // What the session's last dispatcher left, the note emptied: the job it was handing over when
  // it ended (failed), and the jobs that waited, in the order their ends came. Only the process
  // that holds the session's dispatcher mutex may take it: the one that wrote it is gone then.
  struct Left {
    std::vector<CJob> failed;
    std::vector<CJob> waiting;
  };
  Left Take();

 private:
  void Put(const CJob& job, std::uint32_t state);
  std::string KeyPath() const;

  DWORD session_ = 0;
  std::uint32_t next_place_ = 1;
};
