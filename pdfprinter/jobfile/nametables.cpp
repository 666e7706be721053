/*
 * Two lookup tables: one keeps name pairs in order of arrival beside a map from name to position,
 * the other spreads numeric keys over sorted buckets that are searched by halving.
 */
#include "jobfile/nametables.h"

#include <algorithm>

void QfNameValueTable::Set(const std::string& name, const std::string& value) {
  const auto found = index_.find(name);
  if (found != index_.end()) {
    pairs_[found->second].second = value;
    return;
  }
  // The size before the append is the new pair's position, so the index must be filled first.
  index_.emplace(name, pairs_.size());
  pairs_.emplace_back(name, value);
}

const char* QfNameValueTable::Find(const std::string& name) const {
  const auto found = index_.find(name);
  // The pointer leads into the table and holds only until the table is next changed.
  return found == index_.end() ? nullptr : pairs_[found->second].second.c_str();
}

namespace {
bool KeyBelow(const std::pair<WORD, std::string>& entry, WORD key) { return entry.first < key; }
}  // namespace

void QfKeyStringTable::Set(WORD key, const std::string& text) {
  auto& bucket = buckets_[BucketOf(key)];
  // Keys 5 and 272 share bucket 0 (272 / 16 = 17, 17 % 17 = 0); inserting at the lower bound keeps
  // the order both searches need.
  const auto at = std::lower_bound(bucket.begin(), bucket.end(), key, KeyBelow);
  if (at != bucket.end() && at->first == key) {
    at->second = text;
    return;
  }
  bucket.emplace(at, key, text);
}

const char* QfKeyStringTable::Find(WORD key) const {
  const auto& bucket = buckets_[BucketOf(key)];
  const auto at = std::lower_bound(bucket.begin(), bucket.end(), key, KeyBelow);
  return at != bucket.end() && at->first == key ? at->second.c_str() : nullptr;
}

DWORD QfKeyStringTable::GetCount() const {
  DWORD n = 0;
  for (const auto& bucket : buckets_) n += static_cast<DWORD>(bucket.size());
  return n;
}

void QfKeyStringTable::Clear() {
  for (auto& bucket : buckets_) bucket.clear();
}
