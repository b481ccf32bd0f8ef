/*
 * Splits a path into five fixed buffers: the whole path, the directory, and the file name, base
 * name and extension after the last separator. Each Analyze starts with Reset, which empties every
 * buffer and marks failure, and only a full success clears the flag, so a rejected path leaves
 * nothing of an earlier one.
 */
#include "update/path_analyzer.h"

#include <string>

namespace lexstore {
namespace {

using Traits = std::char_traits<char16_t>;

void CopyText(char16_t* target, const char16_t* source) {
    Traits::copy(target, source, Traits::length(source) + 1);
}

// A colon also ends the directory, so "C:a.dic" gives directory "C:".
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/' || c == u':'; }

}  // namespace

void CPathAnalyzer::Reset() {
    m_failed = 1;
    for (char16_t* buffer : {m_path, m_fileName, m_directory, m_baseName, m_extension}) buffer[0] = u'\0';
}

bool CPathAnalyzer::Analyze(const char16_t* path) {
    Reset();
    if (path == nullptr) return false;
    const size_t length = Traits::length(path);
    if (length > kCapacity - 1) return false;
    CopyText(m_path, path);
    CopyText(m_directory, path);

    size_t nameStart = length;
    while (nameStart > 0 && !IsSeparator(m_directory[nameStart - 1])) --nameStart;
    CopyText(m_fileName, m_directory + nameStart);
    CopyText(m_baseName, m_directory + nameStart);
    m_directory[nameStart] = u'\0';

    const size_t nameLength = Traits::length(m_baseName);
    size_t afterDot = nameLength;
    while (afterDot > 0 && m_baseName[afterDot - 1] != u'.') --afterDot;
    if (afterDot == 0) {
        // No dot: the base name gets one, if there is a name and room for it.
        if (nameLength == 0 || nameLength + 1 >= kCapacity) {
            Reset();
            return false;
        }
        m_fileName[nameLength] = m_baseName[nameLength] = u'.';
        m_fileName[nameLength + 1] = m_baseName[nameLength + 1] = u'\0';
    } else if (afterDot == 1) {
        Reset();
        return false;
    } else {
        CopyText(m_extension, m_baseName + afterDot);
        m_baseName[afterDot] = u'\0';
    }
    m_failed = 0;
    return true;
}

}  // namespace lexstore
