// Scratch files for fuzz targets: the engines and readers take paths, so
// each input is written to a private folder first (in memory where the
// system offers one).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace lexstore::fuzz {

// Removed when the process ends; the name itself is never destroyed, so the
// removal can still read it.
inline const std::string& ScratchFolder() {
    static const std::string* folder = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/lexfuzz-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return new std::string(pattern);
    }();
    return *folder;
}

inline std::string ScratchPath(const std::string& name) { return ScratchFolder() + "/" + name; }

inline std::u16string Utf16Path(const std::string& path) { return std::u16string(path.begin(), path.end()); }

inline void WriteScratch(const std::string& path, const uint8_t* bytes, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size != 0 && std::fwrite(bytes, 1, size, file) != size) std::abort();
    std::fclose(file);
}

// Splits an input at a 16-bit length prefix: the first part and the rest.
struct Parts {
    const uint8_t* first;
    size_t firstSize;
    const uint8_t* rest;
    size_t restSize;
};
inline Parts Split(const uint8_t* data, size_t size) {
    if (size < 2) return {data, 0, data, 0};
    size_t length = data[0] | (size_t {data[1]} << 8);
    data += 2;
    size -= 2;
    if (length > size) length = size;
    return {data, length, data + length, size - length};
}

}  // namespace lexstore::fuzz
