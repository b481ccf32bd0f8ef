// The system's entry files with one chosen step made to fail: the n-th
// read, the n-th write (after half its bytes, as on a full disk), the n-th
// flush, close, rename or creation of a target.
#pragma once

#include "engine/entry_files.h"

namespace lexsetup::testing {

class FailingEntryFiles : public EntryFilesWrapper {
public:
    enum class Step { None, Create, Read, Write, Close, Flush, Rename };

    // Counts from now on; Step::None lets everything through.
    void FailAt(Step step, int nth) {
        m_step = step;
        m_left = nth;
    }

    int ReadBlock(PackageReader& reader, int32_t index, void* buffer, uint32_t* size) override {
        if (Fails(Step::Read)) return PackageReader::kError;
        return EntryFilesWrapper::ReadBlock(reader, index, buffer, size);
    }
    bool CreateTarget(const std::u16string& path) override {
        return !Fails(Step::Create) && EntryFilesWrapper::CreateTarget(path);
    }
    bool WriteTarget(const void* data, uint32_t size) override {
        if (!Fails(Step::Write)) return EntryFilesWrapper::WriteTarget(data, size);
        EntryFilesWrapper::WriteTarget(data, size / 2);
        return false;
    }
    bool CloseTarget() override {
        const bool closed = EntryFilesWrapper::CloseTarget();
        return !Fails(Step::Close) && closed;
    }

    bool FlushTarget() override { return !Fails(Step::Flush) && EntryFilesWrapper::FlushTarget(); }
    bool Rename(const std::u16string& from, const std::u16string& to) override {
        return !Fails(Step::Rename) && EntryFilesWrapper::Rename(from, to);
    }

private:
    bool Fails(Step step) { return step == m_step && --m_left == 0; }

    Step m_step = Step::None;
    int m_left = 0;
};

}  // namespace lexsetup::testing
