// The system's entry files with one chosen step made to fail: the n-th
// read, the n-th write (after half its bytes, as on a full disk), the n-th
// flush, close, rename or creation of a target.
#pragma once

#include "entry_files.h"

namespace lexsetup::testing {

class FailingEntryFiles : public SystemEntryFiles {
public:
    enum class Step { None, Create, Read, Write, Close, Flush, Rename };

    // Counts from now on; Step::None lets everything through.
    void FailAt(Step step, int nth) {
        m_step = step;
        m_left = nth;
    }

    int ReadBlock(PackageReader& reader, int32_t index, void* buffer, uint32_t* size) override {
        if (Fails(Step::Read)) return PackageReader::kError;
        return SystemEntryFiles::ReadBlock(reader, index, buffer, size);
    }
    bool CreateTarget(const std::u16string& path) override {
        return !Fails(Step::Create) && SystemEntryFiles::CreateTarget(path);
    }
    bool WriteTarget(const void* data, uint32_t size) override {
        if (!Fails(Step::Write)) return SystemEntryFiles::WriteTarget(data, size);
        SystemEntryFiles::WriteTarget(data, size / 2);
        return false;
    }
    bool CloseTarget() override {
        const bool closed = SystemEntryFiles::CloseTarget();
        return !Fails(Step::Close) && closed;
    }

    bool FlushTarget() override { return !Fails(Step::Flush) && SystemEntryFiles::FlushTarget(); }
    bool Rename(const std::u16string& from, const std::u16string& to) override {
        return !Fails(Step::Rename) && SystemEntryFiles::Rename(from, to);
    }

private:
    bool Fails(Step step) { return step == m_step && --m_left == 0; }

    Step m_step = Step::None;
    int m_left = 0;
};

}  // namespace lexsetup::testing
