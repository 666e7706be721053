// The one checked reader of outside bytes (job files, their record bodies, clip paths, font
// programs, metafile records): a cursor over a block that fails closed. A read that would pass the end gives zeros,
// moves nothing and leaves the cursor failed for good, so a parser may read a whole structure and
// ask ok() once at its end; it never touches memory past the block. Values are little-endian
// (job files) or big-endian (font tables) as the reader names them; nothing is swapped in place.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

// Fixed-width values from bytes already known to be there (a checked cursor gave them).
inline std::uint16_t LoadU16LE(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t LoadU32LE(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void StoreU32LE(BYTE* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
inline std::uint16_t LoadU16BE(const BYTE* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t LoadU32BE(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

class ByteCursor {
 public:
  ByteCursor() = default;
  ByteCursor(const BYTE* data, DWORD size) : p_(data), n_(data ? size : 0) {}

  // Whether k more bytes are there (a failed cursor has none).
  bool Has(DWORD k) const { return ok_ && k <= n_ - pos_; }
  // The next k bytes, or null (and failed) when they are not all there.
  const BYTE* Take(DWORD k) {
    if (!Has(k)) {
      ok_ = false;
      return nullptr;
    }
    const BYTE* at = p_ + pos_;
    pos_ += k;
    return at;
  }
  bool Skip(DWORD k) { return Take(k) != nullptr; }
  // Moves to an offset within the block (the end included).
  bool Seek(DWORD offset) {
    if (!ok_ || offset > n_) {
      ok_ = false;
      return false;
    }
    pos_ = offset;
    return true;
  }
  // Marks the data as not what it claims: every later read fails too.
  void Fail() { ok_ = false; }

  BYTE U8() {
    const BYTE* b = Take(1);
    return b ? *b : 0;
  }
  std::uint16_t U16() {
    const BYTE* b = Take(2);
    return b ? LoadU16LE(b) : 0;
  }
  std::uint32_t U32() {
    const BYTE* b = Take(4);
    return b ? LoadU32LE(b) : 0;
  }
  std::uint16_t U16BE() {
    const BYTE* b = Take(2);
    return b ? LoadU16BE(b) : 0;
  }
  std::int16_t S16BE() { return static_cast<std::int16_t>(U16BE()); }
  std::uint32_t U32BE() {
    const BYTE* b = Take(4);
    return b ? LoadU32BE(b) : 0;
  }
  // A plain little-endian structure as it lies in the bytes.
  template <class T>
  T Get() {
    T v{};
    if (const BYTE* b = Take(sizeof(T))) std::memcpy(&v, b, sizeof(T));
    return v;
  }

  // A cursor over [offset, offset + length) of this block; a failed, empty one when that range
  // does not lie within it.
  ByteCursor At(DWORD offset, DWORD length) const {
    if (offset > n_ || length > n_ - offset) {
      ByteCursor none;
      none.ok_ = false;
      return none;
    }
    return ByteCursor(p_ + offset, length);
  }

  bool ok() const { return ok_; }
  DWORD pos() const { return pos_; }
  DWORD left() const { return n_ - pos_; }
  DWORD size() const { return n_; }
  const BYTE* data() const { return p_; }

 private:
  const BYTE* p_ = nullptr;
  DWORD n_ = 0;
  DWORD pos_ = 0;
  bool ok_ = true;
};
