// Growable arrays of pointers and of 16-bit values, and a serialisation stream over bytes in
// memory, for the 8-bit modules. Header-only companions of classlib.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class CPtrArray {
 public:
  int GetSize() const { return static_cast<int>(items_.size()); }
  void* GetAt(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  void SetAt(int i, void* p) { items_.at(static_cast<std::size_t>(i)) = p; }
  int Add(void* p) {
    items_.push_back(p);
    return GetSize() - 1;
  }
  void RemoveAt(int i) { items_.erase(items_.begin() + i); }
  void RemoveAll() { items_.clear(); }
  void** GetData() { return items_.data(); }
  void* const* GetData() const { return items_.data(); }

 private:
  std::vector<void*> items_;
};

class CWordArray {
 public:
  int GetSize() const { return static_cast<int>(items_.size()); }
  std::uint16_t GetAt(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  int Add(std::uint16_t v) {
    items_.push_back(v);
    return GetSize() - 1;
  }
  void RemoveAll() { items_.clear(); }
  std::uint16_t* GetData() { return items_.data(); }
  const std::uint16_t* GetData() const { return items_.data(); }

 private:
  std::vector<std::uint16_t> items_;
};

// A stream that stores into its own bytes, or loads from bytes handed to it. Reads past the end
// deliver fewer bytes; Read answers how many arrived.
class CArchive {
 public:
  CArchive() = default;  // storing
  CArchive(const void* data, std::size_t size)  // loading
      : bytes_(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size),
        loading_(true) {}
  bool IsLoading() const { return loading_; }
  bool IsStoring() const { return !loading_; }
  void Write(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  std::size_t Read(void* data, std::size_t size) {
    const std::size_t n = size < bytes_.size() - pos_ ? size : bytes_.size() - pos_;
    if (n) std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  const std::vector<unsigned char>& Bytes() const { return bytes_; }
  std::size_t Position() const { return pos_; }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t pos_ = 0;
  bool loading_ = false;
};
