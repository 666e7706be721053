// The test run's own database server: tools/session.sh starts MariaDB with the fixture queue
// (tests/fixtures/label_queue.sql) and names its port in VARO_TEST_DB_PORT. Every test that
// reaches the queue database finds it through these few lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "db/connection.h"

namespace test {

// The port, empty when the tests were not started through ./test.sh.
inline std::string DbPort() {
  const char* p = std::getenv("VARO_TEST_DB_PORT");
  return p ? p : "";
}

// The server as the label program's settings name it; without a port it names port 0, where no
// connection opens, so that a test run without the server fails instead of finding another one.
inline std::string DbServer() {
  const std::string port = DbPort();
  return "127.0.0.1:" + (port.empty() ? std::string("0") : port);
}

// The connection text the label program writes for the queue database, provider prefix and empty
// password included.
inline std::string QueueConnectionText(const std::string& port = DbPort()) {
  return "PROVIDER=MSDASQL;driver={MySQL ODBC 5.1 Driver};server=127.0.0.1;port=" + port +
         ";uid=mqczcxhbn;pwd=;database=bz;";
}

// Runs its action when the scope ends, also when an assertion before it returned early: a test
// that changes the shared database puts the row back through one of these.
class AtScopeEnd {
 public:
  explicit AtScopeEnd(std::function<void()> action) : action_(std::move(action)) {}
  ~AtScopeEnd() {
    if (action_) action_();
  }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  std::function<void()> action_;
};

// A test with an open connection to the queue database.
class QueueDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(DbPort().empty()) << "VARO_TEST_DB_PORT is not set; run the tests through ./test.sh";
    db::Error e = con.Open(QueueConnectionText());
    ASSERT_TRUE(e.ok()) << e.Number << " " << e.Description;
  }
  db::Connection con;
};

}  // namespace test
