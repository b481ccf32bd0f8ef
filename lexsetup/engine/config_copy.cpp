/*
 * Edits one initialisation file through a copy: Begin seeds the copy, Write adds keys to it,
 * Commit flushes it and renames it over the original, and the destructor removes any copy still
 * begun.
 */
#include "engine/config_copy.h"

#include "engine/file_replacement.h"
#include "engine/win32_text.h"

namespace lexsetup {

ConfigCopy::ConfigCopy(EntryFiles& files, std::u16string path)
    : m_files(files), m_path(std::move(path)), m_copy(TemporaryPathOf(m_path)) {}

ConfigCopy::~ConfigCopy() {
    if (m_begun) m_files.Remove(m_copy);
}

bool ConfigCopy::Begin() {
    std::string bytes;
    // A failed read is fatal only when the file exists; a missing file starts the copy empty.
    if (!ReadWholeFile(m_path, bytes) && GetFileAttributesW(Wide(m_path)) != INVALID_FILE_ATTRIBUTES) return false;
    if (!m_files.CreateTarget(m_copy)) return false;
    m_begun = true;
    const bool written = m_files.WriteTarget(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return m_files.CloseTarget() && written;
}

bool ConfigCopy::Write(const std::u16string& section, const wchar_t* key, const wchar_t* value) {
    return m_begun && m_files.WriteIniValue(m_copy, section, key, value);
}

bool ConfigCopy::Commit() {
    if (!m_begun) return false;
    // The profile functions may keep what they wrote in a cache of their own
    // until asked to let go of the file.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, Wide(m_copy));
    const bool flushed = m_files.OpenTarget(m_copy) && m_files.FlushTarget();
    // On any failure m_begun stays true, so the destructor removes the copy left behind.
    if (!m_files.CloseTarget() || !flushed || !ReplaceWith(m_files, m_copy, m_path)) return false;
    m_begun = false;
    return true;
}

}  // namespace lexsetup
