// E-mail through Simple MAPI: the user's default mail client's library, loaded and bound by name
// (CMapiLib, which owns the session), one message with its recipients, subject, body and attached
// files (CMapiMsg), and the sending of finished PDF files with a printer's e-mail settings.
//
// The mail library is taken from the default client's registration under HKEY_LOCAL_MACHINE, or
// else the system's "mapi32.dll" from the system folder. A client's repair commands
// (InstallInfo) run only for a send from a window, once an administrator there agreed; a send
// without an owner window (the automatic output) never repairs anything, as nobody could be asked.
#pragma once

#include <windows.h>
#include <mapi.h>

#include <string>
#include <vector>

#include "common/dll.h"

class CMapiLib {
 public:
  // quiet 0 reports a library that does not load (message 10091); 1 reports nothing.
  explicit CMapiLib(int quiet);
  ~CMapiLib();
  CMapiLib(const CMapiLib&) = delete;
  CMapiLib& operator=(const CMapiLib&) = delete;

  // 1 when a session is open afterwards. A profile the client rejects (code 3) is tried again
  // without a profile, so that the client lets the user choose; a client that fails as a whole
  // (code 2) and offers repair commands may be repaired once, when a user at the owner window
  // agrees.
  int Logon(HWND owner, const char* profile);
  void Logoff();
  int ResolveName(const char* name, lpMapiRecipDesc* out);
  // The client's address book with the recipients; its choice (given back with FreeBuffer) and
  // their number. A cancelled address book gives 1 with no recipients.
  int Address(MapiRecipDesc* recipients, ULONG count, lpMapiRecipDesc* chosen, ULONG* chosen_count);
  int SendMail(MapiMessage* message, int dialog);
  void FreeBuffer(void* pointer);

  int CanSend() const { return send_mail_ != nullptr; }
  int HasSession() const { return session_ != 0; }
  const std::string& GetClientName() const { return client_name_; }
  const std::string& GetLibraryPath() const { return library_path_; }

 private:
  void Bind();
  // 1 repaired (log on again), 0 not offered or declined, -1 refused with its own message.
  int OfferRepair(HWND owner);
  std::string client_name_;
  std::string display_name_;
  std::string library_path_;
  CDll library_;
  LHANDLE session_ = 0;
  HWND owner_ = nullptr;
  LPMAPILOGOFF logoff_ = nullptr;
  LPMAPILOGON logon_ = nullptr;
  LPMAPIRESOLVENAME resolve_name_ = nullptr;
  LPMAPISENDMAIL send_mail_ = nullptr;
  LPMAPIFREEBUFFER free_buffer_ = nullptr;
  LPMAPIADDRESS address_ = nullptr;
  // Bound with the others; nothing here calls them.
  LPMAPIDETAILS details_ = nullptr;
  LPMAPISENDDOCUMENTS send_documents_ = nullptr;
};

// One message; it is sent once and never outlives its library object.
class CMapiMsg {
 public:
  explicit CMapiMsg(CMapiLib& library) : library_(library) {}
  // Resolves the name through the client (which may ask the user) and adds it with the class
  // (MAPI_TO, MAPI_CC, MAPI_BCC); 0 when it cannot be resolved (reported).
  int AddRecipient(const char* name, ULONG recipient_class);
  int AttachFiles(const std::vector<std::string>& paths);
  int SetSubject(const char* text);
  int SetBody(const char* text);
  int Send(int dialog);
  std::size_t GetRecipientCount() const { return recipients_.size(); }

 private:
  struct Recipient {
    ULONG recipient_class = 0;
    std::string name, address;
    bool has_name = false, has_address = false;
    std::vector<BYTE> entry_id;
  };
  CMapiLib& library_;
  std::vector<Recipient> recipients_;
  std::string subject_, body_;
  std::vector<std::string> attachments_;
};

// A printer's e-mail settings (the printer's key; the Settings tab edits them).
struct EmailSettings {
  DWORD use_profile = 0;  // 0 the default profile, 1 the named one, other: none
  std::string profile;
  std::vector<std::string> to, cc, bcc;
  std::string subject, message;
  DWORD view_message = 1;  // the client shows the message before it goes
};
EmailSettings LoadEmailSettings(const char* printer);
// Writes the eight values into the printer's key; 1 when it could be opened.
int SaveEmailSettings(const char* printer, const EmailSettings& settings);
// The names of the records by their class into To, Cc and Bcc (emptied first); other classes
// are left out.
void SplitMapiRecipients(const MapiRecipDesc* records, ULONG count, std::vector<std::string>* to,
                         std::vector<std::string>* cc, std::vector<std::string>* bcc);

// The profile for the logon: the default profile for mode 0, the given one for mode 1, else empty.
std::string GetMailProfileName(DWORD mode, const std::string& profile);
// 1 when the message went out. A missing MAPI ends without a message.
int SendMailMessage(HWND owner, const EmailSettings& settings, const std::vector<std::string>& paths, int dialog);
int SendFileByMail(const char* path, HWND owner, const EmailSettings& settings, int dialog);
