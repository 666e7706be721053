// The kernel-mode build's module: what the C++ run time allocates inside it (the driver's few
// containers and objects) comes from the engine's pool under the driver's tag, as every other
// allocation of this build does.
#include <cstddef>
#include <new>

#include "driver/kernel.h"

void* operator new(std::size_t size) {
  if (void* block = DriverAlloc(size ? size : 1, 0)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return DriverAlloc(size ? size : 1, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return DriverAlloc(size ? size : 1, 0); }
void operator delete(void* block) noexcept { DriverFree(block); }
void operator delete[](void* block) noexcept { DriverFree(block); }
void operator delete(void* block, std::size_t) noexcept { DriverFree(block); }
void operator delete[](void* block, std::size_t) noexcept { DriverFree(block); }
