#pragma once

// A small file that is only ever changed as a whole: locked read-modify-write and atomic
// replacement.
//
// Every change takes an exclusive lock (the file "<name>.lock" beside it), reads the current
// content, lets the caller compute the new one, writes it to a temporary file in the same
// folder, syncs it to disk and renames it over the file, then releases the lock. Two
// processes changing it therefore lose neither change, and a crash at any point leaves
// either the old or the new file, never a mixture. Reading needs no lock: the rename makes
// every reader see one whole file.
//
// - A file that is a symbolic link (a dotfile kept elsewhere) stays a link: the change is
//   written to the file it leads to, with the lock and the temporary file in that file's
//   folder. A dangling link gets its target created.
// - A file without write permission is never replaced: the change is refused with an error
//   and the file stays as it is. A replaced file keeps its permissions; a new one is
//   private to the user (0600).
// - Temporary files left behind by a writer that died before its rename are removed by the
//   next change.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumivane {

class AtomicFile {
public:
    // Failures throw files::FileError (platform/files/Files.h), whose text names the file and
    // the reason. A file larger than `maxSize` is refused rather than read.
    AtomicFile(std::string path, std::int64_t maxSize);

    const std::string& Path() const { return m_path; }

    // The current content; nullopt when there is no file.
    std::optional<std::string> Read() const;

    // Computes the new content from the current one (nullopt when there is no file); returns
    // nullopt to leave the file untouched.
    using Change = std::function<std::optional<std::string>(const std::optional<std::string>& current)>;
    // Applies one change under the lock; true when the file was replaced. The folders up to
    // the file are created when missing. On an error the file is left as it was.
    bool Update(const Change& change);

    // Test seam: called at each step of a replacement. Throwing from it (or ending the
    // process) simulates a failure at that step.
    enum class Step { TemporaryCreated, TemporaryWritten, BeforeRename };
    void SetStepHook(std::function<void(Step)> hook) { m_stepHook = std::move(hook); }

private:
    void Reached(Step step) const;

    std::string m_path;
    std::int64_t m_maxSize;
    std::function<void(Step)> m_stepHook;
};

}  // namespace lumivane
