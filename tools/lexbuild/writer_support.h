// What the writer's steps share: the format's size limit, the block grid and progress reports.
#pragma once

#include "lexbuild/dictionary_writer.h"

#include <cstdint>
#include <limits>
#include <string>

namespace lexbuild {

// The format's offsets and sizes are 32 bits wide.
constexpr uint64_t kMaxFileSize = std::numeric_limits<uint32_t>::max();

// The offset, or the start of the block after it when it lies inside one.
inline uint64_t RoundUp(uint64_t offset, uint32_t blockSize) {
    return (offset + blockSize - 1) / blockSize * blockSize;
}

// Tells the caller's progress callback, if it gave one, how far a phase is.
inline void ReportProgress(const BuildOptions& options, const char* phase, uint64_t done, uint64_t total) {
    if (options.progress) options.progress(phase, done, total);
}

// Records that the dictionary outgrew the format; always false, for the
// step to return.
inline bool TooLargeForFormat(std::string* error) {
    *error = "the dictionary is too large for the file format (4 GiB)";
    return false;
}

}  // namespace lexbuild
