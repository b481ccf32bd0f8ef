// The system's files under the installer, cut as a crash cuts them: from the
// n-th change on (a creation, write, flush, rename, removal, attribute
// change or profile write) nothing more happens, as when the process was
// killed there. A power loss can be played after the cut: every file then
// holds what it held at its last flush, or at its creation.
#pragma once

#include "engine/entry_files.h"

#include <map>
#include <string>

namespace lexsetup::testing {

class CrashEntryFiles : public EntryFilesWrapper {
public:
    // The nth change from now on and every later one fail; 0 lets all through.
    void CutFrom(int nth) {
        m_cutAt = nth;
        m_changes = 0;
    }
    // The changes made since the last CutFrom, the failed ones included.
    int Changes() const { return m_changes; }
    // Takes back what was written to each file since its last flush.
    void LosePower();

    bool CreateTarget(const std::u16string& path) override;
    bool OpenTarget(const std::u16string& path) override;
    bool WriteTarget(const void* data, uint32_t size) override;
    bool FlushTarget() override;
    bool CloseTarget() override;
    bool Rename(const std::u16string& from, const std::u16string& to) override;
    bool Remove(const std::u16string& path) override;
    bool SetAttributes(const std::u16string& path, uint32_t attributes) override;
    bool WriteIniValue(const std::u16string& file, const std::u16string& section, const wchar_t* key,
                       const wchar_t* value) override;

private:
    // What a file written through this double holds for sure on the disk.
    struct Written {
        std::string flushed;
        bool changedSince = false;
    };

    bool Allow() {
        ++m_changes;
        return m_cutAt == 0 || m_changes < m_cutAt;
    }
    void Changed(const std::u16string& path);

    int m_cutAt = 0;
    int m_changes = 0;
    std::u16string m_open;
    std::map<std::u16string, Written> m_written;
};

}  // namespace lexsetup::testing
