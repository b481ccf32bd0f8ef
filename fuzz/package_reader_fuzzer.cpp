// libFuzzer target for the package archive reader: any bytes as an archive
// beside the installer. Opening, listing and copying every entry must never
// crash, read out of bounds or loop without end.
#include "engine/package/package_reader.h"
#include "fuzz/fuzz_files.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = lexstore::fuzz::ScratchPath("package.dir");
    lexstore::fuzz::WriteScratch(path, data, size);

    lexsetup::PackageReader reader;
    if (!reader.Open(lexstore::fuzz::Utf16Path(path))) return 0;
    const auto count = static_cast<int32_t>(reader.Records().size());
    for (int32_t index = 0; index < count && index < 64; ++index) {
        if (!reader.SeekEntry(index)) continue;
        uint8_t block[2048];
        // A copy ends within size / 2048 + 1 blocks; allow no more.
        for (size_t blocks = 0; blocks <= size / sizeof block + 1; ++blocks) {
            uint32_t wanted = sizeof block;
            const int result = reader.ReadBlock(index, block, &wanted);
            if (wanted > sizeof block) __builtin_trap();
            if (result != lexsetup::PackageReader::kMoreData) break;
        }
    }
    reader.Close();
    return 0;
}
