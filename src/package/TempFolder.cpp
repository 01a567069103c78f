#include "package/TempFolder.h"

#include <cstdlib>

#include "platform/files/FileWriting.h"
#include "platform/files/Files.h"

namespace lumivane {

namespace {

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

// Makes `folder` (ending in '/') a private folder of ours; its parents are created first
// when `withParents` (the cache folder may not exist yet; they are the user's own folders
// and are not checked). Returns an empty text on success, else what is wrong.
std::string Prepare(const std::string& folder, bool withParents)
{
    const std::string path = folder.substr(0, folder.size() - 1);
    try {
        if (withParents)
            files::CreateFolders(files::FolderOf(path));
        files::EnsurePrivateFolder(path);
        return {};
    } catch (const files::FileError& error) {
        return error.what();
    }
}

}  // namespace

std::string GetTempFolder()
{
    if (const std::string explicitFolder = Environment("LUMIVANE_TEMP_DIR"); !explicitFolder.empty()) {
        const std::string folder = WithSlash(explicitFolder);
        if (const std::string problem = Prepare(folder, true); !problem.empty())
            throw TempFolderUnavailable("temporary folder: " + problem);
        return folder;
    }

    std::string lastProblem = "no runtime or home folder";
    if (const std::string runtime = Environment("XDG_RUNTIME_DIR"); !runtime.empty() && runtime[0] == '/') {
        const std::string folder = WithSlash(runtime) + "lumivane/";
        const std::string problem = Prepare(folder, false);
        if (problem.empty())
            return folder;
        lastProblem = problem;
    }

    std::string cache = Environment("XDG_CACHE_HOME");
    if (cache.empty() || cache[0] != '/') {
        const std::string home = files::HomeFolder();
        cache = home.empty() ? std::string() : WithSlash(home) + ".cache";
    }
    if (!cache.empty()) {
        const std::string folder = WithSlash(cache) + "lumivane/tmp/";
        const std::string problem = Prepare(folder, true);
        if (problem.empty())
            return folder;
        lastProblem = problem;
    }
    throw TempFolderUnavailable("no private temporary folder: " + lastProblem);
}

int CreateTempFile(const std::string& path)
{
    return files::CreatePrivateFile(path);
}

}  // namespace lumivane
