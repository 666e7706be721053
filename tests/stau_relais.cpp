/*
 * Accepts loopback connections on a port the system picks and pairs each with a new connection to
 * the target port, copying bytes with one thread per direction. The client-to-server thread
 * searches what it reads for the marker and sets a flag that all connections share and nothing
 * resets. From then on, a thread that receives data drops it and holds its connection open until
 * the release time or destruction.
 */
#include "tests/stau_relais.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace test {

StauRelais::StauRelais(int ziel_port, std::string marke, std::chrono::seconds freigabe)
    : ziel_port_(ziel_port), marke_(std::move(marke)), freigabe_(freigabe) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(s, 4);
  int len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  horcher_ = static_cast<unsigned>(s);
  annehmer_ = std::thread([this] { Annehmen(); });
}

StauRelais::~StauRelais() {
  // Set before the sockets close, so that threads woken from accept or recv find it and leave.
  ende_ = true;
  closesocket(horcher_);
  {
    std::lock_guard<std::mutex> l(m_);
    for (unsigned s : sockets_) closesocket(s);
  }
  // Joined first because this thread adds to threads_, which the next loop walks without the lock.
  annehmer_.join();
  for (auto& t : threads_) t.join();
  WSACleanup();
}

void StauRelais::Annehmen() {
  for (;;) {
    SOCKET c = accept(horcher_, nullptr, nullptr);
    if (c == INVALID_SOCKET || ende_) return;
    SOCKET z = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(ziel_port_));
    if (connect(z, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      closesocket(c);
      closesocket(z);
      continue;
    }
    std::lock_guard<std::mutex> l(m_);
    sockets_.push_back(static_cast<unsigned>(c));
    sockets_.push_back(static_cast<unsigned>(z));
    threads_.emplace_back([this, c, z] { Weiterleiten(c, z, true); });
    threads_.emplace_back([this, c, z] { Weiterleiten(z, c, false); });
  }
}

void StauRelais::Weiterleiten(unsigned quelle, unsigned ziel, bool vom_client) {
  std::string gesehen;  // the client's bytes so far, for the marker that may span two reads
  char buf[4096];
  for (;;) {
    const int n = recv(quelle, buf, sizeof buf, 0);
    if (n <= 0 || ende_) break;
    if (vom_client && !gestaut_) {
      gesehen.append(buf, n);
      if (gesehen.find(marke_) != std::string::npos) gestaut_ = true;
      // Keeping the last marke_.size() bytes is enough for a marker split across reads: of a
      // 10-byte marker, at most 9 can have arrived.
      if (gesehen.size() > 65536) gesehen.erase(0, gesehen.size() - marke_.size());
    }
    // Checked before the send, so the chunk that completes the marker never reaches the server.
    if (gestaut_) break;
    send(ziel, buf, n, 0);
  }
  if (gestaut_) {
    // Frozen: nothing more passes until the release, then both ends are closed.
    const auto bis = std::chrono::steady_clock::now() + freigabe_;
    while (!ende_ && std::chrono::steady_clock::now() < bis) Sleep(100);
  }
  // Shutting down both sockets also wakes the opposite direction's thread from its recv; the
  // handles stay open until the destructor closes them.
  shutdown(quelle, SD_BOTH);
  shutdown(ziel, SD_BOTH);
}

}  // namespace test
