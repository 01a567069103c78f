/*
 * Wraps POSIX calls so that each failure becomes either a plain answer or a FileError carrying
 * errno's text. CanWrite, FolderEntries, RemoveFile and HomeFolder answer false or empty when the
 * system refuses. The functions that examine, read, resolve or create throw instead, apart from
 * the "no such file" cases they report as a value. No state is shared between calls; ResolveLinks
 * builds on KindOfEntry and FolderOf.
 */
#include "platform/files/Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileDescriptor.h"

namespace lumivane::files {

namespace {

// The system's own limit on links followed in one path name; a longer chain is a loop.
constexpr int kMaxLinkHops = 40;

FileKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Other;
}

}  // namespace

FileError::FileError(const std::string& what, const std::string& path, int systemError)
    : std::runtime_error(what + " " + path + ": " + std::strerror(systemError)), m_systemError(systemError)
{
}

FileKind KindOfEntry(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileKind::Missing;
        throw FileError("Cannot examine", path, errno);
    }
    return KindOf(info.st_mode);
}

bool CanWrite(const std::string& path)
{
    // AT_EACCESS makes the system test the effective user; without it the real user's rights would
    // count. A missing file also gives false.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::optional<FileContent> ReadRegularFile(const std::string& path, std::int64_t maxSize)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check below could
    // turn it down. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw FileError("Cannot open", path, errno);
    }
    struct stat info {};
    // Examining the open descriptor, not the path, ties the type and size checks to the very file
    // that is read, even if the path is replaced meanwhile.
    if (::fstat(file.Get(), &info) != 0)
        throw FileError("Cannot examine", path, errno);
    if (!S_ISREG(info.st_mode))
        throw FileError(path + " is not a regular file");
    // Checked before the reserve below, so an oversized file costs no memory.
    if (info.st_size > maxSize)
        throw FileError(path + " is too large");
    FileContent content;
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    content.Permissions = static_cast<unsigned>(info.st_mode & 07777);
    content.Bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        // A read may return less than asked for, so only 0 means the end. A signal can interrupt
        // it before any data came; EINTR is then tried again.
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("Cannot read", path, errno);
        }
        if (got == 0)
            break;
        content.Bytes.append(buffer, static_cast<std::size_t>(got));
        // The file may grow while it is read.
        if (static_cast<std::int64_t>(content.Bytes.size()) > maxSize)
            throw FileError(path + " is too large");
    }
    return content;
}

std::string ResolveLinks(const std::string& path)
{
    std::string current = path;
    // Passes 0 to 39 can follow 40 links and pass 40 still examines where the last one led. If
    // that is a link too, the loop runs out and ELOOP is thrown.
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (KindOfEntry(current) != FileKind::Link)
            return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            throw FileError("Cannot read the link", current, errno);
        // readlink cuts a long target silently and adds no terminator, so a completely filled
        // buffer cannot be told from a cut one and counts as too long.
        if (static_cast<std::size_t>(length) >= target.size())
            throw FileError("The link " + current + " is too long");
        target.resize(static_cast<std::size_t>(length));
        // Must come before front(), which is undefined on an empty string.
        if (target.empty())
            throw FileError("The link " + current + " is empty");
        if (target.front() != '/') {
            const std::string folder = FolderOf(current);
            // For the link "/a/b", target "c" gives "/a/c". The root already ends in a slash, so
            // "/b" gives "/c" and not "//c". Any ".." in the target stays for the system to
            // resolve.
            target = (folder == "/" ? folder : folder + '/') + target;
        }
        current = std::move(target);
    }
    throw FileError("Too many links", path, ELOOP);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// "/a/b" gives "b" and a bare name gives itself; a path ending in a slash gives an empty name.
std::string BaseNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void CreateFolders(const std::string& folder)
{
    std::size_t start = 0;
    // Each pass takes a longer prefix, so parents exist before their children: "/a/b" yields ""
    // (skipped), "/a", then "/a/b".
    while (start <= folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string partial = folder.substr(0, end);
        start = end + 1;
        if (partial.empty() || partial == ".")
            continue;
        // EEXIST is accepted without asking what is there; a file in the folder's place is caught
        // by a later mkdir or by the final check.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw FileError("Cannot create the folder", partial, errno);
    }
    struct stat info {};
    // stat follows links, so a link to a folder is accepted here, unlike in EnsurePrivateFolder.
    // An empty path creates nothing and fails here.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw FileError("Cannot use the folder " + folder);
}

void EnsurePrivateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw FileError("Cannot create", folder, errno);
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(folder.c_str(), &info) != 0)
        throw FileError("Cannot examine", folder, errno);
    if (!S_ISDIR(info.st_mode))
        throw FileError(folder + " is not a folder");
    if (info.st_uid != ::geteuid())
        throw FileError(folder + " belongs to another user");
    // 077 selects the rights of group and others: 0755 leaves 055 and is narrowed, 0700 leaves 0
    // and needs no chmod.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        throw FileError("Cannot make private", folder, errno);
}

// The names come in whatever order the system lists them; callers that need an order must sort.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        // Copied at once, because the next readdir may overwrite the entry.
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool RemoveFile(const std::string& path)
{
    // unlink removes the name itself, so for a link the target stays.
    return ::unlink(path.c_str()) == 0;
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    // The record lives in storage that later lookups may reuse; returning a string copies the path
    // out.
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
        return user->pw_dir;
    return {};
}

}  // namespace lumivane::files
