/*
 * Turns a printer's e-mail settings and a list of files into one message handed to the mail
 * client. SendMailMessage drives the path: it builds a CMapiLib, which finds, loads and binds the
 * library, logs on, collects recipients and texts in a CMapiMsg, and sends. The session handle and
 * owner window live in CMapiLib and go into its later calls, so a logon has to come before names
 * are resolved or mail is sent. CMapiMsg keeps its own copies of everything and builds the MAPI
 * records only at the moment of sending.
 */
#include "handler/mapi_mail.h"

#include <cstdio>
#include <cstring>

#include "classlib/classlib.h"
#include "common/arraytext.h"
#include "common/globals.h"
#include "common/identity.h"
#include "common/msgbox.h"
#include "common/process.h"
#include "common/registry.h"
#include "common/reports.h"
#include "qfx_ids.h"

namespace {

const char kClientsKey[] = "SOFTWARE\\Clients\\Mail";
// MAPI_LOGON_UI and MAPI_DIALOG: an ambiguous name or a missing logon is settled by the client.
constexpr FLAGS kInteractive = MAPI_LOGON_UI | MAPI_DIALOG;

void ReportCall(const char* function, ULONG code) {
  char text[64];
  std::snprintf(text, sizeof text, "\n\nreturn code %lu", static_cast<unsigned long>(code));
  ReportNumbered(QfErrorCode::kNumbered, IDS_CALL_FAILED, {function, text});
}

// GetSystemDirectoryA returns 0 on failure and the size it needs when the buffer is too small, so
// both ends of the range fall back to the bare library name. The constructor also compares against
// this string to know that no further library is left to try.
std::string SystemMapiPath() {
  char folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "mapi32.dll";
  return std::string(folder) + "\\mapi32.dll";
}

template <typename T>
T Bound(HMODULE module, const char* name) {
  // GetProcAddress gives null for a missing export, and that null is kept: each CMapiLib method
  // tests its own pointer before calling. T has to match the export's real signature, as the cast
  // checks nothing.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Empty entries are dropped, so a blank setting yields no names and nothing empty is passed on to
// be resolved.
std::vector<std::string> SplitNames(const char* text) {
  CStringArray parts;
  SplitStringList(text, parts);
  std::vector<std::string> names;
  for (int i = 0; i < parts.GetSize(); ++i) {
    if (*static_cast<const char*>(parts[i])) names.push_back(static_cast<const char*>(parts[i]));
  }
  return names;
}

}  // namespace

// Every early return leaves the function pointers null, so a failed construction shows up as
// CanSend() giving 0 and a Logon that returns 0.
CMapiLib::CMapiLib(int quiet) {
  // The system's switch for Simple MAPI.
  if (GetProfileIntA("Mail", "MAPI", 0) == 0) return;
  CRegistryKey clients;
  if (clients.OpenReadF(HKEY_LOCAL_MACHINE, "%s", kClientsKey)) {
    const char* client = clients.GetDefaultString();
    CRegistryKey key;
    // The default value of the Mail key names the subkey of the default client, which holds its
    // DllPath.
    if (client && *client && key.OpenReadF(HKEY_LOCAL_MACHINE, "%s\\%s", kClientsKey, client)) {
      char path[MAX_PATH] = {};
      key.GetString("DllPath", path, MAX_PATH, 1);
      // The client's names are stored only together with its library path. An empty client_name_
      // therefore means that the system library is in use, and Logon then offers no repair.
      if (path[0]) {
        library_path_ = path;
        client_name_ = client;
        const char* display = key.GetDefaultString();
        display_name_ = display && *display ? display : client;
      }
    }
  }
  const std::string system_mapi = SystemMapiPath();
  if (library_path_.empty()) library_path_ = system_mapi;
  // Runs at most twice: first with the client's library, then with the system's. The comparison
  // ends the loop once the system library itself has failed. The names are cleared before the
  // second try, because a repair offered later would otherwise concern a client whose library is
  // not the one loaded.
  while (!library_.Load(library_path_.c_str(), quiet)) {
    if (lstrcmpiA(library_path_.c_str(), system_mapi.c_str()) == 0) return;
    library_path_ = system_mapi;
    client_name_.clear();
    display_name_.clear();
  }
  Bind();
}

// The destructor's body runs before the members are destroyed, so the session is closed while
// library_ still exists and logoff_ still points to loaded code.
CMapiLib::~CMapiLib() { Logoff(); }

int CMapiLib::OfferRepair(HWND owner) {
  CRegistryKey info;
  if (!info.OpenReadF(HKEY_LOCAL_MACHINE, "%s\\%s\\InstallInfo", kClientsKey, client_name_.c_str())) return 0;
  char show_icons[1024] = {}, reinstall[1024] = {};
  info.GetString("ShowIconsCommand", show_icons, sizeof show_icons, 1);
  info.GetString("ReinstallCommand", reinstall, sizeof reinstall, 1);
  // Both commands are required; a client that registers only one is treated as offering no repair.
  if (!show_icons[0] || !reinstall[0]) return 0;
  // The commands change the client's installation: they run only for a user who is asked at the
  // window that sends, never unattended (no owner window) and never with the questions silenced.
  if (!owner || CommonGlobals.Silent) return 0;
  const char* display = display_name_.c_str();
  if (IsUserAdmin() == 0) {
    ReportNumbered(QfErrorCode::kNumbered, IDS_MAPI_REPAIR_NOT_ADMIN, {display, CommonGlobals.AppTitle});
    // The user has just been told why nothing happens, so -1 makes Logon stop without its own
    // report. A return of 0 lets Logon report the failed call instead.
    return -1;
  }
  SetMsgBoxDetailsId(IDS_MAPI_REPAIR_DETAILS, display, CommonGlobals.AppTitle);
  if (MsgBoxYesNoId(IDS_MAPI_REPAIR_QUESTION, display, CommonGlobals.AppTitle) != IDYES) return 0;
  char cancel[64] = {};
  LoadStringArgs(cancel, sizeof cancel, IDS_CANCEL_BUTTON);
  // The steps run in this order, one after the other, each with its own status text. Their outcome
  // is not judged here: Logon finds out by trying the logon again.
  const std::pair<const char*, UINT> steps[] = {{show_icons, IDS_MAPI_REPAIR_SHOW_ICONS},
                                                {reinstall, IDS_MAPI_REPAIR_REINSTALL}};
  for (const auto& [command, text_id] : steps) {
    char format[256] = {};
    LoadStringA(CommonGlobals.ResourceModule, text_id, format, sizeof format);
    // The text's one insert, %1, is the client's display name.
    const std::string text = format;
    // The insert is replaced by hand. With "Repairing %1 now", at is 10, so the result is the
    // first 10 characters, the display name, and the rest from position 12. A text without %1 is
    // shown unchanged.
    const std::size_t at = text.find("%1");
    const std::string status = at == std::string::npos ? text : text.substr(0, at) + display + text.substr(at + 2);
    RunProcess(command, SW_SHOWNORMAL, 1, 30000, "CMapiProgressWndClass", CommonGlobals.AppTitle, status.c_str(),
               cancel);
  }
  return 1;
}

void CMapiLib::Bind() {
  HMODULE module = library_.Module();
  logoff_ = Bound<LPMAPILOGOFF>(module, "MAPILogoff");
  logon_ = Bound<LPMAPILOGON>(module, "MAPILogon");
  resolve_name_ = Bound<LPMAPIRESOLVENAME>(module, "MAPIResolveName");
  send_mail_ = Bound<LPMAPISENDMAIL>(module, "MAPISendMail");
  free_buffer_ = Bound<LPMAPIFREEBUFFER>(module, "MAPIFreeBuffer");
  address_ = Bound<LPMAPIADDRESS>(module, "MAPIAddress");
  details_ = Bound<LPMAPIDETAILS>(module, "MAPIDetails");
  send_documents_ = Bound<LPMAPISENDDOCUMENTS>(module, "MAPISendDocuments");
}

// Each retry uses up its own condition: a repair sets repair_tried, and a rejected profile sets
// name to null. The loop therefore makes at most three logon calls, for example general failure,
// repair, rejected profile, and a last try without a name.
int CMapiLib::Logon(HWND owner, const char* profile) {
  if (!logon_) return 0;
  // An open session is kept as it is, even when another profile or owner is passed; call Logoff
  // first to change either.
  if (session_) return 1;
  const char* name = profile;
  ULONG code = 0;
  bool repair_tried = false;
  for (;;) {
    session_ = 0;
    // MAPI_NEW_SESSION asks for a session of our own rather than joining one that the client
    // already shares. The const_cast is needed because the MAPI prototype takes a non-const
    // string.
    code = logon_(reinterpret_cast<ULONG_PTR>(owner), const_cast<char*>(name), nullptr, MAPI_LOGON_UI | MAPI_NEW_SESSION,
                  0, &session_);
    if (code == SUCCESS_SUCCESS) break;
    session_ = 0;
    // A client that fails as a whole may offer commands that repair its installation: once.
    if (code == MAPI_E_FAILURE && !repair_tried && !client_name_.empty()) {
      const int repair = OfferRepair(owner);
      if (repair < 0) return 0;
      if (repair > 0) {
        repair_tried = true;
        continue;
      }
      break;
    }
    // A profile the client does not know: let the user choose one.
    if (code == MAPI_E_LOGIN_FAILURE && name) {
      name = nullptr;
      continue;
    }
    break;
  }
  // The handle decides, not the code: a success that delivers no handle is still reported as a
  // failed logon, with code 0.
  if (session_) {
    owner_ = owner;
    return 1;
  }
  ReportCall("MAPILogon", code);
  return 0;
}

// Clearing the handle makes a second call do nothing, so an explicit Logoff followed by the
// destructor closes the session once.
void CMapiLib::Logoff() {
  if (logoff_ && session_) logoff_(session_, reinterpret_cast<ULONG_PTR>(owner_), 0, 0);
  session_ = 0;
  owner_ = nullptr;
}

// On success the caller owns the record in *out and has to return it through FreeBuffer; on
// failure *out is null and there is nothing to free.
int CMapiLib::ResolveName(const char* name, lpMapiRecipDesc* out) {
  *out = nullptr;
  if (!resolve_name_) return 0;
  const ULONG code =
      resolve_name_(session_, reinterpret_cast<ULONG_PTR>(owner_), const_cast<char*>(name), kInteractive, 0, out);
  if (code == SUCCESS_SUCCESS && *out) return 1;
  *out = nullptr;
  ReportCall("MAPIResolveName", code);
  return 0;
}

int CMapiLib::Address(MapiRecipDesc* recipients, ULONG count, lpMapiRecipDesc* chosen, ULONG* chosen_count) {
  *chosen = nullptr;
  *chosen_count = 0;
  if (!address_) return 0;
  // Three edit fields: To, Cc and Bcc.
  const ULONG code = address_(session_, reinterpret_cast<ULONG_PTR>(owner_), nullptr, 3, nullptr, count,
                              count ? recipients : nullptr, 0, 0, chosen_count, chosen);
  if (code == SUCCESS_SUCCESS) return 1;
  // Cancelling is the user's choice and not an error, so it is not reported. The count of 0 tells
  // the caller that there are no records to read.
  if (code == MAPI_USER_ABORT) {
    *chosen_count = 0;
    return 1;
  }
  ReportCall("MAPIAddress", code);
  return 0;
}

int CMapiLib::SendMail(MapiMessage* message, int dialog) {
  if (!send_mail_) return 0;
  // Without recipients the client has to ask for them, so its dialog is forced on even when dialog
  // is 0. With dialog 0 and at least one recipient the flags are 0, and no window is requested.
  const FLAGS flags = dialog || message->nRecipCount == 0 ? kInteractive : 0;
  const ULONG code = send_mail_(session_, reinterpret_cast<ULONG_PTR>(owner_), message, flags, 0);
  if (code == SUCCESS_SUCCESS) return 1;
  // A send the user cancels returns 0 like a failure, but without a message.
  if (code != MAPI_USER_ABORT) ReportCall("MAPISendMail", code);
  return 0;
}

// Takes back memory that the mail library allocated, such as the results of ResolveName and
// Address; these must not go to delete or free.
void CMapiLib::FreeBuffer(void* pointer) {
  if (free_buffer_ && pointer) free_buffer_(pointer);
}

// The resolved record is copied field by field, because it belongs to the library and is released
// before the recipient is stored. The class comes from the caller, not from the record. The has_
// flags keep a missing name or address apart from an empty one, so that Send can pass null again.
int CMapiMsg::AddRecipient(const char* name, ULONG recipient_class) {
  lpMapiRecipDesc resolved = nullptr;
  if (!library_.ResolveName(name, &resolved)) return 0;
  Recipient r;
  r.recipient_class = recipient_class;
  if (resolved->lpszName) {
    r.name = resolved->lpszName;
    r.has_name = true;
  }
  if (resolved->lpszAddress) {
    r.address = resolved->lpszAddress;
    r.has_address = true;
  }
  if (resolved->ulEIDSize && resolved->lpEntryID) {
    const BYTE* id = static_cast<const BYTE*>(resolved->lpEntryID);
    r.entry_id.assign(id, id + resolved->ulEIDSize);
  }
  library_.FreeBuffer(resolved);
  recipients_.push_back(std::move(r));
  return 1;
}

// Adds to the files already attached. The paths are not checked here; a file has to exist when
// Send runs.
int CMapiMsg::AttachFiles(const std::vector<std::string>& paths) {
  attachments_.insert(attachments_.end(), paths.begin(), paths.end());
  return 1;
}

int CMapiMsg::SetSubject(const char* text) {
  subject_ = text ? text : "";
  return 1;
}

int CMapiMsg::SetBody(const char* text) {
  body_ = text ? text : "";
  return 1;
}

int CMapiMsg::Send(int dialog) {
  // The records point into this object's texts only for the call.
  std::vector<MapiRecipDesc> recipients(recipients_.size());
  for (std::size_t i = 0; i < recipients_.size(); ++i) {
    Recipient& r = recipients_[i];
    MapiRecipDesc& d = recipients[i];
    std::memset(&d, 0, sizeof d);
    d.ulRecipClass = r.recipient_class;
    d.lpszName = r.has_name ? r.name.data() : nullptr;
    d.lpszAddress = r.has_address ? r.address.data() : nullptr;
    d.ulEIDSize = static_cast<ULONG>(r.entry_id.size());
    d.lpEntryID = r.entry_id.empty() ? nullptr : r.entry_id.data();
  }
  // The names are completed before any pointer to them is taken, since a growing vector may move
  // its strings. They have to live until SendMail returns.
  std::vector<std::string> file_names;
  for (const std::string& path : attachments_) {
    // "C:\Out\Report.pdf" has its last backslash at 6, so the attachment is named "Report.pdf"
    // while the full path still tells the client where to read it.
    const std::size_t slash = path.rfind('\\');
    file_names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
  }
  std::vector<MapiFileDesc> files(attachments_.size());
  for (std::size_t i = 0; i < attachments_.size(); ++i) {
    std::memset(&files[i], 0, sizeof files[i]);
    files[i].nPosition = 0xFFFFFFFF;  // the client places the attachment
    files[i].lpszPathName = attachments_[i].data();
    files[i].lpszFileName = file_names[i].data();
  }
  MapiMessage message;
  std::memset(&message, 0, sizeof message);
  message.lpszSubject = subject_.empty() ? nullptr : subject_.data();
  message.lpszNoteText = body_.empty() ? nullptr : body_.data();
  message.nRecipCount = static_cast<ULONG>(recipients.size());
  // Empty lists go as a null pointer with a count of 0; for recipients, that count makes SendMail
  // ask for the dialog.
  message.lpRecips = recipients.empty() ? nullptr : recipients.data();
  message.nFileCount = static_cast<ULONG>(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();
  return library_.SendMail(&message, dialog);
}

EmailSettings LoadEmailSettings(const char* printer) {
  EmailSettings s;
  CPrinterKey key(printer, 0);
  // A key that cannot be opened gives the defaults of EmailSettings: the default profile, no
  // recipients, and the message shown before sending.
  if (!key.GetKey()) return s;
  s.use_profile = key.GetDword("EmailUseProfile", 0);
  char text[4096];
  auto read = [&](const char* name) {
    // The buffer is shared by all the reads, so it is emptied first; a value that is not delivered
    // then cannot repeat the text of the one before.
    text[0] = 0;
    key.GetString(name, text, sizeof text, 0);
    return std::string(text);
  };
  s.profile = read("EmailProfile");
  s.to = SplitNames(read("EmailTo").c_str());
  s.cc = SplitNames(read("EmailCc").c_str());
  s.bcc = SplitNames(read("EmailBcc").c_str());
  s.subject = read("EmailSubject");
  s.message = read("EmailMessage");
  s.view_message = key.GetDword("EmailViewMessage", 1);
  return s;
}

int SaveEmailSettings(const char* printer, const EmailSettings& s) {
  CPrinterKey key(printer, 1);
  if (!key.GetKey()) return 0;
  // Each list is stored as a single joined string, the form that SplitNames takes apart when
  // loading.
  auto join = [](const std::vector<std::string>& names) {
    CStringArray array;
    for (const std::string& name : names) array.Add(name.c_str());
    return std::string(static_cast<const char*>(JoinStringList(array)));
  };
  key.SetDword("EmailUseProfile", s.use_profile);
  key.SetString("EmailProfile", s.profile.c_str());
  key.SetString("EmailTo", join(s.to).c_str());
  key.SetString("EmailCc", join(s.cc).c_str());
  key.SetString("EmailBcc", join(s.bcc).c_str());
  key.SetString("EmailSubject", s.subject.c_str());
  key.SetString("EmailMessage", s.message.c_str());
  key.SetDword("EmailViewMessage", s.view_message);
  return 1;
}

void SplitMapiRecipients(const MapiRecipDesc* records, ULONG count, std::vector<std::string>* to,
                         std::vector<std::string>* cc, std::vector<std::string>* bcc) {
  to->clear();
  cc->clear();
  bcc->clear();
  for (ULONG i = 0; i < count; ++i) {
    const MapiRecipDesc& r = records[i];
    std::vector<std::string>* list = r.ulRecipClass == MAPI_TO ? to : r.ulRecipClass == MAPI_CC ? cc
                                     : r.ulRecipClass == MAPI_BCC ? bcc : nullptr;
    // A record without a name still adds an empty entry, so each list has as many entries as there
    // were records of its class.
    if (list) list->push_back(r.lpszName ? r.lpszName : "");
  }
}

std::string GetMailProfileName(DWORD mode, const std::string& profile) {
  if (mode == 1) return profile;
  if (mode != 0) return std::string();
  CMessagingProfilesKey key(0);
  char name[MAX_PATH] = {};
  if (key.GetKey()) key.GetString("DefaultProfile", name, MAX_PATH, 0);
  return name;
}

// The message is declared after the library it refers to, so it is destroyed first, and the
// session is closed last on every return.
int SendMailMessage(HWND owner, const EmailSettings& settings, const std::vector<std::string>& paths, int dialog) {
  CMapiLib library(0);
  if (!library.CanSend()) return 0;
  if (!library.Logon(owner, GetMailProfileName(settings.use_profile, settings.profile).c_str())) return 0;
  CMapiMsg message(library);
  // A name that cannot be resolved was reported; the others still go.
  for (const std::string& name : settings.to) message.AddRecipient(name.c_str(), MAPI_TO);
  for (const std::string& name : settings.cc) message.AddRecipient(name.c_str(), MAPI_CC);
  for (const std::string& name : settings.bcc) message.AddRecipient(name.c_str(), MAPI_BCC);
  if (!settings.subject.empty()) message.SetSubject(settings.subject.c_str());
  if (!settings.message.empty()) message.SetBody(settings.message.c_str());
  if (!paths.empty()) message.AttachFiles(paths);
  return message.Send(dialog);
}

int SendFileByMail(const char* path, HWND owner, const EmailSettings& settings, int dialog) {
  return SendMailMessage(owner, settings, std::vector<std::string>{path}, dialog);
}
