// The two string tables a job file's trailer fills: the name-to-value table of the name/value
// records (40), whose pairs later serve as face-name aliases, and the key-to-string table of the
// string-table records (45), kept in 17 buckets by key.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Names in the order first met; a later pair with the same name replaces the value.
class QfNameValueTable {
 public:
  void Set(const std::string& name, const std::string& value);
  // The value stored under the name, or null.
  const char* Find(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& GetPairs() const { return pairs_; }
  void Clear() {
    pairs_.clear();
    index_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, size_t> index_;  // a file may hold many pairs: no linear search
};

class QfKeyStringTable {
 public:
  static constexpr DWORD kBuckets = 17;
  static DWORD BucketOf(WORD key) { return (key / 16u) % kBuckets; }
  // An existing key gets the new string. Each bucket is kept sorted by key.
  void Set(WORD key, const std::string& text);
  const char* Find(WORD key) const;
  DWORD GetCount() const;
  const std::vector<std::pair<WORD, std::string>>& GetBucket(DWORD bucket) const { return buckets_[bucket]; }
  void Clear();

 private:
  std::vector<std::pair<WORD, std::string>> buckets_[kBuckets];
};
