#pragma once

// What the fuzz targets share: a private scratch folder for the files the code under test
// writes, the input as a file that can be opened by name, and a check that ends the run
// with a message when an oracle fails (a crash is what libFuzzer reports and keeps).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace lumivane::fuzz {

// Aborts with the oracle that failed; libFuzzer then saves the input as a crash.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz oracle failed: %s\n", what);
    std::abort();
}

inline void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// A folder of its own for the whole run, on /dev/shm when there is one: the targets write
// a file or two per input, and a memory file system keeps that fast. It is removed when the
// run ends normally; after a crash it stays for a look.
inline const std::string& ScratchFolder()
{
    // Never destroyed, so that the removal at exit can still read it.
    static const std::string& folder = *[] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        auto* pattern = new std::string(std::string(base && *base ? base : "/tmp") + "/lumivane-fuzz-XXXXXX");
        if (!::mkdtemp(pattern->data()))
            Fail("no scratch folder");
        return pattern;
    }();
    static const bool removedAtExit =
        std::atexit([] { ::nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }) == 0;
    Check(removedAtExit, "atexit");
    return folder;
}

// The input as a file: a memory file reached through its name in /proc, rewritten for
// every input, so that code that opens files by name reads the input without a disk write.
class InputFile {
public:
    InputFile()
    {
        m_fd = ::memfd_create("lumivane-fuzz-input", MFD_CLOEXEC);
        if (m_fd < 0)
            Fail("memfd_create");
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Replaces the content; returns the name to open it by.
    const std::string& Set(const std::uint8_t* data, std::size_t size)
    {
        if (::ftruncate(m_fd, 0) != 0)
            Fail("ftruncate");
        std::size_t done = 0;
        while (done < size) {
            const ssize_t written = ::pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
            if (written <= 0)
                Fail("pwrite");
            done += static_cast<std::size_t>(written);
        }
        return m_path;
    }

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace lumivane::fuzz
