// A TCP relay in front of the test database server that stops passing bytes, in both directions,
// once the client sends a given text: from the client's side the server froze in the middle of a
// load, as a server stopped by a signal does. The freeze ends on its own after `freigabe`, closing
// every connection, so that a client without a timeout fails its test instead of hanging it.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

class StauRelais {
 public:
  StauRelais(int ziel_port, std::string marke, std::chrono::seconds freigabe = std::chrono::seconds(150));
  ~StauRelais();
  StauRelais(const StauRelais&) = delete;
  StauRelais& operator=(const StauRelais&) = delete;

  int port() const { return port_; }
  bool gestaut() const { return gestaut_; }

 private:
  void Annehmen();
  void Weiterleiten(unsigned quelle, unsigned ziel, bool vom_client);

  int ziel_port_;
  std::string marke_;
  std::chrono::seconds freigabe_;
  unsigned horcher_ = ~0u;
  int port_ = 0;
  std::atomic<bool> gestaut_{false}, ende_{false};
  std::mutex m_;
  std::vector<unsigned> sockets_;
  std::vector<std::thread> threads_;
  std::thread annehmer_;
};

}  // namespace test
