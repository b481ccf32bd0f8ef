// The system's files, counting the reads made through them: every block the
// read-only engine's cache loads alone is one read of its stored bytes.
#pragma once

#include "platform/file_system.h"

#include <cstdint>
#include <vector>

namespace lexstore::testing {

class CountingFiles final : public platform::FileSystemWrapper {
public:
    uint64_t Reads() const { return m_reads; }
    // Where each read at an offset began, once asked to note it.
    void NoteOffsets() { m_noting = true; }
    const std::vector<uint64_t>& Offsets() const { return m_offsets; }

    bool Read(Handle file, void* buffer, uint32_t length, uint32_t* got) override {
        ++m_reads;
        return FileSystemWrapper::Read(file, buffer, length, got);
    }
    bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) override {
        ++m_reads;
        if (m_noting) m_offsets.push_back(offset);
        return FileSystemWrapper::ReadAt(file, offset, buffer, length, got);
    }

private:
    uint64_t m_reads = 0;
    bool m_noting = false;
    std::vector<uint64_t> m_offsets;
};

}  // namespace lexstore::testing
