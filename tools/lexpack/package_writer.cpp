#include "lexpack/package_writer.h"

#include "common/utf.h"
#include "engine/package/entry_name.h"
#include "engine/package/package_format.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace lexpack {
namespace {

using lexstore::platform::File;
using lexstore::platform::FileAccess;
using lexstore::platform::FileCreation;
using lexstore::platform::FileShare;
using lexstore::tools::PathFromUtf8;
using lexstore::tools::Utf16ToUtf8;

// The installer seeks with a signed 32-bit position: every entry must start
// below 2 GiB.
constexpr uint64_t kSeekLimit = 0x80000000u;

std::string Quoted(const std::u16string& text) { return "\"" + Utf16ToUtf8(text) + "\""; }

// Each text of the entry's record must fit its field with the terminator.
bool CheckFieldLengths(const PackageSource& source, std::string* error) {
    const struct {
        const char* what;
        const std::u16string& text;
        size_t units;
    } fields[] = {
        {"name", source.name, lexsetup::kNameUnits},
        {"date text", source.dateText, lexsetup::kDateTextUnits},
        {"extension", source.extension, lexsetup::kExtensionUnits},
        {"display name", source.displayName, lexsetup::kDisplayNameUnits},
    };
    for (const auto& field : fields) {
        if (field.text.size() >= field.units) {
            *error = source.path + ": the " + field.what + " " + Quoted(field.text) + " has " +
                     std::to_string(field.text.size()) + " UTF-16 units; at most " +
                     std::to_string(field.units - 1) + " fit";
            return false;
        }
    }
    return true;
}

// The installed file name must be a safe one, and no other entry's:
// installedNames holds those of the entries before, as the installer
// compares them.
bool CheckInstalledName(const PackageSource& source, std::set<std::u16string>* installedNames, std::string* error) {
    if (!lexsetup::IsSafeEntryFileName(source.name, source.extension)) {
        *error = source.path + ": " + Quoted(source.name + source.extension) +
                 " cannot be installed as a file name (path separators, colons, \\/:*?\"<>| and "
                 "control characters, names of only dots or spaces, a dot or space at the end of the name "
                 "or the extension and device names are refused)";
        return false;
    }
    const std::u16string installed = lexsetup::LowerAsciiLetters(source.name + source.extension);
    if (!installedNames->insert(installed).second) {
        *error = source.path + ": a second entry installed as " + Quoted(installed);
        return false;
    }
    return true;
}

// The size of the entry's file, which is to start at the archive offset
// given and must stay where the installer can seek.
bool CheckFileSize(const PackageSource& source, uint64_t offset, uint64_t* size, std::string* error) {
    std::error_code failure;
    *size = std::filesystem::file_size(PathFromUtf8(source.path), failure);
    if (failure) {
        *error = source.path + ": " + failure.message();
        return false;
    }
    if (offset >= kSeekLimit || *size > 0xFFFFFFFFu) {
        *error = source.path + ": the archive would pass 2 GiB, where the installer cannot read";
        return false;
    }
    return true;
}

bool CheckSources(const std::vector<PackageSource>& sources, std::vector<uint32_t>* sizes, std::string* error) {
    std::set<std::u16string> installedNames;
    uint64_t offset = lexsetup::kPackageHeaderSize + uint64_t {lexsetup::kPackageRecordSize} * sources.size();
    for (const PackageSource& source : sources) {
        uint64_t size = 0;
        if (!CheckFieldLengths(source, error) || !CheckInstalledName(source, &installedNames, error) ||
            !CheckFileSize(source, offset, &size, error)) {
            return false;
        }
        sizes->push_back(static_cast<uint32_t>(size));
        offset += size;
    }
    return true;
}

// Writes all of data, or fails.
bool WriteAll(File& out, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(size, 1u << 20));
        uint32_t written = 0;
        if (!out.Write(bytes, chunk, &written) || written != chunk) return false;
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

// Appends the file's bytes; false when it cannot be read or written, or its
// size changed since it was checked.
bool CopyInto(File& out, const PackageSource& source, uint32_t size, std::string* error) {
    std::ifstream in(PathFromUtf8(source.path), std::ios::binary);
    std::vector<char> buffer(64 * 1024);
    uint64_t copied = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(in.gcount()))) return false;
        copied += static_cast<uint64_t>(in.gcount());
    }
    if (!in.eof() || copied != size) {
        *error = source.path + ": cannot be read whole (did it change while it was read?)";
        return false;
    }
    return true;
}

// A new file beside target that is this run's alone: target + "." + eight
// random hex digits + ".partial", created only where nothing lies yet, so
// that neither a second run writing the same archive nor a file of the
// user's is ever written over.
bool CreateTemporary(const std::filesystem::path& target, File& file, std::filesystem::path& temporary) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        temporary = target;
        temporary += suffix;
        temporary += ".partial";
        if (file.Open(temporary.u16string().c_str(), FileAccess::ReadWrite, FileShare::Read, FileCreation::CreateNew)) {
            return true;
        }
    }
    return false;
}

// Writes the archive into file and makes it lasting on the disk.
bool WriteArchive(const std::vector<PackageSource>& sources, const std::vector<uint32_t>& sizes, File& out,
                  std::string* error) {
    lexsetup::PackageHeader header;
    header.recordCount = static_cast<uint32_t>(sources.size());
    header.dataBase = lexsetup::kPackageHeaderSize + lexsetup::kPackageRecordSize * header.recordCount;
    std::vector<uint8_t> head(header.dataBase);
    lexsetup::WritePackageHeader(header, head.data());
    uint32_t offset = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const PackageSource& source = sources[i];
        const lexsetup::PackageRecord record {offset, sizes[i], source.name, source.dateText, source.extension,
                                              source.displayName};
        lexsetup::WritePackageRecord(record, head.data() + lexsetup::kPackageHeaderSize +
                                                 i * lexsetup::kPackageRecordSize);
        offset += sizes[i];
    }
    if (!WriteAll(out, head.data(), head.size())) return false;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!CopyInto(out, sources[i], sizes[i], error)) return false;
    }
    return out.Sync();
}

}  // namespace

void NameAfterFile(PackageSource* source) {
    const std::filesystem::path path = PathFromUtf8(source->path);
    source->name = path.stem().u16string();
    source->extension = path.extension().u16string();
}

bool WritePackage(const std::vector<PackageSource>& sources, const std::string& output, std::string* error,
                  lexstore::platform::FileSystem& files) {
    std::vector<uint32_t> sizes;
    if (!CheckSources(sources, &sizes, error)) return false;
    const std::filesystem::path target = PathFromUtf8(output);
    const auto cannotWrite = [&] {
        if (error->empty()) *error = output + ": cannot write";
        return false;
    };
    File file {lexstore::platform::Environment {files}};
    std::filesystem::path temporary;
    if (!CreateTemporary(target, file, temporary)) return cannotWrite();
    // Whole and on the disk before it takes the archive's name in one step.
    const bool written = WriteArchive(sources, sizes, file, error);
    file.Close();
    std::error_code failure;
    if (!written) {
        std::filesystem::remove(temporary, failure);
        return cannotWrite();
    }
    std::filesystem::rename(temporary, target, failure);
    if (failure) {
        *error = output + ": " + failure.message();
        std::filesystem::remove(temporary, failure);
        return false;
    }
    files.SyncDirectoryOf(target.u16string().c_str());
    return true;
}

}  // namespace lexpack
