// Every test of this program runs under a ceiling on single allocations: the package
// reader must refuse hostile sizes and counts before allocating, so a request far beyond
// any fixture of these tests is a fault and ends the program loudly instead of swapping.

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
constexpr std::size_t kLargestAllocation = std::size_t(256) << 20;

void* AllocateOrNull(std::size_t size)
{
    if (size > kLargestAllocation) {
        std::fprintf(stderr, "allocation of %zu bytes refused by the test guard\n", size);
        std::abort();
    }
    return std::malloc(size ? size : 1);
}

void* Allocate(std::size_t size)
{
    if (void* p = AllocateOrNull(size))
        return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow forms too (Qt uses them): left to the runtime, their blocks would come to the
// deletes below from another allocator, which AddressSanitizer reports as a mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
