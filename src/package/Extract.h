#pragma once

#include "package/MemoryStream.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace lumivane {

// Blocks are read and inflated in chunks of at most this size, so large media never sit
// in memory as a whole and no single step of an extraction takes long.
inline constexpr std::int64_t kExtractChunkSize = 0x80000;

// How much of a block the head check sees: enough for the header of every picture format
// the decoders read, including a JPEG's EXIF segment before its frame header.
inline constexpr std::size_t kBlockHeadSize = 0x10000;

// What a caller may ask of one extraction beyond the bytes. Every member may stay empty.
struct ExtractControl {
    // Polled before every chunk is read or inflated; true abandons the extraction. The
    // user-interface thread lets its pending input run here, so the saver can be ended
    // while a large block is read.
    std::function<bool()> Cancelled;
    // Called once with the first bytes of the block (kBlockHeadSize, or the whole block
    // when it is shorter) before any more is produced; false refuses the block. Pictures
    // use it to refuse a size the decoders would refuse, before inflating the rest.
    std::function<bool(std::span<const std::uint8_t> head)> AcceptHead;
    // The largest block accepted, 0 for any: the claimed inflated size of a compressed
    // block, the bytes to copy of a raw one. A larger block is refused before it is read.
    std::int64_t MaxSize = 0;
};

enum class ExtractResult {
    Done,       // the block was extracted; read errors are swallowed (see below)
    Refused,    // the control refused the block; the destination received nothing
    Cancelled,  // the control asked to stop; the destination received nothing
};

// Appends one block of sourceFile to stream at the stream's current position and leaves
// the stream positioned at the first appended byte.
// - compressed: storedSize bytes at position are inflated as a zlib stream (with header);
//   at most size bytes are appended (a stream that inflates to less gives less, to more is
//   cut at size).
// - raw: size bytes at position are copied; size 0 stands for the whole length of the
//   source file.
// Every error is swallowed (missing file, range beyond the end of the file, corrupt zlib
// data): the stream then holds fewer new bytes or none. Nothing is allocated beyond what
// the block produces: a stored range outside the file reads nothing, and inflated bytes
// are collected as they come instead of reserving size bytes up front.
ExtractResult ExtractBlockToStream(MemoryStream& stream, const std::string& sourceFile, bool compressed,
                                   std::int64_t size, std::int64_t storedSize, std::int64_t position,
                                   const ExtractControl& control = {});

// Writes one block of sourceFile to targetFile, with the same meaning of the arguments,
// chunk by chunk: neither a raw nor a compressed block is ever held whole in memory. The
// target is replaced, never written through an existing link (CreateTempFile). Errors are
// swallowed: the target may be missing, empty or short. A compressed block whose stored
// range is not inside the file creates no target; a refused or cancelled block leaves none.
ExtractResult ExtractBlockToFile(const std::string& sourceFile, const std::string& targetFile, bool compressed,
                                 std::int64_t size, std::int64_t storedSize, std::int64_t position,
                                 const ExtractControl& control = {});

}  // namespace lumivane
