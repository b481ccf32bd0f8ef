// A scratch folder for one test, removed with everything in it afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace lexstore::testing {

class TempDir {
public:
    TempDir() {
        static std::atomic<unsigned> counter {0};
        std::random_device random;
        const std::string name = "lexstore-test-" + std::to_string(random()) + "-" +
                                 std::to_string(counter++);
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // The UTF-16 path of an entry in the folder, as the engines take paths.
    std::u16string PathOf(std::string_view name) const { return (m_path / name).u16string(); }

    std::u16string WriteFile(std::string_view name, std::string_view bytes) const {
        std::ofstream out(m_path / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return PathOf(name);
    }

    std::u16string MakeFolder(std::string_view name) const {
        std::filesystem::create_directories(m_path / name);
        return PathOf(name);
    }

private:
    std::filesystem::path m_path;
};

}  // namespace lexstore::testing
