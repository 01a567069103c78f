/*
 * Implements locking and file replacement directly on POSIX calls. A ReplacementFile is used in
 * the order Write and SetPermissions, Finish, Replace, because Finish gives up the descriptor the
 * first two need. Failures throw FileError with errno, except that CreatePrivateFile returns -1
 * and a failed sync of the folder is ignored.
 */
#include "platform/files/FileWriting.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Files.h"

namespace lumivane::files {

FileLock::FileLock(const std::string& lockPath)
    : m_file(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    if (m_file.Get() < 0)
        throw FileError("Cannot open the lock file", lockPath, errno);
    // A signal can interrupt the wait, which then simply starts again.
    while (::flock(m_file.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            throw FileError("Cannot lock", lockPath, errno);
    }
}

// mkostemp rewrites m_path in place, so m_path must stay declared before m_file.
ReplacementFile::ReplacementFile(const std::string& folder, const std::string& prefix)
    : m_folder(folder),
      m_path(folder + "/" + prefix + std::string(kUniqueSuffixLength, 'X')),
      m_file(::mkostemp(m_path.data(), O_CLOEXEC))  // fills in the X's
{
    if (m_file.Get() < 0)
        throw FileError("Cannot create a temporary file in", folder, errno);
}

ReplacementFile::~ReplacementFile()
{
    m_file.Reset();
    if (!m_replaced)
        ::unlink(m_path.c_str());
}

void ReplacementFile::Write(std::string_view data)
{
    // write may take only part of the data: if 4 of 10 bytes go out, the next round sends the
    // other 6.
    while (!data.empty()) {
        const ssize_t written = ::write(m_file.Get(), data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("Cannot write", m_path, errno);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ReplacementFile::SetPermissions(unsigned permissions)
{
    if (::fchmod(m_file.Get(), static_cast<mode_t>(permissions)) != 0)
        throw FileError("Cannot set the permissions of", m_path, errno);
}

void ReplacementFile::Finish()
{
    if (::fsync(m_file.Get()) != 0)
        throw FileError("Cannot sync", m_path, errno);
    // Released first, so the destructor cannot close the same number again, even if this close
    // fails.
    if (::close(m_file.Release()) != 0)
        throw FileError("Cannot close", m_path, errno);
}

void ReplacementFile::Replace(const std::string& target)
{
    if (::rename(m_path.c_str(), target.c_str()) != 0)
        throw FileError("Cannot replace", target, errno);
    m_replaced = true;
    // The content is on the disk already; this makes the new name durable too.
    FileDescriptor folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
}

int CreatePrivateFile(const std::string& path)
{
    // A missing entry is fine.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace lumivane::files
