#pragma once

// The host system's files and folders, as the settings store and the temporary folder need
// them: examining, reading whole files, resolving links and making folders. POSIX only.
//
// Paths are byte strings with '/' separators. Every failure that the caller cannot simply
// treat as "missing" throws FileError, whose text names the operation, the path and the
// system's reason.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane::files {

class FileError : public std::runtime_error {
public:
    // "<what> <path>: <the system's text for systemError>"
    FileError(const std::string& what, const std::string& path, int systemError);
    explicit FileError(const std::string& message) : std::runtime_error(message) {}

    // The errno value behind the failure; 0 when the system did not report one.
    int SystemError() const { return m_systemError; }

private:
    int m_systemError = 0;
};

enum class FileKind { Missing, Regular, Folder, Link, Other };

// What the entry at `path` itself is: a link at the end of the path is reported as a link.
// A path that does not exist (or runs through a non-folder) is Missing.
FileKind KindOfEntry(const std::string& path);

// Whether the effective user may write the file, as the system decides (the superuser may
// write a file that has no write permission at all).
bool CanWrite(const std::string& path);

struct FileContent {
    std::string Bytes;
    unsigned Permissions = 0;
};

// The whole content of the file at `path`, following links; nullopt when there is no file.
// A file that exists but is not a regular file, or is larger than `maxSize`, is an error,
// and so is a failed read. A FIFO in the file's place does not block the open.
std::optional<FileContent> ReadRegularFile(const std::string& path, std::int64_t maxSize);

// Follows the symbolic links at the end of `path` to the entry they lead to, which need not
// exist: a dangling link gives the path it points at. A relative link target counts from
// the link's folder. Links in the folders above are left to the system. Throws FileError
// for a chain of more than 40 links (a loop) or a link that cannot be read.
std::string ResolveLinks(const std::string& path);

// "/a/b" for "/a/b/c"; "." for a bare name; "/" for "/c".
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// Creates the folder and the folders above it that are missing; new folders are private to
// the user (0700). Throws FileError when a folder cannot be created or the path ends up not
// being a folder.
void CreateFolders(const std::string& folder);

// Makes sure `folder` is a private folder of the effective user: created 0700 when missing
// (its parent must exist); an existing entry must be a real folder (not a link to one)
// owned by the user, and is narrowed to 0700. Throws FileError saying what is wrong.
void EnsurePrivateFolder(const std::string& folder);

// The names in a folder, without "." and ".."; empty when it cannot be listed.
std::vector<std::string> FolderEntries(const std::string& folder);

// Removes a file (or link); false when that failed, also when there was none.
bool RemoveFile(const std::string& path);

// The user's home folder: $HOME when it is an absolute path, else the user database's
// entry; empty when there is neither.
std::string HomeFolder();

}  // namespace lumivane::files
