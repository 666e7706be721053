// The settings objects of the conversion window's tabs keep most of their stored values as DWORD
// members; one table per object names each member's registry value, so that reading (and the
// tabs' writing) go through one list.
#pragma once

#include <windows.h>

#include <cstddef>

#include "common/registry.h"

template <class T>
struct StoredDword {
  const char* name;
  DWORD T::*member;
};

// Each value of the table from the key into the object; where the key lacks one (or the key is
// not open), the defaults' member.
template <class T, std::size_t N>
void ReadStoredDwords(CRegistryKey& key, const StoredDword<T> (&values)[N], const T& defaults, T* object) {
  for (const StoredDword<T>& value : values) object->*value.member = key.GetDword(value.name, defaults.*value.member);
}

// Each value of the table from the object into the key; 1 when every write succeeded.
template <class T, std::size_t N>
int WriteStoredDwords(CRegistryKey& key, const StoredDword<T> (&values)[N], const T& object) {
  int ok = 1;
  for (const StoredDword<T>& value : values) ok &= key.SetDword(value.name, object.*value.member);
  return ok;
}
