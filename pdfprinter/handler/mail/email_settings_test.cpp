// The e-mail settings dialog as the handler library's export shows it: filled from the printer's
// values, edited through its controls, the address book of the mail client adding a recipient,
// saved on OK (and not on Cancel); a send with the saved values reaches the mail client with the
// recipients, subject, text and the PDF.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "common/arraytext.h"
#include "common/globals.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/testdata/handler_log.h"
#include "common/testdata/mail_client.h"
#include "common/testdata/msgbox_recorder.h"
#include "handler/mail/email_settings_dlg.h"
#include "handler/mapi_mail.h"
#include "tests/temp_folder.h"
#include "tests/window_shot.h"

namespace {

const char kPrinter[] = "Quillforge Post Test";
using EmailSettingsProc = void(WINAPI*)(HWND, const char*);
using EmailSettingsWProc = void(WINAPI*)(HWND, const wchar_t*);

// Runs the action once on the dialog with the caption when this thread shows it.
class WhenShown {
 public:
  WhenShown(const char* caption, std::function<void(HWND)> action) {
    caption_ = caption;
    action_ = std::move(action);
    done_ = false;
    timer_ = SetTimer(nullptr, 0, 50, Tick);
  }
  ~WhenShown() {
    KillTimer(nullptr, timer_);
    action_ = nullptr;
  }
  WhenShown(const WhenShown&) = delete;
  WhenShown& operator=(const WhenShown&) = delete;
  bool Done() const { return done_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (done_) return;
    HWND dialog = FindWindowA("#32770", caption_);
    if (!dialog || GetWindowThreadProcessId(dialog, nullptr) != GetCurrentThreadId() || !IsWindowVisible(dialog)) return;
    done_ = true;
    action_(dialog);
  }
  static const char* caption_;
  static std::function<void(HWND)> action_;
  static bool done_;
  UINT_PTR timer_ = 0;
};
const char* WhenShown::caption_ = nullptr;
std::function<void(HWND)> WhenShown::action_;
bool WhenShown::done_ = false;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ItemText(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void Click(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class EmailSettingsExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandle(nullptr)), 1); }
  static void TearDownTestSuite() { FreeResourceDll(); }
  void SetUp() override {
    Clear();
    library_ = LoadLibraryA((TestProgramFolder() + "\\qfxui2a.dll").c_str());
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    if (library_) FreeLibrary(library_);
    Clear();
  }
  static void Clear() {
    char path[MAX_PATH];
    DeleteRegistryTree(HKEY_CURRENT_USER, GetPrinterKeyPath(kPrinter, path));
  }
  std::string Separated(const char* a, const char* b) {
    CStringArray names;
    names.Add(a);
    names.Add(b);
    return static_cast<const char*>(JoinStringList(names));
  }
  HMODULE library_ = nullptr;
  test::TempFolder folder_;
  MsgBoxRecorder boxes_;
};

// OK saves what the controls and the address book made of the printer's values; a send with
// them reaches the mail client. Cancel keeps the values; the wide entry names the same printer.
TEST_F(EmailSettingsExport, SavesTheDialogsValuesThatASendThenUses) {
  const std::string log = folder_.path() + "\\mapi.log";
  test::MailClient client(log);
  {
    CPrinterKey key(kPrinter, 1);
    ASSERT_EQ(key.SetString("EmailTo", "Anna Muster"), 1);
    key.SetString("EmailSubject", "Alt");
  }
  auto settings_a = reinterpret_cast<EmailSettingsProc>(reinterpret_cast<void*>(GetProcAddress(library_, "EmailSettingsA")));
  auto settings_w = reinterpret_cast<EmailSettingsWProc>(reinterpret_cast<void*>(GetProcAddress(library_, "EmailSettingsW")));
  ASSERT_NE(settings_a, nullptr);
  ASSERT_NE(settings_w, nullptr);

  std::string shown_to, shown_cc, shown_title;
  bool group_hidden = false;
  RECT before = {}, after = {};
  SetEnvironmentVariableA("QF_FAKE_MAPI_ADDRESS_ADD", "Buchhaltung");
  {
    WhenShown edit("E-mail Settings", [&](HWND dialog) {
      shown_to = ItemText(dialog, CEmailSettingsDlg::kTo);
      shown_title = ItemText(dialog, CEmailSettingsDlg::kTitle);
      // Wine's user has no mail profiles: the profile controls are gone and the rest moved up.
      group_hidden = !IsWindowVisible(GetDlgItem(dialog, CEmailSettingsDlg::kGroup));
      GetWindowRect(GetDlgItem(dialog, CEmailSettingsDlg::kTo), &after);
      SetDlgItemTextA(dialog, CEmailSettingsDlg::kTo, Separated("Anna Muster", "Bernd").c_str());
      SetDlgItemTextA(dialog, CEmailSettingsDlg::kSubject, "Rechnung 42");
      SetDlgItemTextA(dialog, CEmailSettingsDlg::kMessage, "Anbei die Rechnung.");
      CheckDlgButton(dialog, CEmailSettingsDlg::kViewMessage, BST_UNCHECKED);
      Click(dialog, CEmailSettingsDlg::kAddressBook);
      shown_cc = ItemText(dialog, CEmailSettingsDlg::kCc);
      EXPECT_TRUE(test::SaveWindowShot(dialog, "email_settings.bmp"));
      Click(dialog, IDOK);
    });
    settings_a(nullptr, kPrinter);
    EXPECT_TRUE(edit.Done());
  }
  SetEnvironmentVariableA("QF_FAKE_MAPI_ADDRESS_ADD", nullptr);
  EXPECT_EQ(shown_to, "Anna Muster");
  EXPECT_NE(shown_title.find("Quillforge"), std::string::npos) << shown_title;
  EXPECT_EQ(shown_title.find("%s"), std::string::npos) << shown_title;
  EXPECT_EQ(shown_title.find('&'), std::string::npos) << shown_title;
  EXPECT_TRUE(group_hidden);
  (void)before;
  // The address book kept the two names and added its own as Cc.
  EXPECT_EQ(shown_cc, "Buchhaltung");

  const EmailSettings saved = LoadEmailSettings(kPrinter);
  EXPECT_EQ(saved.to, (std::vector<std::string>{"Anna Muster", "Bernd"}));
  EXPECT_EQ(saved.cc, (std::vector<std::string>{"Buchhaltung"}));
  EXPECT_TRUE(saved.bcc.empty());
  EXPECT_EQ(saved.subject, "Rechnung 42");
  EXPECT_EQ(saved.message, "Anbei die Rechnung.");
  EXPECT_EQ(saved.view_message, 0u);
  EXPECT_EQ(saved.use_profile, 0u);

  // Cancelled through the wide entry: nothing changes.
  {
    WhenShown cancel("E-mail Settings", [&](HWND dialog) {
      SetDlgItemTextA(dialog, CEmailSettingsDlg::kSubject, "Verworfen");
      Click(dialog, IDCANCEL);
    });
    std::wstring wide(kPrinter, kPrinter + sizeof kPrinter - 1);
    settings_w(nullptr, wide.c_str());
    EXPECT_TRUE(cancel.Done());
  }
  EXPECT_EQ(LoadEmailSettings(kPrinter).subject, "Rechnung 42");

  // A send with the saved values: the client gets every recipient, the subject, the text and the PDF.
  const std::string pdf = folder_.path() + "\\Rechnung.pdf";
  {
    std::ofstream out(pdf, std::ios::binary);
    out << "%PDF-1.4\n%%EOF\n";
  }
  DeleteFileA(log.c_str());
  const EmailSettings mail = LoadEmailSettings(kPrinter);
  EXPECT_EQ(SendFileByMail(pdf.c_str(), nullptr, mail, static_cast<int>(mail.view_message)), 1);
  const std::string sent = Read(log);
  const std::string expected_send = "send 77 0 subject=\"Rechnung 42\" body=\"Anbei die Rechnung.\""
                                    " recipient=1:\"Anna Muster\":\"SMTP:Anna Muster\""
                                    " recipient=1:\"Bernd\":\"SMTP:Bernd\""
                                    " recipient=2:\"Buchhaltung\":\"SMTP:Buchhaltung\""
                                    " file=-1:\"" + pdf + "\":\"Rechnung.pdf\"";
  EXPECT_NE(sent.find(expected_send), std::string::npos) << sent;
  EXPECT_TRUE(boxes_.calls.empty());
}

// With mail profiles the list offers them: a stored profile that no longer exists gives way to
// the default one, the list is usable only for the chosen profile, OK stores the chosen name, and
// the address book logs on with it.
TEST_F(EmailSettingsExport, OffersTheMailProfiles) {
  const std::string log = folder_.path() + "\\mapi.log";
  test::MailClient client(log);
  const char kProfiles[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
  {
    CRegistryKey profiles;
    ASSERT_EQ(profiles.Create(HKEY_CURRENT_USER, kProfiles), 1);
    profiles.SetString("DefaultProfile", "Buero");
    for (const char* name : {"Archiv", "Buero", "Zuhause"}) {
      CRegistryKey sub;
      sub.CreateF(HKEY_CURRENT_USER, "%s\\%s", kProfiles, name);
    }
    CPrinterKey key(kPrinter, 1);
    key.SetDword("EmailUseProfile", 1);
    key.SetString("EmailProfile", "Verschwunden");
  }
  auto settings_a = reinterpret_cast<EmailSettingsProc>(reinterpret_cast<void*>(GetProcAddress(library_, "EmailSettingsA")));
  ASSERT_NE(settings_a, nullptr);
  std::string selected;
  bool group_shown = false, list_enabled_named = false, list_enabled_default = true;
  {
    WhenShown edit("E-mail Settings", [&](HWND dialog) {
      HWND list = GetDlgItem(dialog, CEmailSettingsDlg::kProfiles);
      group_shown = IsWindowVisible(GetDlgItem(dialog, CEmailSettingsDlg::kGroup)) != FALSE;
      selected = ItemText(dialog, CEmailSettingsDlg::kProfiles);
      list_enabled_named = IsWindowEnabled(list) != FALSE;
      CheckRadioButton(dialog, CEmailSettingsDlg::kDefaultProfile, CEmailSettingsDlg::kNoProfile,
                       CEmailSettingsDlg::kDefaultProfile);
      Click(dialog, CEmailSettingsDlg::kDefaultProfile);
      list_enabled_default = IsWindowEnabled(list) != FALSE;
      CheckRadioButton(dialog, CEmailSettingsDlg::kDefaultProfile, CEmailSettingsDlg::kNoProfile,
                       CEmailSettingsDlg::kNamedProfile);
      Click(dialog, CEmailSettingsDlg::kNamedProfile);
      SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Zuhause"));
      SetDlgItemTextA(dialog, CEmailSettingsDlg::kTo, "Anna Muster");
      Click(dialog, CEmailSettingsDlg::kAddressBook);
      EXPECT_TRUE(test::SaveWindowShot(dialog, "email_settings_profiles.bmp"));
      Click(dialog, IDOK);
    });
    settings_a(nullptr, kPrinter);
    EXPECT_TRUE(edit.Done());
  }
  DeleteRegistryTree(HKEY_CURRENT_USER, kProfiles);
  EXPECT_TRUE(group_shown);
  EXPECT_EQ(selected, "Buero");
  EXPECT_TRUE(list_enabled_named);
  EXPECT_FALSE(list_enabled_default);
  const EmailSettings saved = LoadEmailSettings(kPrinter);
  EXPECT_EQ(saved.use_profile, 1u);
  EXPECT_EQ(saved.profile, "Zuhause");
  EXPECT_NE(Read(log).find("logon \"Zuhause\" 3"), std::string::npos) << Read(log);
  EXPECT_TRUE(boxes_.calls.empty());
}

}  // namespace
