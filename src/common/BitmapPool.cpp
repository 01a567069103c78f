/*
 * Used pixel stores wait in one mutex-guarded list until a bitmap whose own store is too small
 * takes one over by move, so a store has a single owner at a time.
 */
#include "common/BitmapPool.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace lumivane {

namespace {

// Enough for the five pictures of a transition and a few spares.
constexpr std::size_t kPoolSize = 8;

std::mutex g_mutex;
std::vector<Bitmap32>& Pool()
{
    static std::vector<Bitmap32> pool;
    return pool;
}

}  // namespace

void RecycleBitmap(Bitmap32&& bitmap)
{
    if (bitmap.Capacity() == 0 || !bitmap.OwnsPixels())
        return;
    std::lock_guard lock(g_mutex);
    auto& pool = Pool();
    pool.push_back(std::move(bitmap));
    if (pool.size() > kPoolSize) {
        // A ninth store pushes out the smallest, which may be the one just added.
        auto smallest = std::min_element(pool.begin(), pool.end(),
                                         [](const Bitmap32& a, const Bitmap32& b) { return a.Capacity() < b.Capacity(); });
        pool.erase(smallest);
    }
}

void ReleaseRecycledBitmaps()
{
    // Declared outside the lock's scope, so the stores are freed after the mutex is released.
    std::vector<Bitmap32> released;
    {
        std::lock_guard lock(g_mutex);
        released.swap(Pool());
    }
}

void SizeFromPool(Bitmap32& bitmap, int width, int height)
{
    const std::size_t needed = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    if (bitmap.Capacity() < needed) {
        std::lock_guard lock(g_mutex);
        auto& pool = Pool();
        // The smallest store that fits, so a large one stays for a large picture.
        auto best = pool.end();
        for (auto it = pool.begin(); it != pool.end(); ++it)
            if (it->Capacity() >= needed && (best == pool.end() || it->Capacity() < best->Capacity()))
                best = it;
        if (best != pool.end()) {
            // The bitmap's old, too small store is freed here, not pooled.
            bitmap = std::move(*best);
            pool.erase(best);
        }
    }
    // Allocates only if no store fitted; a taken one keeps its former width and height until here.
    bitmap.SetSize(width, height);
}

}  // namespace lumivane
