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
    : file_(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    if (file_.Get() < 0)
        throw FileError("Cannot open the lock file", lockPath, errno);
    while (::flock(file_.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            throw FileError("Cannot lock", lockPath, errno);
    }
}

ReplacementFile::ReplacementFile(const std::string& folder, const std::string& prefix)
    : folder_(folder),
      path_(folder + "/" + prefix + std::string(kUniqueSuffixLength, 'X')),
      file_(::mkostemp(path_.data(), O_CLOEXEC))  // fills in the X's
{
    if (file_.Get() < 0)
        throw FileError("Cannot create a temporary file in", folder, errno);
}

ReplacementFile::~ReplacementFile()
{
    file_.Reset();
    if (!replaced_)
        ::unlink(path_.c_str());
}

void ReplacementFile::Write(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(file_.Get(), data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("Cannot write", path_, errno);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ReplacementFile::SetPermissions(unsigned permissions)
{
    if (::fchmod(file_.Get(), static_cast<mode_t>(permissions)) != 0)
        throw FileError("Cannot set the permissions of", path_, errno);
}

void ReplacementFile::Finish()
{
    if (::fsync(file_.Get()) != 0)
        throw FileError("Cannot sync", path_, errno);
    if (::close(file_.Release()) != 0)
        throw FileError("Cannot close", path_, errno);
}

void ReplacementFile::Replace(const std::string& target)
{
    if (::rename(path_.c_str(), target.c_str()) != 0)
        throw FileError("Cannot replace", target, errno);
    replaced_ = true;
    // The content is on the disk already; this makes the new name durable too.
    FileDescriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
}

int CreatePrivateFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace lumivane::files
