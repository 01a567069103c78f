// Counts the frames a program hands to the X server through shared memory: preloaded
// (LD_PRELOAD), it wraps xcb_shm_put_image and keeps the number of frames so far in the file
// named by PUTCOUNT_FILE, for a script to read while the program runs. A frame sent in parts
// (one call per changed rectangle, issued back to back) counts once: calls less than a
// millisecond after the previous one belong to the same frame.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    unsigned int sequence;
} Cookie;
typedef Cookie (*PutImage)(void*, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                           int16_t, int16_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t);

static unsigned long long frames;
static long long lastCallNs = -1;
static int file = -2;

Cookie xcb_shm_put_image(void* c, uint32_t drawable, uint32_t gc, uint16_t totalWidth, uint16_t totalHeight,
                         uint16_t srcX, uint16_t srcY, uint16_t srcWidth, uint16_t srcHeight, int16_t dstX,
                         int16_t dstY, uint8_t depth, uint8_t format, uint8_t sendEvent, uint32_t segment,
                         uint32_t offset)
{
    static PutImage next;
    if (!next) {
        // The library comes with Qt's platform plugin, loaded after this one.
        void* library = dlopen("libxcb-shm.so.0", RTLD_LAZY);
        next = (PutImage)dlsym(library ? library : RTLD_NEXT, "xcb_shm_put_image");
    }
    if (file == -2) {
        const char* name = getenv("PUTCOUNT_FILE");
        file = name ? open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nowNs = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    const int sameFrame = lastCallNs >= 0 && nowNs - lastCallNs < 1000000LL;
    lastCallNs = nowNs;
    if (!sameFrame)
        ++frames;
    if (!sameFrame && file >= 0) {
        char text[32];
        const int length = snprintf(text, sizeof text, "%20llu\n", frames);
        if (pwrite(file, text, (size_t)length, 0) < 0)
            file = -1;
    }
    return next(c, drawable, gc, totalWidth, totalHeight, srcX, srcY, srcWidth, srcHeight, dstX, dstY, depth, format,
                sendEvent, segment, offset);
}
