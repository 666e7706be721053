// An internet transfer in the manner of the program's transfer control: one HTTP GET at a time,
// fetched through WinINet on a worker thread, its progress reported as state numbers on the
// user-interface thread (Ereignisse_abholen, run by a timer of the form that owns it). The body is
// handed out in chunks once the response is complete.
//
// A response counts as complete only when the server answered with a success status, announced
// its length, and exactly that many bytes arrived; anything else ends in the error state, so a
// cut transfer or an error page never reaches the caller as a file.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace internet {

// Also used for the program's own requests; servers see it as the client's name.
inline constexpr const char* Agentenname = "varo Programm Update";

class Uebertragung {
 public:
  enum Zustand : int { Anfrage = 5, Antwort_erhalten = 8, Fehler = 11, Antwort_fertig = 12 };

  Uebertragung() = default;
  ~Uebertragung();
  Uebertragung(const Uebertragung&) = delete;
  Uebertragung& operator=(const Uebertragung&) = delete;

  // Starts the request; false (nothing started) while another one runs.
  bool Execute(const std::string& adresse);
  // Ends a running request; its states after this are not reported.
  void Cancel();
  bool StillExecuting() const { return laeuft_; }

  // All response headers, CR LF separated, once state 8 was reported.
  std::string GetHeader() const;
  // The announced length (Content-Length), -1 when the server sent none.
  std::int64_t Laenge() const;
  // The next part of the body, at most `hoechstens` bytes; empty behind the end.
  std::vector<char> GetChunk(std::size_t hoechstens);

  // Reports the states that arrived since the last call, in order, through StateChanged.
  void Ereignisse_abholen();
  std::function<void(int zustand)> StateChanged;

 private:
  void arbeiten(std::string adresse, unsigned lauf);
  void melden(int zustand, unsigned lauf);
  void beenden();

  mutable std::mutex m_;
  std::deque<std::pair<int, unsigned>> zustaende_;
  std::string kopf_;
  std::int64_t laenge_ = -1;
  std::vector<char> inhalt_;
  std::size_t gelesen_ = 0;
  std::thread arbeiter_;
  std::atomic<bool> laeuft_{false};
  std::atomic<bool> abbrechen_{false};
  std::atomic<unsigned> lauf_{0};
};

// The body of the address, fetched synchronously through WinINet with the access type given and
// without any cache; the event pump runs after every block. Empty text when the address cannot
// be opened.
std::string Adresse_lesen(const std::string& adresse, unsigned long zugriff, const std::function<void()>& pumpe);

}  // namespace internet
