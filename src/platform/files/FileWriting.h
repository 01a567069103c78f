#pragma once

// Writing files safely: an exclusive lock between processes, a file that replaces another
// in one rename, and a private file that never writes through a planted link.

#include <string>
#include <string_view>

#include "platform/files/FileDescriptor.h"

namespace lumivane::files {

// An exclusive advisory lock (flock) on the file `lockPath`, created 0600 when missing. The
// constructor waits while another process holds it; the lock is released when the object
// goes away, and also when the process ends in any way, so a dead holder blocks nobody.
class FileLock {
public:
    explicit FileLock(const std::string& lockPath);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileDescriptor m_file;
};

// A new file that is written completely and then renamed over its target, so that every
// reader of the target sees either the old or the new content. It is created in the
// target's folder (a rename does not cross file systems) under the name `prefix` followed by
// kUniqueSuffixLength characters, mode 0600. Until it has replaced its target, destroying
// it removes it.
class ReplacementFile {
public:
    static constexpr std::size_t kUniqueSuffixLength = 6;

    ReplacementFile(const std::string& folder, const std::string& prefix);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    const std::string& Path() const { return m_path; }
    void Write(std::string_view data);
    void SetPermissions(unsigned permissions);
    // Puts the content on the disk and closes the file; nothing can be written after it.
    void Finish();
    // Renames the finished file over `target` and makes the rename durable.
    void Replace(const std::string& target);

private:
    std::string m_folder;
    std::string m_path;
    FileDescriptor m_file;
    bool m_replaced = false;
};

// Creates (or replaces) a private file for writing: an existing entry of that name is removed
// first and the new file is created exclusively without following links, mode 0600, so a
// planted link can never redirect the write. Returns the descriptor or -1.
int CreatePrivateFile(const std::string& path);

}  // namespace lumivane::files
