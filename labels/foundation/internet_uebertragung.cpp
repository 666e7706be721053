/*
 * Runs one HTTP request at a time on a worker thread and passes its progress back to the thread
 * that polls. Execute starts arbeiten, which queues state numbers through melden;
 * Ereignisse_abholen takes them out and calls StateChanged. The mutex m_ guards the queue,
 * headers, length and body, while three atomics steer the run. Adresse_lesen stands apart: it
 * reads in the calling thread and touches none of this.
 */
#include "foundation/internet_uebertragung.h"

#include <windows.h>
#include <wininet.h>

#include "base/handle.h"

namespace internet {

namespace {

using Griff = base::Owned<HINTERNET, base::CloseWith<HINTERNET, InternetCloseHandle>>;

// vorhanden tells a header that is missing from one whose value is 0.
DWORD Zahl_abfragen(HINTERNET anfrage, DWORD was, bool& vorhanden) {
  DWORD wert = 0, groesse = sizeof wert, index = 0;
  vorhanden = HttpQueryInfoA(anfrage, was | HTTP_QUERY_FLAG_NUMBER, &wert, &groesse, &index) != FALSE;
  return wert;
}

std::string Kopfzeilen(HINTERNET anfrage) {
  DWORD groesse = 0, index = 0;
  // Without a buffer the call fails but leaves the needed byte count, terminator included, in
  // groesse; the second call sets it to the length without the terminator.
  HttpQueryInfoA(anfrage, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &groesse, &index);
  if (groesse == 0) return {};
  std::string text(groesse, '\0');
  index = 0;
  if (!HttpQueryInfoA(anfrage, HTTP_QUERY_RAW_HEADERS_CRLF, text.data(), &groesse, &index)) return {};
  text.resize(groesse);
  return text;
}

}  // namespace

Uebertragung::~Uebertragung() { beenden(); }

void Uebertragung::beenden() {
  // Set before the join: arbeiten looks at the flag between blocks, so a read under way still has
  // to return first.
  abbrechen_ = true;
  if (arbeiter_.joinable()) arbeiter_.join();
  laeuft_ = false;
}

bool Uebertragung::Execute(const std::string& adresse) {
  if (laeuft_) return false;
  // Assigning to a std::thread that is still joinable would end the program, so any earlier worker
  // is joined here.
  beenden();
  {
    std::lock_guard<std::mutex> l(m_);
    zustaende_.clear();
    kopf_.clear();
    laenge_ = -1;
    inhalt_.clear();
    gelesen_ = 0;
  }
  abbrechen_ = false;
  laeuft_ = true;
  const unsigned lauf = ++lauf_;
  arbeiter_ = std::thread([this, adresse, lauf] { arbeiten(adresse, lauf); });
  return true;
}

void Uebertragung::Cancel() {
  ++lauf_;  // states of the cancelled run are dropped
  beenden();
}

std::string Uebertragung::GetHeader() const {
  std::lock_guard<std::mutex> l(m_);
  return kopf_;
}

std::int64_t Uebertragung::Laenge() const {
  std::lock_guard<std::mutex> l(m_);
  return laenge_;
}

std::vector<char> Uebertragung::GetChunk(std::size_t hoechstens) {
  std::lock_guard<std::mutex> l(m_);
  // With 10 bytes held, 8 handed out and hoechstens 4, n is 2; the next call gets 0 and an empty
  // vector.
  const std::size_t n = std::min(hoechstens, inhalt_.size() - gelesen_);
  std::vector<char> teil(inhalt_.begin() + static_cast<std::ptrdiff_t>(gelesen_),
                         inhalt_.begin() + static_cast<std::ptrdiff_t>(gelesen_ + n));
  gelesen_ += n;
  return teil;
}

void Uebertragung::melden(int zustand, unsigned lauf) {
  std::lock_guard<std::mutex> l(m_);
  zustaende_.emplace_back(zustand, lauf);
}

void Uebertragung::Ereignisse_abholen() {
  for (;;) {
    std::pair<int, unsigned> z;
    {
      std::lock_guard<std::mutex> l(m_);
      if (zustaende_.empty()) return;
      z = zustaende_.front();
      zustaende_.pop_front();
    }
    // If Cancel raised lauf_ from 1 to 2, a queued {5, 1} is skipped here.
    if (z.second != lauf_) continue;
    if (z.first == Fehler || z.first == Antwort_fertig) {
      // A final state is the worker's last act, so this join is short. laeuft_ falls before the
      // callback so that the handler may call Execute, and no lock is held then, so it may call
      // GetChunk.
      if (arbeiter_.joinable()) arbeiter_.join();
      laeuft_ = false;
    }
    if (StateChanged) StateChanged(z.first);
  }
}

void Uebertragung::arbeiten(std::string adresse, unsigned lauf) {
  melden(Anfrage, lauf);
  // Declared before anfrage, so the session is closed after the request.
  Griff sitzung(InternetOpenA(Agentenname, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!sitzung) return melden(Fehler, lauf);
  Griff anfrage(InternetOpenUrlA(sitzung.get(), adresse.c_str(), nullptr, 0,
                                 INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!anfrage) return melden(Fehler, lauf);
  bool hat_status = false, hat_laenge = false;
  const DWORD status = Zahl_abfragen(anfrage.get(), HTTP_QUERY_STATUS_CODE, hat_status);
  const DWORD laenge = Zahl_abfragen(anfrage.get(), HTTP_QUERY_CONTENT_LENGTH, hat_laenge);
  {
    std::lock_guard<std::mutex> l(m_);
    kopf_ = Kopfzeilen(anfrage.get());
    laenge_ = hat_laenge ? static_cast<std::int64_t>(laenge) : -1;
  }
  melden(Antwort_erhalten, lauf);
  // Only a success status with an announced length counts; an error page is no file.
  if (!hat_status || status < 200 || status > 299 || !hat_laenge) return melden(Fehler, lauf);

  std::vector<char> inhalt;
  char block[4096];
  for (;;) {
    if (abbrechen_) return;
    DWORD n = 0;
    if (!InternetReadFile(anfrage.get(), block, sizeof block, &n)) return melden(Fehler, lauf);
    if (n == 0) break;
    inhalt.insert(inhalt.end(), block, block + n);
    if (inhalt.size() > laenge) return melden(Fehler, lauf);
  }
  // A transfer cut short ends before the announced length.
  if (inhalt.size() != laenge) return melden(Fehler, lauf);
  {
    std::lock_guard<std::mutex> l(m_);
    // The body is stored whole and before the final state is queued, so the handler of that state
    // finds all of it.
    inhalt_ = std::move(inhalt);
    gelesen_ = 0;
  }
  melden(Antwort_fertig, lauf);
}

std::string Adresse_lesen(const std::string& adresse, unsigned long zugriff, const std::function<void()>& pumpe) {
  Griff sitzung(InternetOpenA(Agentenname, zugriff, nullptr, nullptr, 0));
  if (!sitzung) return {};
  Griff anfrage(InternetOpenUrlA(sitzung.get(), adresse.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
  if (!anfrage) return {};
  std::string text;
  char block[2048];
  for (;;) {
    DWORD n = 0;
    // A failed read ends the loop like the end of the body; the text gathered so far is returned.
    if (!InternetReadFile(anfrage.get(), block, sizeof block, &n) || n == 0) break;
    text.append(block, n);
    if (pumpe) pumpe();
  }
  return text;
}

}  // namespace internet
