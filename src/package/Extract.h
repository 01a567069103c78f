#pragma once

#include "package/MemoryStream.h"

#include <cstdint>
#include <string>

namespace lumivane {

// Raw copies to files go through one buffer of this size, so large media never sit in
// memory as a whole.
inline constexpr std::int64_t kExtractChunkSize = 0x80000;

// Appends one block of sourceFile to stream at the stream's current position and leaves
// the stream positioned at the first appended byte.
// - compressed: storedSize bytes at position are inflated as a zlib stream (with header);
//   at most size bytes are appended (a stream that inflates to less gives less, to more is
//   cut at size).
// - raw: size bytes at position are copied; size 0 stands for the whole length of the
//   source file.
// Every error is swallowed (missing file, range beyond the end of the file, corrupt zlib
// data): the stream then holds fewer new bytes or none. Nothing is allocated beyond what
// the file can hold: a stored range outside the file reads nothing, and inflated bytes are
// collected as they come instead of reserving size bytes up front.
void ExtractBlockToStream(MemoryStream& stream, const std::string& sourceFile, bool compressed,
                          std::int64_t size, std::int64_t storedSize, std::int64_t position);

// Writes one block of sourceFile to targetFile, with the same meaning of the arguments.
// The target is replaced, never written through an existing link (CreateTempFile). A raw
// block is copied in chunks of kExtractChunkSize. Errors are swallowed: the target may be
// missing, empty or short.
void ExtractBlockToFile(const std::string& sourceFile, const std::string& targetFile, bool compressed,
                        std::int64_t size, std::int64_t storedSize, std::int64_t position);

}  // namespace lumivane
