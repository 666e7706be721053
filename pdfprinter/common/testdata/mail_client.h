// The mail client of the handler library's tests: a MAPI library (fake_mapi.dll beside the test
// program) that logs what it is asked to send to the file named by QF_FAKE_MAPI_LOG, registered as
// the default client with Simple MAPI switched on in WIN.INI while the object lives.
#pragma once

#include <windows.h>

#include <string>

#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"

namespace test {

class MailClient {
 public:
  explicit MailClient(const std::string& log) {
    SetEnvironmentVariableA("QF_FAKE_MAPI_LOG", log.c_str());
    GetProfileStringA("Mail", "MAPI", "", before_, sizeof before_);
    WriteProfileStringA("Mail", "MAPI", "1");
    CRegistryKey clients;
    clients.Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail");
    had_default_ = clients.GetDefaultString() != nullptr;
    if (had_default_) default_ = clients.GetDefaultString();
    clients.SetDefaultString(kClient);
    CRegistryKey client;
    client.CreateF(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\%s", kClient);
    client.SetString("DllPath", (TestProgramFolder() + "\\fake_mapi.dll").c_str());
  }
  ~MailClient() {
    WriteProfileStringA("Mail", "MAPI", before_[0] ? before_ : nullptr);
    CRegistryKey clients;
    if (clients.OpenWriteF(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail")) {
      if (had_default_) clients.SetDefaultString(default_.c_str());
      else clients.DeleteValue(nullptr);
    }
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\Quillforge Testpost");
    SetEnvironmentVariableA("QF_FAKE_MAPI_LOG", nullptr);
  }
  MailClient(const MailClient&) = delete;
  MailClient& operator=(const MailClient&) = delete;

 private:
  static constexpr const char* kClient = "Quillforge Testpost";
  char before_[16] = {};
  bool had_default_ = false;
  std::string default_;
};

}  // namespace test
