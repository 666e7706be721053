// The engine's memory pool: blocks with the caller's four-byte tag, zeroed when asked, counted per
// tag while they live, so that a test sees what a driver leaves behind. A block handed back that
// the pool does not hold (never given out, or given back already) is counted and left alone, where
// the system's engine would stop the machine.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "engine/engine.h"

namespace {

// In front of every block; eight bytes keep the caller's bytes eight-byte aligned.
struct BlockHead {
  ULONG tag;
  ULONG size;
};
static_assert(sizeof(BlockHead) == 8);

std::mutex g_pool_lock;
std::map<ULONG, int>& LiveByTag() {
  static std::map<ULONG, int> live;
  return live;
}
std::set<const void*>& LiveBlocks() {
  static std::set<const void*> live;
  return live;
}
int g_foreign_frees = 0;

}  // namespace

int EngineLiveBlocks(ULONG tag) {
  std::lock_guard<std::mutex> hold(g_pool_lock);
  const auto it = LiveByTag().find(tag);
  return it == LiveByTag().end() ? 0 : it->second;
}

int EngineForeignFrees() {
  std::lock_guard<std::mutex> hold(g_pool_lock);
  return g_foreign_frees;
}

extern "C" {

PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag) {
  if (MemSize == 0 || MemSize > 0x7FFFFFFF - sizeof(BlockHead)) return nullptr;
  auto* head = static_cast<BlockHead*>(std::malloc(sizeof(BlockHead) + MemSize));
  if (!head) return nullptr;
  head->tag = Tag;
  head->size = MemSize;
  if (Flags & FL_ZERO_MEMORY) std::memset(head + 1, 0, MemSize);
  std::lock_guard<std::mutex> hold(g_pool_lock);
  ++LiveByTag()[Tag];
  LiveBlocks().insert(head + 1);
  return head + 1;
}

VOID APIENTRY EngFreeMem(PVOID Mem) {
  if (!Mem) return;
  BlockHead* head = static_cast<BlockHead*>(Mem) - 1;
  {
    std::lock_guard<std::mutex> hold(g_pool_lock);
    if (LiveBlocks().erase(Mem) == 0) {
      ++g_foreign_frees;
      return;
    }
    if (--LiveByTag()[head->tag] == 0) LiveByTag().erase(head->tag);
  }
  std::free(head);
}

}  // extern "C"
