// A mail client's Simple MAPI library for the tests: it logs every call into the file named by
// QF_FAKE_MAPI_LOG, one line per call, and sends nothing. Names are resolved to "SMTP:<name>",
// except "unbekannt", which no address book knows.
#include <windows.h>
#include <mapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

void Log(const std::string& line) {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("QF_FAKE_MAPI_LOG", path, MAX_PATH)) return;
  FILE* f = std::fopen(path, "ab");
  if (!f) return;
  std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
}

std::string Text(const char* text) {
  if (!text) return "null";
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

struct Resolved {
  MapiRecipDesc record;
  char name[128];
  char address[140];
};

}  // namespace

extern "C" {

// QF_FAKE_MAPI_LOGON_FAILS=<n>: the first n logons after the library was loaded fail as a whole
// (code 2), as a broken installation does.
ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR profile, LPSTR, FLAGS flags, ULONG, LPLHANDLE session) {
  static int logons = 0;
  char fails[16] = {};
  GetEnvironmentVariableA("QF_FAKE_MAPI_LOGON_FAILS", fails, sizeof fails);
  if (logons++ < std::atoi(fails)) {
    Log("logon " + Text(profile) + " " + std::to_string(flags) + " failed");
    *session = 0;
    return MAPI_E_FAILURE;
  }
  Log("logon " + Text(profile) + " " + std::to_string(flags));
  *session = 77;
  return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
  Log("logoff " + std::to_string(session));
  return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIResolveName(LHANDLE, ULONG_PTR, LPSTR name, FLAGS flags, ULONG, lpMapiRecipDesc* out) {
  Log("resolve " + Text(name) + " " + std::to_string(flags));
  *out = nullptr;
  if (!name || std::strcmp(name, "unbekannt") == 0) return MAPI_E_UNKNOWN_RECIPIENT;
  Resolved* r = new Resolved{};
  lstrcpynA(r->name, name, sizeof r->name);
  std::snprintf(r->address, sizeof r->address, "SMTP:%s", r->name);
  r->record.ulRecipClass = MAPI_TO;
  r->record.lpszName = r->name;
  r->record.lpszAddress = r->address;
  *out = &r->record;
  return SUCCESS_SUCCESS;
}

// The address book's answers: arrays of resolved records.
std::set<void*> g_address_lists;

// The address book gives back the recipients it was given and, with QF_FAKE_MAPI_ADDRESS_ADD set,
// one more as Cc; with QF_FAKE_MAPI_ADDRESS_CANCEL set the user cancels it.
ULONG WINAPI MAPIAddress(LHANDLE session, ULONG_PTR, LPSTR, ULONG fields, LPSTR, ULONG count, lpMapiRecipDesc recips,
                         FLAGS flags, ULONG, LPULONG new_count, lpMapiRecipDesc* new_recips) {
  std::string line = "address " + std::to_string(session) + " " + std::to_string(fields) + " " + std::to_string(flags);
  for (ULONG i = 0; i < count; ++i)
    line += " in=" + std::to_string(recips[i].ulRecipClass) + ":" + Text(recips[i].lpszName) + ":" +
            Text(recips[i].lpszAddress);
  Log(line);
  char added[128] = {}, cancel[8] = {};
  GetEnvironmentVariableA("QF_FAKE_MAPI_ADDRESS_ADD", added, sizeof added);
  if (GetEnvironmentVariableA("QF_FAKE_MAPI_ADDRESS_CANCEL", cancel, sizeof cancel)) return MAPI_USER_ABORT;
  const ULONG total = count + (added[0] ? 1 : 0);
  Resolved* list = new Resolved[total ? total : 1]{};
  for (ULONG i = 0; i < total; ++i) {
    const bool extra = i == count;
    lstrcpynA(list[i].name, extra ? added : recips[i].lpszName ? recips[i].lpszName : "", sizeof list[i].name);
    std::snprintf(list[i].address, sizeof list[i].address, "SMTP:%s", list[i].name);
    list[i].record.ulRecipClass = extra ? MAPI_CC : recips[i].ulRecipClass;
    list[i].record.lpszName = list[i].name;
    list[i].record.lpszAddress = list[i].address;
  }
  // The caller walks the records one after the other: they are copied into one array.
  lpMapiRecipDesc records = new MapiRecipDesc[total ? total : 1]{};
  for (ULONG i = 0; i < total; ++i) records[i] = list[i].record;
  g_address_lists.insert(records);
  *new_count = total;
  *new_recips = records;
  return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIFreeBuffer(LPVOID pointer) {
  if (g_address_lists.erase(pointer)) {
    delete[] static_cast<lpMapiRecipDesc>(pointer);  // its texts stay: the test's process is short
    return SUCCESS_SUCCESS;
  }
  delete static_cast<Resolved*>(pointer);  // the record is the first member
  return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG) {
  std::string line = "send " + std::to_string(session) + " " + std::to_string(flags) + " subject=" +
                     Text(message->lpszSubject) + " body=" + Text(message->lpszNoteText);
  for (ULONG i = 0; i < message->nRecipCount; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    line += " recipient=" + std::to_string(r.ulRecipClass) + ":" + Text(r.lpszName) + ":" + Text(r.lpszAddress);
  }
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    const MapiFileDesc& f = message->lpFiles[i];
    line += " file=" + std::to_string(static_cast<long>(f.nPosition)) + ":" + Text(f.lpszPathName) + ":" +
            Text(f.lpszFileName);
  }
  Log(line);
  return SUCCESS_SUCCESS;
}

}  // extern "C"
