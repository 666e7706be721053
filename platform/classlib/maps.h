// Maps from a window handle or a control id to a 32-bit flag (both character builds): the
// enabled states saved while a dialog is busy, and the checked state of a dialog's fields.
// Header-only companion of classlib.h. SetAt answers false when memory runs out.
#pragma once

#include <windows.h>

#include <map>
#include <new>

template <class Key>
class CFlagMap {
 public:
  using Items = std::map<Key, DWORD>;
  int GetCount() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  bool SetAt(Key key, DWORD flag) {
    try {
      items_[key] = flag;
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  bool Lookup(Key key, DWORD& flag) const {
    auto found = items_.find(key);
    if (found == items_.end()) return false;
    flag = found->second;
    return true;
  }
  void RemoveAll() { items_.clear(); }
  // Walks in the map's own order (ascending keys).
  typename Items::const_iterator begin() const { return items_.begin(); }
  typename Items::const_iterator end() const { return items_.end(); }

 private:
  Items items_;
};

// Window handle -> enabled (1) or not (0).
using CMapHandleToFlag = CFlagMap<HWND>;
// Control id -> flag; 0 marks a field whose content is not acceptable.
using CMapIdToFlag = CFlagMap<UINT>;
