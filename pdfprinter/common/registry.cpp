/*
 * Wraps one open registry key together with reusable buffers for names and data, and builds the
 * package's own keys, paths and setting readers on top. Opening or creating closes the previous
 * key, then Adopt has RefreshInfo count the entries and size the buffers before the new key is
 * kept. Enumerations and QueryValue hand out pointers into those buffers, so a result has to be
 * used or copied before the object is read, written or refreshed again. A First or Last call must
 * start a walk before Next or Prev continues it.
 */
#include "common/registry.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <tchar.h>

#include "common/file.h"
#include "common/registry_tree.h"
#include "common/system_names.h"
#include "common/strconv.h"
#include "common/titles.h"

#ifndef UNICODE
#include "classlib/classlib.h"
#include "common/arraytext.h"
#include "common/textsearch.h"
#endif

namespace {

// KEY_READ is included because RefreshInfo queries a key right after it has been opened for
// writing.
constexpr REGSAM kWriteAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// Null gives null, and so does a failed allocation; the copy is released with free.
TCHAR* CopyText(const TCHAR* text) {
  if (!text) return nullptr;
  TCHAR* copy = static_cast<TCHAR*>(std::malloc((_tcslen(text) + 1) * sizeof(TCHAR)));
  if (copy) _tcscpy(copy, text);
  return copy;
}

// Formats a path of at most 259 characters.
void FormatPath(TCHAR* out, const TCHAR* format, va_list args) {
  // The formatter writes no end when the text fills or exceeds 259 characters, and reports an
  // overflow as a negative number; in both cases the zero goes to out[259]. A path of 20
  // characters gets it at out[20].
  const int n = _vsntprintf(out, MAX_PATH - 1, format, args);
  out[n < 0 || n > MAX_PATH - 1 ? MAX_PATH - 1 : n] = 0;
}

// Grows a buffer to at least capacity bytes; false when memory runs out.
template <class T>
bool Grow(T*& buffer, DWORD& held, DWORD wanted) {
  if (held >= wanted && buffer) return true;
  // realloc keeps the old block when it fails, so buffer and held change only after success. Both
  // sizes are bytes, also for text buffers.
  T* grown = static_cast<T*>(std::realloc(buffer, wanted));
  if (!grown) return false;
  buffer = grown;
  held = wanted;
  return true;
}

}  // namespace

CRegistryKey::~CRegistryKey() {
  Close();
  FreeBuffers();
  std::free(path_);
}

// Takes an opened key: its facts are read first, and only a key whose facts could be read is kept.
int CRegistryKey::Adopt(HKEY root, const TCHAR* path, HKEY key) {
  // Ownership passes here: when RefreshInfo fails, Close also closes the handle that the caller
  // opened.
  key_.reset(key);
  if (!RefreshInfo()) {
    Close();
    return 0;
  }
  // root_ is only borrowed. If it is itself an ordinary opened key, it must stay open for as long
  // as CloseEx may have to delete through it.
  root_ = root;
  std::free(path_);
  path_ = CopyText(path);
  return 1;
}

// The access must allow querying, or RefreshInfo fails and the key is closed again. The previous
// key is gone even when the new one cannot be opened.
int CRegistryKey::Open(REGSAM access, HKEY root, const TCHAR* path) {
  Close();
  HKEY key;
  if (RegOpenKeyEx(root, path, 0, access, &key) != ERROR_SUCCESS) return 0;
  return Adopt(root, path, key);
}

// A formatted path longer than 259 characters is cut by FormatPath, not refused.
int CRegistryKey::OpenReadF(HKEY root, const TCHAR* format, ...) {
  TCHAR path[MAX_PATH];
  va_list args;
  va_start(args, format);
  FormatPath(path, format, args);
  va_end(args);
  return Open(KEY_READ, root, path);
}

int CRegistryKey::OpenWriteF(HKEY root, const TCHAR* format, ...) {
  TCHAR path[MAX_PATH];
  va_list args;
  va_start(args, format);
  FormatPath(path, format, args);
  va_end(args);
  return Open(kWriteAccess, root, path);
}

// An existing key is simply opened, with its contents kept; the result does not tell whether the
// key is new.
int CRegistryKey::Create(HKEY root, const TCHAR* path) {
  Close();
  HKEY key;
  if (RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, kWriteAccess, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 0;
  return Adopt(root, path, key);
}

int CRegistryKey::CreateF(HKEY root, const TCHAR* format, ...) {
  TCHAR path[MAX_PATH];
  va_list args;
  va_start(args, format);
  FormatPath(path, format, args);
  va_end(args);
  return Create(root, path);
}

int CRegistryKey::CreateKeyF(CRegistryKey& key, HKEY root, const TCHAR* format, ...) {
  TCHAR path[MAX_PATH];
  va_list args;
  va_start(args, format);
  FormatPath(path, format, args);
  va_end(args);
  return key.Create(root, path);
}

// Mode 0 reads and mode 1 creates for writing; any other mode returns 0 and leaves a key that is
// already open as it is.
int CRegistryKey::OpenProductKey(HKEY root, int mode) {
  if (mode == 0) return Open(KEY_READ, root, QF_PRODUCT_KEY);
  if (mode == 1) return Create(root, QF_PRODUCT_KEY);
  return 0;
}

// Takes ownership only on success. Having no root and path, an attached key can be closed by
// CloseEx but not deleted.
int CRegistryKey::Attach(HKEY key) {
  Close();
  key_.reset(key);
  if (!RefreshInfo()) {
    key_.release();  // the caller keeps a key that is not taken
    return 0;
  }
  root_ = nullptr;
  std::free(path_);
  path_ = nullptr;
  return 1;
}

// The handle becomes the caller's to close, while the buffers stay with this object.
HKEY CRegistryKey::Detach() {
  return key_.release();
}

// Leaves the buffers, root_ and path_ in place: the next key reuses the buffers, and CloseEx needs
// root and path after the handle is closed.
void CRegistryKey::Close() {
  key_.reset();
}

// Disposition 1 deletes the key after closing it, 2 does so only when it holds neither sub keys
// nor values, and any other number just closes it.
void CRegistryKey::CloseEx(int disposition) {
  if (!key_) return;
  bool remove = disposition == 1;
  // The counts are read afresh while the key is still open, and a failed refresh counts as not
  // empty, so that the key is kept.
  if (disposition == 2) remove = RefreshInfo() && sub_key_count_ == 0 && value_count_ == 0;
  Close();
  if (remove && root_ && path_) {
    DeleteRegistryTree(root_, path_);
    root_ = nullptr;
    std::free(path_);
    path_ = nullptr;
  }
}

// Without an open key there is nothing to write out, which counts as success.
int CRegistryKey::Flush() { return key_ ? RegFlushKey(key_.get()) == ERROR_SUCCESS : 1; }

int CRegistryKey::RefreshInfo() {
  if (!key_) return 0;
  DWORD sub_keys = 0, longest_sub_key = 0, values = 0, longest_name = 0, longest_data = 0;
  if (RegQueryInfoKey(key_.get(), nullptr, nullptr, nullptr, &sub_keys, &longest_sub_key, nullptr, &values,
                      &longest_name, &longest_data, nullptr, nullptr) != ERROR_SUCCESS)
    return 0;
  sub_key_count_ = sub_keys;
  value_count_ = values;
  // Room for twice the longest name or data: a value may grow between the query and the read.
  const DWORD name_bytes = (2 * longest_sub_key + 1) * sizeof(TCHAR);
  const DWORD value_name_bytes = (2 * longest_name + 1) * sizeof(TCHAR);
  // The 2 extra bytes hold the zeros that EnumValue and QueryValue append. With 10 bytes as the
  // longest data, a fresh buffer takes 22 bytes, of which EnumValue offers 20 to the read.
  const DWORD data_bytes = 2 * longest_data + 2;
  if (!Grow(sub_key_buffer_, sub_key_capacity_, name_bytes) ||
      !Grow(value_name_buffer_, value_name_capacity_, value_name_bytes) ||
      !Grow(data_buffer_, data_capacity_, data_bytes)) {
    // If one buffer cannot grow, all three are dropped and the counts zeroed, so later
    // enumerations end at once instead of using a buffer that is too small.
    FreeBuffers();
    return 0;
  }
  return 1;
}

void CRegistryKey::FreeBuffers() {
  std::free(sub_key_buffer_);
  std::free(value_name_buffer_);
  std::free(data_buffer_);
  sub_key_buffer_ = value_name_buffer_ = nullptr;
  data_buffer_ = nullptr;
  sub_key_count_ = sub_key_capacity_ = value_count_ = value_name_capacity_ = data_capacity_ = 0;
}

// The index is checked against the count of the last refresh, so keys added since then are not
// reached. The next call overwrites the returned name.
const TCHAR* CRegistryKey::EnumSubKey(int index) {
  if (!key_ || !sub_key_buffer_ || index < 0 || static_cast<DWORD>(index) >= sub_key_count_) return nullptr;
  // RegEnumKeyEx expects the size in characters, while the capacity is kept in bytes.
  DWORD size = sub_key_capacity_ / sizeof(TCHAR);
  if (RegEnumKeyEx(key_.get(), static_cast<DWORD>(index), sub_key_buffer_, &size, nullptr, nullptr, nullptr,
                   nullptr) != ERROR_SUCCESS)
    return nullptr;
  return sub_key_buffer_;
}

const TCHAR* CRegistryKey::FirstSubKey() {
  if (!RefreshInfo()) return nullptr;
  sub_key_cursor_ = 0;
  return EnumSubKey(sub_key_cursor_);
}

const TCHAR* CRegistryKey::LastSubKey() {
  if (!RefreshInfo()) return nullptr;
  // An empty key puts the cursor at -1, which EnumSubKey answers with null.
  sub_key_cursor_ = static_cast<int>(sub_key_count_) - 1;
  return EnumSubKey(sub_key_cursor_);
}

// The cursor moves even past the end: after the last of 3 keys it stands at 3, and PrevSubKey then
// returns to index 2, the last key.
const TCHAR* CRegistryKey::NextSubKey() { return EnumSubKey(++sub_key_cursor_); }
const TCHAR* CRegistryKey::PrevSubKey() { return EnumSubKey(--sub_key_cursor_); }

// The outputs are cleared first, so a null return comes with null data and zero type and size.
const TCHAR* CRegistryKey::EnumValue(int index, BYTE** data, DWORD* type, DWORD* size) {
  if (data) *data = nullptr;
  if (type) *type = 0;
  if (size) *size = 0;
  if (!key_ || !value_name_buffer_ || index < 0 || static_cast<DWORD>(index) >= value_count_) return nullptr;
  DWORD name_size = value_name_capacity_ / sizeof(TCHAR);
  // Two bytes are held back for the zeros appended after the read, enough to end a narrow or a
  // wide text.
  DWORD value_type = 0, data_size = data_capacity_ - 2;
  if (RegEnumValue(key_.get(), static_cast<DWORD>(index), value_name_buffer_, &name_size, nullptr, &value_type,
                   data_buffer_, &data_size) != ERROR_SUCCESS)
    return nullptr;
  // Texts stored without their end still read terminated.
  data_buffer_[data_size] = 0;
  data_buffer_[data_size + 1] = 0;
  if (data) *data = data_buffer_;
  if (type) *type = value_type;
  if (size) *size = data_size;
  return value_name_buffer_;
}

// The plain, string and dword walks share value_cursor_, so two of them cannot be interleaved on
// one object.
const TCHAR* CRegistryKey::FirstValue(BYTE** data, DWORD* type, DWORD* size) {
  if (!RefreshInfo()) return nullptr;
  value_cursor_ = 0;
  return EnumValue(value_cursor_, data, type, size);
}

const TCHAR* CRegistryKey::LastValue(BYTE** data, DWORD* type, DWORD* size) {
  if (!RefreshInfo()) return nullptr;
  value_cursor_ = static_cast<int>(value_count_) - 1;
  return EnumValue(value_cursor_, data, type, size);
}

const TCHAR* CRegistryKey::NextValue(BYTE** data, DWORD* type, DWORD* size) {
  return EnumValue(++value_cursor_, data, type, size);
}
const TCHAR* CRegistryKey::PrevValue(BYTE** data, DWORD* type, DWORD* size) {
  return EnumValue(--value_cursor_, data, type, size);
}

// Tests the value at the cursor first and leaves the cursor on the match, which is why the Next
// and Prev forms step before they call it. With the types REG_SZ, REG_DWORD, REG_SZ a forward
// string walk returns index 0, then 2, then null at 3.
const TCHAR* CRegistryKey::WalkTyped(DWORD wanted, int step, const TCHAR** text, DWORD* dword) {
  if (text) *text = nullptr;
  for (;;) {
    BYTE* data;
    DWORD type, size;
    const TCHAR* name = EnumValue(value_cursor_, &data, &type, &size);
    if (!name) return nullptr;
    if (type == wanted) {
      if (text) *text = reinterpret_cast<const TCHAR*>(data);
      if (dword) std::memcpy(dword, data, 4);
      return name;
    }
    value_cursor_ += step;
  }
}

const TCHAR* CRegistryKey::FirstStringValue(const TCHAR** text) {
  if (!RefreshInfo()) {
    if (text) *text = nullptr;
    return nullptr;
  }
  value_cursor_ = 0;
  return WalkTyped(REG_SZ, 1, text, nullptr);
}
const TCHAR* CRegistryKey::NextStringValue(const TCHAR** text) {
  ++value_cursor_;
  return WalkTyped(REG_SZ, 1, text, nullptr);
}
const TCHAR* CRegistryKey::FirstDwordValue(DWORD* value) {
  if (!RefreshInfo()) return nullptr;
  value_cursor_ = 0;
  return WalkTyped(REG_DWORD, 1, nullptr, value);
}
const TCHAR* CRegistryKey::NextDwordValue(DWORD* value) {
  ++value_cursor_;
  return WalkTyped(REG_DWORD, 1, nullptr, value);
}
const TCHAR* CRegistryKey::LastStringValue(const TCHAR** text) {
  if (!RefreshInfo()) {
    if (text) *text = nullptr;
    return nullptr;
  }
  // The walk runs down from the highest index and ends when the cursor falls below 0.
  value_cursor_ = static_cast<int>(value_count_) - 1;
  return WalkTyped(REG_SZ, -1, text, nullptr);
}
const TCHAR* CRegistryKey::PrevStringValue(const TCHAR** text) {
  --value_cursor_;
  return WalkTyped(REG_SZ, -1, text, nullptr);
}
const TCHAR* CRegistryKey::LastDwordValue(DWORD* value) {
  if (!RefreshInfo()) return nullptr;
  value_cursor_ = static_cast<int>(value_count_) - 1;
  return WalkTyped(REG_DWORD, -1, nullptr, value);
}
const TCHAR* CRegistryKey::PrevDwordValue(DWORD* value) {
  --value_cursor_;
  return WalkTyped(REG_DWORD, -1, nullptr, value);
}

#ifndef UNICODE
// Returns 0 for a key without sub keys as well as for one that cannot be read.
int CRegistryKey::GetSubKeyNames(CStringArray& names) {
  names.RemoveAll();
  for (const char* name = FirstSubKey(); name; name = NextSubKey()) names.Add(name);
  SortStringArray(names, -1, 0);
  return names.GetSize() > 0;
}

int CRegistryKey::GetValueNames(CStringArray& names) {
  names.RemoveAll();
  for (const char* name = FirstValue(); name; name = NextValue()) {
    // The default value has an empty name and is left out, so a key holding nothing else returns
    // 0.
    if (*name) names.Add(name);
  }
  SortStringArray(names, -1, 0);
  return names.GetSize() > 0;
}
#endif

// The test is an open for reading, so a sub key that refuses read access counts as missing.
int CRegistryKey::SubKeyExists(const TCHAR* name) {
  if (!key_) return 0;
  HKEY sub;
  if (RegOpenKeyEx(key_.get(), name, 0, KEY_READ, &sub) != ERROR_SUCCESS) return 0;
  base::Key(sub).reset();
  return 1;
}

// The reader behind most typed getters; a null name means the key's default value. The data lies
// in data_buffer_, which EnumValue also fills, so the next read of either kind replaces it.
int CRegistryKey::QueryValue(const TCHAR* name, BYTE** data, DWORD* type, DWORD* size) {
  if (data) *data = nullptr;
  if (type) *type = 0;
  if (size) *size = 0;
  if (!key_ || !data_buffer_) return 0;
  DWORD value_type = 0, data_size = 0;
  // A value that grew since the last refresh gets room first.
  if (RegQueryValueEx(key_.get(), name, nullptr, &value_type, nullptr, &data_size) != ERROR_SUCCESS) return 0;
  if (!Grow(data_buffer_, data_capacity_, data_size + 2)) return 0;
  // The whole buffer is offered, not just the size reported above, so a value that grows between
  // the two calls may still fit.
  data_size = data_capacity_ - 2;
  if (RegQueryValueEx(key_.get(), name, nullptr, &value_type, data_buffer_, &data_size) != ERROR_SUCCESS) return 0;
  data_buffer_[data_size] = 0;
  data_buffer_[data_size + 1] = 0;
  if (data) *data = data_buffer_;
  if (type) *type = value_type;
  if (size) *size = data_size;
  return 1;
}

int CRegistryKey::ValueExists(const TCHAR* name) { return QueryValue(name, nullptr, nullptr, nullptr); }

DWORD CRegistryKey::GetDword(const TCHAR* name, DWORD default_value) {
  BYTE* data;
  DWORD type, size;
  // A value of another type or length is treated like a missing one.
  if (!QueryValue(name, &data, &type, &size) || type != REG_DWORD || size != 4) return default_value;
  DWORD value;
  std::memcpy(&value, data, 4);
  return value;
}

// REG_EXPAND_SZ text comes back with its variables as stored; GetString is the getter that can
// expand them.
const TCHAR* CRegistryKey::GetStringPtr(const TCHAR* name) {
  BYTE* data;
  DWORD type, size;
  if (!QueryValue(name, &data, &type, &size) || (type != REG_SZ && type != REG_EXPAND_SZ)) return nullptr;
  return reinterpret_cast<const TCHAR*>(data);
}

const TCHAR* CRegistryKey::GetStringPtrDef(const TCHAR* name, const TCHAR* default_text) {
  const TCHAR* text = GetStringPtr(name);
  return text ? text : default_text;
}

const TCHAR* CRegistryKey::GetDefaultString() { return GetStringPtr(nullptr); }

// Reads straight into the caller's buffer and leaves data_buffer_ alone. A text that does not fit
// is refused, not cut: the buffer is emptied and 0 returned, the same result as for a missing or
// an empty value.
int CRegistryKey::GetString(const TCHAR* name, TCHAR* buffer, int size, int expand) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!key_) return 0;
  DWORD type = 0;
  // One unit is kept for the end: a value stored without one still comes back terminated.
  DWORD bytes = static_cast<DWORD>(size - 1) * sizeof(TCHAR);
  if (RegQueryValueEx(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    buffer[0] = 0;
    return 0;
  }
  buffer[bytes / sizeof(TCHAR)] = 0;
  if (type == REG_EXPAND_SZ && expand) ExpandInPlace(buffer, size);
  return static_cast<int>(_tcslen(buffer));
}

// Neither data nor size may be null, because both are written on failure.
int CRegistryKey::GetBinary(const TCHAR* name, BYTE** data, DWORD* size) {
  DWORD type;
  if (!QueryValue(name, data, &type, size) || type != REG_BINARY) {
    *data = nullptr;
    *size = 0;
    return 0;
  }
  return 1;
}

// A value longer than size fails; a shorter one succeeds, and the caller is not told how many
// bytes were filled.
int CRegistryKey::GetBinaryTo(const TCHAR* name, void* buffer, DWORD size) {
  if (!key_) return 0;
  DWORD type = 0;
  return RegQueryValueEx(key_.get(), name, nullptr, &type, static_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS &&
         type == REG_BINARY;
}

// The size comes back in bytes, not characters, and is 0 when the value is missing or of another
// type.
const TCHAR* CRegistryKey::GetMultiString(const TCHAR* name, DWORD* size) {
  BYTE* data;
  DWORD type;
  if (!QueryValue(name, &data, &type, size) || type != REG_MULTI_SZ) {
    if (size) *size = 0;
    return nullptr;
  }
  return reinterpret_cast<const TCHAR*>(data);
}

#ifndef UNICODE
int CRegistryKey::GetMultiStringArray(const char* name, CStringArray& array) {
  array.RemoveAll();
  DWORD size = 0;
  const char* data = GetMultiString(name, &size);
  if (!data) return 0;
  // The data buffer ends in two zeros past the stored bytes, so a list stored without its
  // closing empty string still ends; nothing past the stored size is taken.
  const char* end = data + size;
  // Each step skips a text and its zero. For "a" and "bc" stored in 6 bytes the items start at 0
  // and 2, and the empty string at 5 ends the loop.
  for (const char* item = data; item < end && *item; item += std::strlen(item) + 1) {
    if (array.Add(item) < 0) break;
  }
  return array.GetSize() > 0;
}

int CRegistryKey::SetMultiStringArray(const char* name, const CStringArray* array) {
  // An empty list is kept as no value at all. The result is then that of DeleteValue, which is 0
  // if there was nothing to delete.
  if (!array || array->GetSize() == 0) return DeleteValue(name);
  int size = 0;
  char* list = MszFromArray(*array, &size);
  if (!list) return 0;
  const int result = SetMultiString(name, list, static_cast<DWORD>(size));
  MszFree(list);
  return result;
}
#endif

int CRegistryKey::SetValue(const TCHAR* name, DWORD type, const void* data, DWORD size) {
  if (!key_) return 0;
  if (RegSetValueEx(key_.get(), name, 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS) return 0;
  // The new value may be the longest so far, so counts and buffers are brought up to date. This
  // can move the buffers and end the life of pointers handed out earlier. The result is ignored
  // because the value is already written.
  RefreshInfo();
  return 1;
}

// The value names are plain decimal numbers: number 7 reads the value "7". On failure the caller's
// variable keeps its content.
int CRegistryKey::GetIndexedDword(int number, DWORD* value) {
  if (number < 0) return 0;
  TCHAR name[16];
  _sntprintf(name, 16, TEXT("%d"), number);
  BYTE* data;
  DWORD type, size;
  if (!QueryValue(name, &data, &type, &size) || type != REG_DWORD || size != 4) return 0;
  std::memcpy(value, data, 4);
  return 1;
}

int CRegistryKey::SetIndexedDword(int number, DWORD value) {
  if (number < 0) return 0;
  TCHAR name[16];
  _sntprintf(name, 16, TEXT("%d"), number);
  return SetDword(name, value);
}

int CRegistryKey::DeleteIndexedValue(int number) {
  if (number < 0) return 0;
  TCHAR name[16];
  _sntprintf(name, 16, TEXT("%d"), number);
  return DeleteValue(name);
}

int CRegistryKey::SetDword(const TCHAR* name, DWORD value) { return SetValue(name, REG_DWORD, &value, 4); }
int CRegistryKey::SetBinary(const TCHAR* name, const void* data, DWORD size) {
  return SetValue(name, REG_BINARY, data, size);
}

// Null deletes the value. The stored size is in bytes and includes the end: "abc" takes 8 bytes in
// a Unicode build and 4 otherwise.
int CRegistryKey::SetString(const TCHAR* name, const TCHAR* text, DWORD type) {
  if (!text) return DeleteValue(name);
  return SetValue(name, type, text, static_cast<DWORD>((_tcslen(text) + 1) * sizeof(TCHAR)));
}

// Null stores an empty text here, whereas SetString would delete the value.
int CRegistryKey::SetDefaultString(const TCHAR* text) { return SetString(nullptr, text ? text : TEXT("")); }

// The size is in bytes and has to cover the empty string that closes the list.
int CRegistryKey::SetMultiString(const TCHAR* name, const TCHAR* data, DWORD size) {
  if (!data) return DeleteValue(name);
  return SetValue(name, REG_MULTI_SZ, data, size);
}

int CRegistryKey::DeleteValue(const TCHAR* name) {
  if (!key_ || RegDeleteValue(key_.get(), name) != ERROR_SUCCESS) return 0;
  RefreshInfo();
  return 1;
}

int CRegistryKey::CopyValue(CRegistryKey& source, const TCHAR* name) {
  BYTE* data;
  DWORD type, size;
  if (!source.QueryValue(name, &data, &type, &size)) return 0;
  return SetValue(name, type, data, size);
}

// The source value is deleted only after the copy has been written. If that deletion fails, the
// result is 0 and the value exists in both keys.
int CRegistryKey::MoveValue(CRegistryKey& source, const TCHAR* name) {
  return CopyValue(source, name) && source.DeleteValue(name);
}

int CRegistryKey::RenameValue(const TCHAR* old_name, const TCHAR* new_name) {
  BYTE* data;
  DWORD type, size;
  if (!QueryValue(old_name, &data, &type, &size)) return 0;
  // old_name may point into value_name_buffer_, which the refresh inside SetValue can move, so the
  // name is copied before the write.
  tstring keep(old_name);
  if (!SetValue(new_name, type, data, size)) return 0;
  return DeleteValue(keep.c_str());
}

// Returns the number of values copied, those of sub keys included. Values of the same name are
// replaced, and others already in this key stay.
int CRegistryKey::CopyFrom(CRegistryKey& source, int recursive) {
  int count = 0;
  if (!source.RefreshInfo()) return 0;
  for (DWORD i = 0; i < source.value_count_; ++i) {
    const TCHAR* name = source.EnumValue(static_cast<int>(i));
    if (!name) continue;
    const tstring copy(name);
    count += CopyValue(source, copy.c_str());
  }
  if (!recursive) return count;
  for (DWORD i = 0; i < source.sub_key_count_; ++i) {
    const TCHAR* name = source.EnumSubKey(static_cast<int>(i));
    if (!name) continue;
    const tstring copy(name);
    // Each level works with its own pair of objects, so the recursion leaves the buffers and
    // counts of the level above intact. A sub key that cannot be opened or created is skipped with
    // all it contains.
    CRegistryKey from, to;
    if (from.Open(KEY_READ, source.key_.get(), copy.c_str()) && to.Create(key_.get(), copy.c_str()))
      count += to.CopyFrom(from, 1);
  }
  return count;
}

// Works as a copy followed by a deletion, so the data exists twice until the last step.
int CRegistryKey::RenameSubKey(const TCHAR* old_name, const TCHAR* new_name) {
  CRegistryKey old_key;
  if (!key_ || !old_key.Open(KEY_READ, key_.get(), old_name)) return 0;
  // A tree already stored under the new name goes first, so that its entries do not mix with the
  // copied ones.
  DeleteRegistryTree(key_.get(), new_name);
  CRegistryKey new_key;
  if (!new_key.Create(key_.get(), new_name)) return 0;
  // The old tree is kept unless at least one value has come across.
  if (new_key.CopyFrom(old_key, 1) == 0) return 0;
  old_key.Close();
  if (!DeleteRegistryTree(key_.get(), old_name)) return 0;
  RefreshInfo();
  return 1;
}

// ---- the package's keys ----

CPrinterKey::CPrinterKey(const TCHAR* printer, int mode, HKEY root) {
  // Mode 0 reads and mode 1 creates; with any other mode the object holds no key. A constructor
  // cannot report a failed open, but the getters then return their defaults.
  TCHAR path[MAX_PATH];
  GetPrinterKeyPath(printer, path);
  if (mode == 0) Open(KEY_READ, root, path);
  if (mode == 1) Create(root, path);
}

CPrinterAppKey::CPrinterAppKey(const TCHAR* printer, const TCHAR* destination, int mode, HKEY root) {
  // Without a destination the path would name the DestPrinters key itself, so the object stays
  // closed.
  if (!destination || !*destination) return;
  TCHAR path[MAX_PATH];
  GetDestPrinterKeyPath(printer, destination, path);
  if (mode == 0) Open(KEY_READ, root, path);
  if (mode == 1) Create(root, path);
}

CMessagingProfilesKey::CMessagingProfilesKey(int mode) {
  const TCHAR* path = CommonGlobals.OsVersionGlobals.Kind9x
                          ? TEXT("Software\\Microsoft\\Windows Messaging Subsystem\\Profiles")
                          : TEXT("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles");
  if (mode == 0) Open(KEY_READ, HKEY_CURRENT_USER, path);
  if (mode == 1) Create(HKEY_CURRENT_USER, path);
}

CPrintServersKey::CPrintServersKey(int mode) {
  const OsVersionInfo& os = CommonGlobals.OsVersionGlobals;
  // On Windows 9x the object stays closed whatever the mode.
  if (os.Kind9x) return;
  const TCHAR* path =
      os.KindNt == 1
          ? TEXT("SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\LanMan Print Services\\Servers")
          : TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\LanMan Print Services\\Servers");
  if (mode == 0) Open(KEY_READ, HKEY_LOCAL_MACHINE, path);
  if (mode == 1) Create(HKEY_LOCAL_MACHINE, path);
}

CFontsKey::CFontsKey(int mode) {
  const TCHAR* path = CommonGlobals.OsVersionGlobals.Kind9x
                          ? TEXT("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts")
                          : TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
  if (mode == 0) Open(KEY_READ, HKEY_LOCAL_MACHINE, path);
  if (mode == 1) Create(HKEY_LOCAL_MACHINE, path);
}

int CFontsKey::FindFontFile(const TCHAR* face, TCHAR* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!face) return 0;
  // A leading '@' marks the vertical-writing variant of a face; the search uses the plain name.
  if (*face == '@') ++face;
  // "Arial" must find "Arial (TrueType)" but not "Arial Black (TrueType)": the face ends in a blank.
  const tstring wanted = tstring(face) + TEXT(" ");
  const TCHAR* file = nullptr;
  // The first match in enumeration order wins. Name and file lie in separate buffers, so both are
  // valid together until the next step.
  for (const TCHAR* name = FirstStringValue(&file); name; name = NextStringValue(&file)) {
#ifdef UNICODE
    const bool contains = std::wcsstr(name, wanted.c_str()) != nullptr;
#else
    const bool contains = StrStrDbcs(name, wanted.c_str(), -1) != nullptr;
#endif
    if (contains) {
      TStrCopyBounded(buffer, size, file);
      return 1;
    }
  }
  return 0;
}

CProfileListKey::CProfileListKey() {
  Open(KEY_READ, HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList"));
}

CSharedDllsKey::CSharedDllsKey() {
  // Create is used instead of a read-only open because AddRef and Release write to the key.
  Create(HKEY_LOCAL_MACHINE, TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"));
}

// A file without a count starts from 0. The number returned is read back from the registry, so a
// failed write shows as an unchanged count.
DWORD CSharedDllsKey::AddRef(const TCHAR* file) {
  SetDword(file, GetDword(file, 0) + 1);
  return GetDword(file, 0);
}

DWORD CSharedDllsKey::Release(const TCHAR* file) {
  const DWORD count = GetDword(file, 0);
  // The last reference removes the value instead of storing 0: a count of 2 becomes 1, while 1
  // becomes no value, which reads back as 0. A file without a count is left alone.
  if (count == 1) DeleteValue(file);
  if (count > 1) SetDword(file, count - 1);
  return GetDword(file, 0);
}

// The buffer must hold MAX_PATH characters. A null or empty printer gives the parent key of the
// printers.
TCHAR* GetPrinterKeyPath(const TCHAR* printer, TCHAR* buffer) {
  _tcscpy(buffer, QF_PRODUCT_KEY TEXT("\\Tavriners"));
  if (printer && *printer) {
    const int used = static_cast<int>(_tcslen(buffer));
    buffer[used] = '\\';
    // A backslash in the name would start a new key level, so the name goes through
    // BackslashesToCommasN, which is given the room left after the separator.
    BackslashesToCommasN(buffer + used + 1, MAX_PATH - used - 1, printer);
  }
  return buffer;
}

TCHAR* GetDestPrinterKeyPath(const TCHAR* printer, const TCHAR* destination, TCHAR* buffer) {
  GetPrinterKeyPath(printer, buffer);
  const int used = static_cast<int>(_tcslen(buffer));
  TStrCopyBounded(buffer + used, MAX_PATH - used, TEXT("\\DestPrinters"));
  if (destination && *destination) {
    const int now = static_cast<int>(_tcslen(buffer));
    // The separator is written only if a place for the end remains behind it.
    if (now + 1 < MAX_PATH) {
      buffer[now] = '\\';
      BackslashesToCommasN(buffer + now + 1, MAX_PATH - now - 1, destination);
    }
  }
  return buffer;
}

int ReadRegDword(HKEY root, const TCHAR* path, const TCHAR* name, DWORD default_value, DWORD* value) {
  *value = default_value;
  HKEY opened;
  if (RegOpenKey(root, path, &opened) != ERROR_SUCCESS) return 0;
  base::Key key(opened);
  // The read goes into a local variable, so when it fails, for instance on a value longer than 4
  // bytes, the default stored above stands.
  DWORD read = 0, size = 4, type = 0;
  const LONG r = RegQueryValueEx(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
  if (r != ERROR_SUCCESS) return 0;
  *value = read;
  return 1;
}

int ReadProductCustomDword(HKEY root, const TCHAR* name, DWORD default_value, DWORD* value) {
  return ReadRegDword(root, QF_PRODUCT_KEY TEXT("\\CustomSettings"), name, default_value, value);
}

int ReadPrinterCustomDword(HKEY root, const TCHAR* printer, const TCHAR* name, DWORD default_value, DWORD* value) {
  TCHAR path[MAX_PATH];
  GetPrinterKeyPath(printer, path);
  // The room passed shrinks by the length already used, which keeps the appended text within
  // MAX_PATH.
  TStrCopyBounded(path + _tcslen(path), static_cast<int>(MAX_PATH - _tcslen(path)), TEXT("\\CustomSettings"));
  return ReadRegDword(root, path, name, default_value, value);
}

// Only the current user and local machine roots are served; any other root gives the default.
DWORD GetSettingDword(HKEY root, const TCHAR* name, DWORD default_value) {
  if (root == HKEY_CURRENT_USER) return CProductRegistryKey(0).GetDword(name, default_value);
  if (root == HKEY_LOCAL_MACHINE) return CProductRegistryKeyLM(0).GetDword(name, default_value);
  return default_value;
}

DWORD GetGlobalSettingDword(const TCHAR* name, DWORD default_value) {
  return GetSettingDword(HKEY_LOCAL_MACHINE, name, default_value);
}

// The text is copied into the caller's buffer because the temporary key and its own buffers are
// gone after the statement. Variables in the text are not expanded.
int GetSettingString(HKEY root, const TCHAR* name, TCHAR* buffer, int size) {
  if (size > 0) buffer[0] = 0;
  if (root == HKEY_CURRENT_USER) return CProductRegistryKey(0).GetString(name, buffer, size, 0);
  if (root == HKEY_LOCAL_MACHINE) return CProductRegistryKeyLM(0).GetString(name, buffer, size, 0);
  return 0;
}

int GetGlobalSettingString(const TCHAR* name, TCHAR* buffer, int size) {
  return GetSettingString(HKEY_LOCAL_MACHINE, name, buffer, size);
}
