// The text a database's entries are cut from: held as it is, or kept
// compressed and inflated a chunk at a time where the file allows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lexbuild {

class SourceText {
public:
    virtual ~SourceText() = default;
    // The size of the whole text in bytes.
    virtual uint64_t Size() const = 0;
    // Appends the bytes [offset, offset + length), which lie inside the text.
    virtual void Append(uint64_t offset, uint64_t length, std::string* out) const = 0;
};

// The text of a file's bytes: gzip data is inflated (every member, as gzip
// -d does), anything else is the text itself. A dictzip file (gzip with a
// table of independently inflatable chunks) stays compressed and is
// inflated a few chunks at a time, so that a large database is never held
// whole; its chunks are all checked here, so that reading them later cannot
// fail. Fails with what saying why.
std::unique_ptr<SourceText> OpenSourceText(std::string bytes, std::string* what);

// The text of the file at path (UTF-8), as OpenSourceText gives it; a
// dictzip file is read where its chunks are needed instead of being held.
// Fails with error naming the file.
std::unique_ptr<SourceText> OpenSourceFile(const std::string& path, std::string* error);

}  // namespace lexbuild
