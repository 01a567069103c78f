#include "package/AtomicFile.h"

#include "platform/files/FileWriting.h"
#include "platform/files/Files.h"

namespace lumivane {

namespace {

// Temporary files are named ".<file>.tmp-" followed by a unique suffix. One that exists while
// we hold the lock was left by a writer that died before its rename, and nobody will ever
// finish it.
std::string TemporaryPrefix(const std::string& path)
{
    return "." + files::BaseNameOf(path) + ".tmp-";
}

void RemoveAbandonedTemporaries(const std::string& folder, const std::string& prefix)
{
    for (const std::string& name : files::FolderEntries(folder)) {
        if (name.size() == prefix.size() + files::ReplacementFile::kUniqueSuffixLength
            && name.compare(0, prefix.size(), prefix) == 0)
            files::RemoveFile(folder + "/" + name);
    }
}

}  // namespace

AtomicFile::AtomicFile(std::string path, std::int64_t maxSize) : m_path(std::move(path)), m_maxSize(maxSize) {}

std::optional<std::string> AtomicFile::Read() const
{
    std::optional<files::FileContent> content = files::ReadRegularFile(m_path, m_maxSize);
    if (!content)
        return std::nullopt;
    return std::move(content->Bytes);
}

void AtomicFile::Reached(Step step) const
{
    if (m_stepHook)
        m_stepHook(step);
}

bool AtomicFile::Update(const Change& change)
{
    // A link is kept: the rename replaces the file it leads to.
    const std::string target = files::ResolveLinks(m_path);
    const std::string folder = files::FolderOf(target);
    files::CreateFolders(folder);
    files::FileLock lock(target + ".lock");

    // Under the lock the file is ours: read what others wrote since, then change it.
    std::optional<files::FileContent> current = files::ReadRegularFile(target, m_maxSize);
    std::optional<std::string> replacement =
        change(current ? std::optional<std::string>(std::move(current->Bytes)) : std::nullopt);
    if (!replacement)
        return false;
    // The rename needs only the folder's permission, so a file its owner made read-only
    // would be replaced all the same; that is the owner's decision to respect.
    if (current && ((current->Permissions & 0222) == 0 || !files::CanWrite(target)))
        throw files::FileError("The file " + target + " is read-only");

    const std::string prefix = TemporaryPrefix(target);
    RemoveAbandonedTemporaries(folder, prefix);
    files::ReplacementFile file(folder, prefix);
    Reached(Step::TemporaryCreated);
    file.Write(*replacement);
    Reached(Step::TemporaryWritten);
    file.SetPermissions(current ? current->Permissions : 0600);
    file.Finish();
    Reached(Step::BeforeRename);
    file.Replace(target);
    return true;
}

}  // namespace lumivane
