#pragma once

#include <cstdint>

namespace lexstore {

// Splits the path of a store's data file into directory, file name, base
// name (with its dot) and extension, in buffers of 260 units and a
// terminator each.
class CPathAnalyzer {
public:
    static constexpr uint32_t kCapacity = 261;

    CPathAnalyzer() { Reset(); }
    virtual ~CPathAnalyzer() = default;

    void Reset();
    bool Analyze(const char16_t* path);

    bool Failed() const { return m_failed != 0; }
    const char16_t* Path() const { return m_path; }
    const char16_t* FileName() const { return m_fileName; }
    const char16_t* Directory() const { return m_directory; }
    const char16_t* BaseName() const { return m_baseName; }
    const char16_t* Extension() const { return m_extension; }

private:
    int32_t m_failed;
    char16_t m_path[kCapacity];
    char16_t m_fileName[kCapacity];
    char16_t m_directory[kCapacity];
    char16_t m_baseName[kCapacity];
    char16_t m_extension[kCapacity];
};

}  // namespace lexstore
