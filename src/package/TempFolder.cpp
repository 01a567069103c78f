#include "package/TempFolder.h"

#include "package/PackageError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {

// Makes sure path is a private directory of ours: created 0700 when missing; an existing
// entry must be a directory (lstat: a link to one does not count) owned by the effective
// user. Returns an empty text on success, else what is wrong.
std::string EnsurePrivateDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create " + path + ": " + std::strerror(errno);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return "cannot examine " + path + ": " + std::strerror(errno);
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode))
        return path + " is not a directory";
    if (info.st_uid != ::geteuid())
        return path + " belongs to another user";
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return "cannot make " + path + " private: " + std::strerror(errno);
    return {};
}

// Creates the parents of a folder inside the user's own tree (the cache folder may not
// exist yet). Parents are created 0700 but not checked: they are the user's own folders.
void CreateParents(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

std::string WithSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path + '/';
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string GetTempFolder()
{
    if (std::string explicitFolder = Environment("LUMIVANE_TEMP_DIR"); !explicitFolder.empty()) {
        const std::string folder = WithSlash(explicitFolder);
        CreateParents(folder);
        if (std::string problem = EnsurePrivateDirectory(folder.substr(0, folder.size() - 1)); !problem.empty())
            throw PackageError("temporary folder: " + problem);
        return folder;
    }

    std::string lastProblem = "no runtime or home folder";
    if (std::string runtime = Environment("XDG_RUNTIME_DIR"); !runtime.empty() && runtime[0] == '/') {
        const std::string folder = WithSlash(runtime) + "lumivane/";
        std::string problem = EnsurePrivateDirectory(folder.substr(0, folder.size() - 1));
        if (problem.empty())
            return folder;
        lastProblem = problem;
    }

    std::string cache = Environment("XDG_CACHE_HOME");
    if (cache.empty() || cache[0] != '/') {
        const std::string home = Environment("HOME");
        if (!home.empty() && home[0] == '/')
            cache = WithSlash(home) + ".cache";
    }
    if (!cache.empty()) {
        const std::string folder = WithSlash(cache) + "lumivane/tmp/";
        CreateParents(folder);
        std::string problem = EnsurePrivateDirectory(folder.substr(0, folder.size() - 1));
        if (problem.empty())
            return folder;
        lastProblem = problem;
    }
    throw PackageError("no private temporary folder: " + lastProblem);
}

int CreateTempFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace lumivane
