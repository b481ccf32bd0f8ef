// Where lexbuild writes a dictionary: a file that takes its name only once
// it is complete, and the progress bar shown meanwhile on a terminal.
#pragma once

#include "lexbuild/dictionary_writer.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "common/utf.h"

namespace lexbuild {

// Writes beside the target first, so a failed run leaves no half-written
// dictionary: the file takes the target's name only once it is complete.
class FileSink final : public ByteSink {
public:
    explicit FileSink(const std::string& path)
        : m_path(path), m_target(lexstore::tools::PathFromUtf8(path)), m_partial(m_target) {
        m_partial += ".partial";
        m_out.open(m_partial, std::ios::binary | std::ios::trunc);
    }

    ~FileSink() override {
        if (m_committed) return;
        m_out.close();
        std::error_code ignored;
        std::filesystem::remove(m_partial, ignored);
    }

    bool Append(const uint8_t* bytes, size_t size) override {
        m_out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        m_size += size;
        return static_cast<bool>(m_out);
    }

    bool Overwrite(uint64_t offset, const uint8_t* bytes, size_t size) override {
        m_out.seekp(static_cast<std::streamoff>(offset));
        m_out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        m_out.seekp(0, std::ios::end);
        return static_cast<bool>(m_out);
    }

    uint64_t Size() const override { return m_size; }
    std::string WriteFailure() const override { return m_path + ": cannot write"; }

    bool Commit(std::string* error) {
        m_out.close();
        if (!m_out) {
            *error = WriteFailure();
            return false;
        }
        std::error_code failure;
        std::filesystem::rename(m_partial, m_target, failure);
        if (failure) {
            *error = m_path + ": " + failure.message();
            return false;
        }
        m_committed = true;
        return true;
    }

private:
    std::string m_path;
    std::filesystem::path m_target;
    std::filesystem::path m_partial;
    std::ofstream m_out;
    uint64_t m_size = 0;
    bool m_committed = false;
};

// A progress bar on a terminal, for inputs large enough to wait for.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled) : m_enabled(enabled) {}
    ~ProgressBar() { Finish(); }

    void Show(const char* phase, uint64_t done, uint64_t total) {
        if (!m_enabled || total == 0) return;
        const int percent = static_cast<int>(done * 100 / total);
        if (phase == m_phase && percent == m_percent) return;
        m_phase = phase;
        m_percent = percent;
        const int filled = percent * 30 / 100;
        std::fprintf(stderr, "\r%-12s [%.*s%*s] %3d%%", phase, filled,
                     "##############################", 30 - filled, "", percent);
        std::fflush(stderr);
        m_shown = true;
    }

    void Finish() {
        if (m_shown) std::fputc('\n', stderr);
        m_shown = false;
    }

private:
    bool m_enabled;
    bool m_shown = false;
    const char* m_phase = nullptr;
    int m_percent = -1;
};

}  // namespace lexbuild
