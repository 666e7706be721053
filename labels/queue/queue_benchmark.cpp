// Loading a large queue: 10,000 rows with a picture column from the database and 10,000 lines from
// a CSV file, through the queue's own sources. Prints rows per second and the peak working set,
// beside a reference measured in the same run (the same rows read by a plain query, the same file
// read as bytes). Needs the test database server: run it through tools/benchmark.sh.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "db/connection.h"
#include "queue/csv_quelle.h"
#include "queue/sql_quelle.h"

namespace {

// Must equal the upper end of seq_1_to_10000 in the insert below; otherwise the row check after
// the database load ends the run with 1.
constexpr int kRows = 10000;

// The steady clock does not jump when the system time is set during a run.
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The highest working set since the process started. It cannot fall, so each printed peak includes
// the sections before it.
double peak_mb() {
  PROCESS_MEMORY_COUNTERS pmc{};
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc.PeakWorkingSetSize / (1024.0 * 1024.0);
}

// The caller's elapsed time is evaluated before this runs, so printing and the memory query are
// not part of it.
void report(const char* what, long rows, double secs) {
  std::printf("%-44s %6ld rows  %8.3f s  %10.0f rows/s  peak %7.1f MB\n", what, rows, secs, rows / secs, peak_mb());
}

}  // namespace

// Returns 2 without a port, 1 when the connection or the row check fails, and 0 after a full run.
int main() {
  const char* port = std::getenv("VARO_TEST_DB_PORT");
  if (!port) {
    std::fprintf(stderr, "VARO_TEST_DB_PORT is not set: run tools/benchmark.sh\n");
    return 2;
  }
  sql_quelle::Einstellungen e;
  e.server = std::string("127.0.0.1:") + port;
  e.user = "mqczcxhbn";
  e.datenbank = "bz";
  e.tabelle = "bench_queue";
  e.treiber = "MySQL ODBC 5.1 Driver";

  db::Connection setup;
  if (auto err = setup.Open(sql_quelle::Verbindungstext(e))) {
    std::fprintf(stderr, "no connection: %s\n", err.Description.c_str());
    return 1;
  }
  // 10,000 rows with names, five medication rows and a 2 KB picture each.
  setup.Execute("drop table if exists bench_queue");
  setup.Execute(
      "create table bench_queue (id int primary key, Orvessa_Version varchar(9), Etiketten_Layout varchar(40), "
      "Name varchar(60), Vorname varchar(60), aMedikation varchar(80), bMedikation varchar(80), "
      "cMedikation varchar(80), dMedikation varchar(80), eMedikation varchar(80), aBild_Daten blob)");
  // Rows come from MariaDB's sequence table. Each picture is one byte value repeated 2048 times:
  // row 257 gets byte 1, since 257 % 256 is 1.
  setup.Execute(
      "insert into bench_queue select seq, '1.27', 'standard.lay', concat('Müller ', seq), 'Jürgen', "
      "'Ramipril 5 mg 1-0-1', 'ASS 100 0-1-0', 'Metformin 500 mg', 'Simvastatin 20 mg', 'Pantoprazol 40 mg', "
      "repeat(char(seq % 256), 2048) from seq_1_to_10000");

  std::printf("queue load, %d rows\n", kRows);
  {
    // Each section has a scope of its own, so its record set is released before the next one
    // loads.
    db::Recordset rs;
    auto t0 = std::chrono::steady_clock::now();
    setup.Query("select * from bench_queue", rs);
    report("reference: plain query into a record set", rs.RecordCount(), seconds_since(t0));
  }
  {
    db::Connection con;
    db::Recordset rs;
    auto t0 = std::chrono::steady_clock::now();
    // The field-list path names no file, so every column is selected as in the reference query.
    // Laden opens `con` itself, which puts the connect into the measured time.
    auto r = sql_quelle::Laden(e, "Etiketten_Layout", "C:\\nicht_da\\txt_spalte_SQL", {}, {}, con, rs);
    report("database source (version, id, probe, queue)", rs.RecordCount(), seconds_since(t0));
    if (r.ausgang != sql_quelle::Ausgang::Weiter || rs.RecordCount() != kRows) return 1;
  }

  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string folder = std::string(tmp) + "queue_benchmark";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string file = folder + "\\queue.csv";
  {
    // Binary mode keeps the written "\r\n" as it is. The end of the block closes the file before
    // it is read.
    std::ofstream out(file, std::ios::binary);
    out << "id;Name;Vorname;aMedikation;bMedikation;cMedikation;dMedikation;eMedikation\r\n";
    for (int i = 1; i <= kRows; ++i)
      out << i << ";Müller " << i << ";Jürgen;Ramipril 5 mg 1-0-1;ASS 100 0-1-0;Metformin 500 mg;Simvastatin 20 mg;"
          << "Pantoprazol 40 mg\r\n";
  }
  {
    auto t0 = std::chrono::steady_clock::now();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // Counts the header too, so this prints one row more than kRows.
    long lines = 0;
    while (std::getline(in, line)) ++lines;
    report("reference: the CSV file read line by line", lines, seconds_since(t0));
  }
  {
    db::Recordset rs;
    csv_quelle::Einstellungen c{file, ";", false, true, false};
    auto t0 = std::chrono::steady_clock::now();
    csv_quelle::Laden(c, folder, rs);
    report("CSV source (working copy, header, rows)", rs.RecordCount(), seconds_since(t0));
  }
  setup.Execute("drop table bench_queue");
  return 0;
}
