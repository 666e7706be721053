// An open registry key with cached counts and maxima, three reusable enumeration buffers, typed
// reads and writes, copies, renames and walks; subclasses that open the package's own keys; and
// single-setting readers. Registry helpers never report: they answer 0, null, "" or a default.
// Pointers returned by reads and walks stay valid until the next read, walk or refresh.
#pragma once

#include <windows.h>

#include "base/handle.h"
#include "common/globals.h"

#ifndef UNICODE
#include "classlib/classlib.h"
#endif

class CRegistryKey {
 public:
  CRegistryKey() = default;
  virtual ~CRegistryKey();
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  int Open(REGSAM access, HKEY root, const TCHAR* path);
  int OpenReadF(HKEY root, const TCHAR* format, ...);
  int OpenWriteF(HKEY root, const TCHAR* format, ...);
  int CreateF(HKEY root, const TCHAR* format, ...);
  int Create(HKEY root, const TCHAR* path);
  // Formats the path (at most 259 characters) and creates exactly that text under the root.
  static int CreateKeyF(CRegistryKey& key, HKEY root, const TCHAR* format, ...);
  int OpenProductKey(HKEY root, int mode);
  int Attach(HKEY key);
  HKEY Detach();
  void Close();
  void CloseEx(int disposition);
  int Flush();
  HKEY GetKey() const { return key_.get(); }
  // The path this key was opened or created with (null after Attach).
  const TCHAR* GetPath() const { return path_; }

  int RefreshInfo();
  void FreeBuffers();
  DWORD GetSubKeyCount() const { return sub_key_count_; }
  DWORD GetValueCount() const { return value_count_; }
  const TCHAR* EnumSubKey(int index);
  const TCHAR* FirstSubKey();
  const TCHAR* LastSubKey();
  const TCHAR* NextSubKey();
  const TCHAR* PrevSubKey();
  const TCHAR* EnumValue(int index, BYTE** data = nullptr, DWORD* type = nullptr, DWORD* size = nullptr);
  const TCHAR* FirstValue(BYTE** data = nullptr, DWORD* type = nullptr, DWORD* size = nullptr);
  const TCHAR* LastValue(BYTE** data = nullptr, DWORD* type = nullptr, DWORD* size = nullptr);
  const TCHAR* NextValue(BYTE** data = nullptr, DWORD* type = nullptr, DWORD* size = nullptr);
  const TCHAR* PrevValue(BYTE** data = nullptr, DWORD* type = nullptr, DWORD* size = nullptr);
  const TCHAR* FirstStringValue(const TCHAR** text);
  const TCHAR* NextStringValue(const TCHAR** text);
  const TCHAR* LastStringValue(const TCHAR** text);
  const TCHAR* PrevStringValue(const TCHAR** text);
  const TCHAR* FirstDwordValue(DWORD* value);
  const TCHAR* NextDwordValue(DWORD* value);
  const TCHAR* LastDwordValue(DWORD* value);
  const TCHAR* PrevDwordValue(DWORD* value);
#ifndef UNICODE
  int GetSubKeyNames(CStringArray& names);
  int GetValueNames(CStringArray& names);
  // The key's full name in the short form (HKCU\..., HKLM\...), at most 512 characters.
  CString GetFullPath();
  int GetFullPathTo(char* buffer, int size);
#endif
  int SubKeyExists(const TCHAR* name);

  int QueryValue(const TCHAR* name, BYTE** data, DWORD* type, DWORD* size);
  int ValueExists(const TCHAR* name);
  DWORD GetDword(const TCHAR* name, DWORD default_value);
  const TCHAR* GetStringPtr(const TCHAR* name);
  const TCHAR* GetStringPtrDef(const TCHAR* name, const TCHAR* default_text);
  const TCHAR* GetDefaultString();
  // size in bytes (characters in the wide build); the text is always terminated.
  int GetString(const TCHAR* name, TCHAR* buffer, int size, int expand);
  int GetBinary(const TCHAR* name, BYTE** data, DWORD* size);
  int GetBinaryTo(const TCHAR* name, void* buffer, DWORD size);
  const TCHAR* GetMultiString(const TCHAR* name, DWORD* size);
#ifndef UNICODE
  int GetMultiStringArray(const char* name, CStringArray& array);
  int SetMultiStringArray(const char* name, const CStringArray* array);
#endif

  // DWORD values named by a decimal number; negative numbers name nothing.
  int GetIndexedDword(int number, DWORD* value);
  int SetIndexedDword(int number, DWORD value);
  int DeleteIndexedValue(int number);

  int SetDword(const TCHAR* name, DWORD value);
  int SetBinary(const TCHAR* name, const void* data, DWORD size);
  int SetString(const TCHAR* name, const TCHAR* text, DWORD type = REG_SZ);
  int SetDefaultString(const TCHAR* text);
  int SetMultiString(const TCHAR* name, const TCHAR* data, DWORD size);
  int DeleteValue(const TCHAR* name);
  int CopyValue(CRegistryKey& source, const TCHAR* name);
  int MoveValue(CRegistryKey& source, const TCHAR* name);
  int RenameValue(const TCHAR* old_name, const TCHAR* new_name);
  int CopyFrom(CRegistryKey& source, int recursive);
  int RenameSubKey(const TCHAR* old_name, const TCHAR* new_name);

 private:
  int Adopt(HKEY root, const TCHAR* path, HKEY key);
  int SetValue(const TCHAR* name, DWORD type, const void* data, DWORD size);
  const TCHAR* WalkTyped(DWORD wanted, int step, const TCHAR** text, DWORD* dword);

  TCHAR* path_ = nullptr;
  HKEY root_ = nullptr;
  base::Key key_;
  DWORD sub_key_count_ = 0;
  DWORD sub_key_capacity_ = 0;
  DWORD value_count_ = 0;
  DWORD value_name_capacity_ = 0;
  DWORD data_capacity_ = 0;
  TCHAR* sub_key_buffer_ = nullptr;
  TCHAR* value_name_buffer_ = nullptr;
  BYTE* data_buffer_ = nullptr;
  int value_cursor_ = 0;
  int sub_key_cursor_ = 0;
};

// The product key under HKCU (or a given user hive's root) and under HKLM; mode 0 reads, 1 writes.
class CProductRegistryKey : public CRegistryKey {
 public:
  explicit CProductRegistryKey(int mode, HKEY root = HKEY_CURRENT_USER) { OpenProductKey(root, mode); }
};

class CProductRegistryKeyLM : public CRegistryKey {
 public:
  explicit CProductRegistryKeyLM(int mode) { OpenProductKey(HKEY_LOCAL_MACHINE, mode); }
};

class CPrinterKey : public CRegistryKey {
 public:
  CPrinterKey(const TCHAR* printer, int mode, HKEY root = HKEY_CURRENT_USER);
};

// DestPrinters\<destination> below a printer's key: the settings of printing the printer's pages
// on that real printer. Nothing is opened for an empty destination.
class CPrinterAppKey : public CRegistryKey {
 public:
  CPrinterAppKey(const TCHAR* printer, const TCHAR* destination, int mode, HKEY root = HKEY_CURRENT_USER);
  using CRegistryKey::Create;
  int Create(HKEY root, const TCHAR* printer, const TCHAR* destination);
  // The destination's stored DEVMODE, owned by this object until its next read; null when the
  // value is missing, not binary, or shorter than its own sizes claim.
  const DEVMODE* GetDevmode();
  int SetDevmode(const DEVMODE* dm);  // null deletes the value
  // The extent page printing takes off the printable width and height: one number for both.
  SIZE GetAddMargin();
  int SetAddMargin(int extent);
  int SetAddMargin(SIZE extent);  // its width is stored
  // Paper bins of the first sheet and of every further one; 0 leaves the printer's bin.
  void GetTrays(WORD* tray1, WORD* tray2);
  int SetTrays(WORD tray1, WORD tray2);
};

// The mail profiles of the current user (one sub-key each).
class CMessagingProfilesKey : public CRegistryKey {
 public:
  explicit CMessagingProfilesKey(int mode);
};

// The print servers known to the network print provider; nothing is opened on Windows 9x.
class CPrintServersKey : public CRegistryKey {
 public:
  explicit CPrintServersKey(int mode);
};

// The installed fonts: one REG_SZ value per face ("Arial (TrueType)" = "arial.ttf").
class CFontsKey : public CRegistryKey {
 public:
  explicit CFontsKey(int mode);
  // The font file of a face (a leading @ of a vertical face is ignored); 1 when found.
  int FindFontFile(const TCHAR* face, TCHAR* buffer, int size);
};

// The machine's profile list, one sub-key per account SID; always opened for reading.
class CProfileListKey : public CRegistryKey {
 public:
  CProfileListKey();
};

class CSharedDllsKey : public CRegistryKey {
 public:
  CSharedDllsKey();
  DWORD AddRef(const TCHAR* file);
  DWORD Release(const TCHAR* file);
};

// <product key>\Tavriners[\printer with backslashes as commas]; buffer of MAX_PATH characters.
TCHAR* GetPrinterKeyPath(const TCHAR* printer, TCHAR* buffer);
TCHAR* GetDestPrinterKeyPath(const TCHAR* printer, const TCHAR* destination, TCHAR* buffer);
int ReadRegDword(HKEY root, const TCHAR* path, const TCHAR* name, DWORD default_value, DWORD* value);
int ReadProductCustomDword(HKEY root, const TCHAR* name, DWORD default_value, DWORD* value);
int ReadPrinterCustomDword(HKEY root, const TCHAR* printer, const TCHAR* name, DWORD default_value, DWORD* value);
DWORD GetSettingDword(HKEY root, const TCHAR* name, DWORD default_value);
DWORD GetGlobalSettingDword(const TCHAR* name, DWORD default_value);
int GetSettingString(HKEY root, const TCHAR* name, TCHAR* buffer, int size);
int GetGlobalSettingString(const TCHAR* name, TCHAR* buffer, int size);
