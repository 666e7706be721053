#include "common/tempfiles.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/handle.h"
#include "common/file.h"
#include "common/globals.h"
#include "common/private_fonts.h"

CTempFilesKey::CTempFilesKey() { CreateF(HKEY_CURRENT_USER, "%s\\TempFiles", QF_PRODUCT_KEY); }

CTempFilesKey::~CTempFilesKey() = default;

int CTempFilesKey::Add(const char* path, int position, int read_write, int temporary) {
  if (!GetKey()) return 0;
  const DWORD value = (static_cast<DWORD>(position) & 0xFFFF) | (read_write ? kReadWrite : 0) |
                      (temporary ? kTemporary : 0);
  return SetDword(path, value);
}

void CTempFilesKey::Remove(const char* path, int delete_file) {
  if (!GetKey() || !ValueExists(path)) return;
  if (delete_file && (GetDword(path, 0) & kTemporary)) DeleteFileQuiet(path, 1);
  DeleteValue(path);
}

void CTempFilesKey::DeleteAll(int delete_files) {
  if (!GetKey() || !RefreshInfo()) return;
  // The list is the DWORD values. From the last to the first, so that deleting does not move what
  // is still to come.
  DWORD value = 0;
  for (const char* name = LastDwordValue(&value); name; name = PrevDwordValue(&value)) {
    const std::string path = name;
    if (delete_files && (value & kTemporary)) DeleteFileQuiet(path.c_str(), 1);
    RegDeleteValueA(GetKey(), path.c_str());
  }
  RefreshInfo();
}

int CTempFilesKey::CountExisting() {
  if (!GetKey() || !RefreshInfo()) return 0;
  int count = 0;
  for (int i = 0; i < static_cast<int>(GetValueCount()); ++i) {
    DWORD type = 0;
    const char* name = EnumValue(i, nullptr, &type, nullptr);
    if (name && type == REG_DWORD && FileExists(name, 0)) ++count;
  }
  return count;
}

void CleanupTempFiles() {
  CTempFilesKey key;
  key.DeleteAll(1);
}

namespace {

// The next zero-terminated text at *pos within [0, size); null when it is not terminated there.
const char* NextText(const BYTE* base, DWORD size, DWORD* pos) {
  if (*pos >= size) return nullptr;
  const void* end = std::memchr(base + *pos, 0, size - *pos);
  if (!end) return nullptr;
  const char* text = reinterpret_cast<const char*>(base + *pos);
  *pos = static_cast<DWORD>(static_cast<const BYTE*>(end) - base) + 1;
  return text;
}

}  // namespace

int RemoveTempFontResources(HGLOBAL block) {
  if (!block) return 0;
  const ::base::Global owned_block(block);  // the caller hands the block over
  const DWORD size = static_cast<DWORD>(GlobalSize(block));
  const BYTE* base = static_cast<const BYTE*>(GlobalLock(block));
  int removed = 0;
  if (base && size >= 4) {
    DWORD count = 0;
    std::memcpy(&count, base, 4);
    DWORD pos = 4;
    // Every walk stays inside the block, whatever the count says.
    for (DWORD i = 0; i < count && pos < size; ++i) {
      if (size - pos < 4) break;
      pos += 4;  // font id
      const char* job = NextText(base, size, &pos);
      const char* fot = job ? NextText(base, size, &pos) : nullptr;
      const char* ttf = fot ? NextText(base, size, &pos) : nullptr;
      if (!ttf) break;
      bool all = true;
      if (*fot) {
        all &= RemoveFontResourceExA(fot, kPrivateFont, nullptr) != 0;
        all &= DeleteFileQuiet(fot, 1) != 0;
      }
      if (*ttf) all &= DeleteFileQuiet(ttf, 1) != 0;
      // Name/value pairs up to the empty pair.
      bool ended = false;
      for (;;) {
        const char* name = NextText(base, size, &pos);
        const char* value = name ? NextText(base, size, &pos) : nullptr;
        if (!value) break;
        if (!*name) {
          ended = true;
          break;
        }
      }
      if (all) ++removed;
      if (!ended) break;
    }
  }
  if (base) GlobalUnlock(block);
  return removed;
}

namespace {

// A path inside a batch line: the command interpreter expands %...% even within quotes.
std::string BatchQuoted(const char* path) {
  std::string out = "\"";
  for (const char* p = path; *p; ++p) {
    out += *p;
    if (*p == '%') out += '%';
  }
  return out + "\"";
}

}  // namespace

int DeleteFileAfterExit(const char* path) {
  // A longer target could only be cut, and a cut path names another file.
  if (!path || !*path || std::strlen(path) > 259) return 0;
  char batch[MAX_PATH];
  if (!MakeTempFileWithExt(".bat", batch)) return 0;
  // The name is not reserved: create it new, so that nobody's file is taken over.
  base::File h(CreateFileA(batch, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return 0;
  const std::string target = BatchQuoted(path);
  const std::string text = "\t@echo off\r\n:LOOP\r\n\tif not exist " + target + " goto DONE\r\n\tdel " + target +
                           "\r\n\tgoto LOOP\r\n:DONE\r\n\tdel " + BatchQuoted(batch) + "\r\n";
  DWORD written = 0;
  const bool wrote = WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                     written == text.size();
  h.reset();
  if (!wrote) {
    DeleteFileQuiet(batch, 1);
    return 0;
  }
  // The interpreter by its full path, the batch quoted: the temporary folder may hold blanks.
  char interpreter[MAX_PATH];
  const bool is9x = CommonGlobals.OsVersionGlobals.Kind9x != 0;
  const UINT n = GetSystemDirectoryA(interpreter, MAX_PATH);
  const char* program = is9x ? "\\command.com" : "\\cmd.exe";
  if (n == 0 || n + std::strlen(program) >= MAX_PATH) {
    DeleteFileQuiet(batch, 1);
    return 0;
  }
  lstrcatA(interpreter, program);
  std::string command = std::string("\"") + interpreter + "\" /c \"" + batch + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  if (!CreateProcessA(interpreter, line.data(), nullptr, nullptr, FALSE, IDLE_PRIORITY_CLASS | CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &process)) {
    DeleteFileQuiet(batch, 1);
    return 0;
  }
  const base::Handle thread(process.hThread);
  const base::Handle started(process.hProcess);
  SetThreadPriority(thread.get(), THREAD_PRIORITY_IDLE);
  ResumeThread(thread.get());
  return 1;
}
