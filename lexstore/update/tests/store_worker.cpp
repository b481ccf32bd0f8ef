// A process that works on an updatable store as a reader or a writer, for
// the tests in which several processes share one store:
//   store_worker STORE read STOP-FILE KEY
//       opens the store for reading and looks KEY up, again and again until
//       STOP-FILE exists (at most 100,000 times); prints how many opens and
//       lookups there were and how many failed, and fails if any did;
//   store_worker STORE write COUNT PREFIX
//       adds COUNT keys PREFIX00000, PREFIX00001, ... one per open and flush,
//       as an editor adding one entry at a time does; a flush that meets
//       another writer's opens and tries again;
//   store_worker STORE collide KEY TEXT
//       prints a tag with which adding KEY and TEXT to the store as it is
//       gives an index whose 16-bit checksum is the one it has now;
//   store_worker STORE session STEP...
//       opens the store for writing and runs the steps, printing what each
//       returned: add KEY TAG TEXT | fill COUNT PREFIX (adds keys as write
//       does, without flushing) | flush | find KEY (0 when KEY is there
//       exactly) | count (live entries) | signal FILE (creates it) |
//       wait FILE (until it exists, at most 60 s). A store that is not
//       there is created.
#include "format/crc.h"
#include "update/index_format.h"
#include "update/search_engine_update.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using lexstore::CSearchEngineUpdate;
using lexstore::LexResult;

constexpr uint32_t kReadWrite = 0xC0000000;

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path IndexPathOf(const std::string& store) {
    return std::filesystem::path(store).replace_extension("IDX");
}

int Read(const std::u16string& store, const std::string& stopFile, const std::string& key) {
    unsigned opens = 0, failed = 0;
    std::u16string probe = Utf16(key);
    for (unsigned round = 0; round < 100000 && !std::filesystem::exists(stopFile); ++round) {
        CSearchEngineUpdate reader;
        ++opens;
        uint32_t index = 0, match = 0, size = 0, tag = 0;
        if (reader.Open(store.c_str(), lexstore::ACCESS_READ) != LEX_OK) {
            ++failed;
        } else if (reader.Find(probe.data(), &index, &match) != LEX_OK || match != lexstore::MatchExact ||
                   reader.GetEntry(index, nullptr, &size, &tag) != LEX_OK) {
            ++failed;
        }
    }
    std::printf("%u opens, %u failed\n", opens, failed);
    return failed == 0 ? 0 : 1;
}

// Adds the key PREFIX and i in five digits, with its text and i as its tag.
LexResult AddNumbered(CSearchEngineUpdate& writer, const std::string& prefix, unsigned i, std::string* key) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05u", i);
    *key = prefix + digits;
    const std::string text = "text of " + *key;
    uint32_t index = 0;
    return writer.AddEntry(Utf16(*key).c_str(), &index, text.data(), static_cast<uint32_t>(text.size()), i);
}

int Write(const std::u16string& store, unsigned count, const std::string& prefix) {
    unsigned conflicts = 0;
    for (unsigned i = 0; i < count; ++i) {
        std::string key;
        LexResult result = LEX_E_CONFLICT;
        for (int attempt = 0; attempt < 1000 && result == LEX_E_CONFLICT; ++attempt) {
            CSearchEngineUpdate writer;
            result = writer.Open(store.c_str(), kReadWrite);
            if (result == LEX_OK) result = AddNumbered(writer, prefix, i, &key);
            if (result == LEX_OK) result = writer.Flush();
            conflicts += result == LEX_E_CONFLICT ? 1 : 0;
        }
        if (result != LEX_OK) {
            std::printf("%s: 0x%08X\n", key.c_str(), static_cast<unsigned>(result));
            return 1;
        }
    }
    std::printf("%u added, %u conflicts\n", count, conflicts);
    return 0;
}

// The index the engine writes when it adds the one entry to a store that
// has no records, and looks for a tag that gives it the checksum the
// store's index has now.
int Collide(const std::string& store, const std::string& key, const std::string& text) {
    using namespace lexstore;
    const std::vector<uint8_t> index = ReadAll(IndexPathOf(store));
    if (index.size() != kIndexHeaderSize) {
        std::fprintf(stderr, "the store must have no records and no user data\n");
        return 1;
    }
    IndexHeader header = ParseIndexHeader(index.data());
    const uint32_t wanted = header.checksum;
    header.recordCount = 1;
    header.maxKeyLength = std::max<uint32_t>(header.maxKeyLength, static_cast<uint32_t>(key.size()));
    header.maxEntrySize = std::max<uint32_t>(header.maxEntrySize, static_cast<uint32_t>(text.size()));
    header.recordTableSize = kIndexRecordSize;
    header.indexFileSize = kIndexHeaderSize + kIndexRecordSize;
    IndexRecord record {};
    std::copy(key.begin(), key.end(), record.key);
    record.dataOffset = static_cast<uint32_t>(std::filesystem::file_size(store));
    record.dataSize = static_cast<uint32_t>(text.size());
    std::vector<uint8_t> bytes(header.indexFileSize);
    WriteIndexHeader(header, bytes.data());
    for (uint64_t tag = 0; tag <= UINT32_MAX; ++tag) {
        record.tag = static_cast<uint32_t>(tag);
        WriteIndexRecord(record, bytes.data() + kIndexHeaderSize);
        if (Crc16Arc(bytes.data() + kIndexChecksumStart, bytes.size() - kIndexChecksumStart) == wanted) {
            std::printf("%u\n", record.tag);
            return 0;
        }
    }
    return 1;
}

bool WaitFor(const std::string& file) {
    for (int i = 0; i < 6000; ++i) {
        if (std::filesystem::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int Session(const std::u16string& store, const std::vector<std::string>& steps) {
    CSearchEngineUpdate writer;
    LexResult result = writer.Open(store.c_str(), kReadWrite);
    std::printf("open 0x%08X\n", static_cast<unsigned>(result));
    if (result != LEX_OK) return 1;
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        if (step == "add" && i + 3 < steps.size()) {
            const std::string& text = steps[i + 3];
            uint32_t index = 0;
            result = writer.AddEntry(Utf16(steps[i + 1]).c_str(), &index, text.data(),
                                     static_cast<uint32_t>(text.size()),
                                     static_cast<uint32_t>(std::strtoul(steps[i + 2].c_str(), nullptr, 0)));
            i += 3;
        } else if (step == "fill" && i + 2 < steps.size()) {
            const unsigned count = static_cast<unsigned>(std::strtoul(steps[i + 1].c_str(), nullptr, 10));
            std::string key;
            result = LEX_OK;
            for (unsigned k = 0; k < count && result == LEX_OK; ++k) {
                result = AddNumbered(writer, steps[i + 2], k, &key);
            }
            i += 2;
        } else if (step == "flush") {
            result = writer.Flush();
        } else if (step == "find" && i + 1 < steps.size()) {
            std::u16string probe = Utf16(steps[++i]);
            uint32_t index = 0, match = 0;
            result = writer.Find(probe.data(), &index, &match);
            if (result == LEX_OK && match != lexstore::MatchExact) result = LEX_E_NOTFOUND;
        } else if (step == "count") {
            lexstore::StoreInfo info {};
            result = writer.GetInfo(&info);
            uint32_t live = 0;
            char16_t key[lexstore::kKeyUnits];
            for (uint32_t k = 0; k < info.entryCount; ++k) {
                uint32_t size = sizeof key;
                live += writer.GetKey(k, key, &size) == LEX_OK ? 1 : 0;
            }
            std::printf("%u entries\n", live);
        } else if (step == "signal" && i + 1 < steps.size()) {
            std::ofstream(steps[++i]).put('\n');
            result = LEX_OK;
        } else if (step == "wait" && i + 1 < steps.size()) {
            result = WaitFor(steps[++i]) ? LEX_OK : LEX_E_IO;
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 2;
        }
        std::printf("%s 0x%08X\n", step.c_str(), static_cast<unsigned>(result));
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2) {
        const std::u16string store = std::filesystem::path(args[0]).u16string();
        if (args[1] == "read" && args.size() == 4) return Read(store, args[2], args[3]);
        if (args[1] == "write" && args.size() == 4) {
            return Write(store, static_cast<unsigned>(std::strtoul(args[2].c_str(), nullptr, 10)), args[3]);
        }
        if (args[1] == "collide" && args.size() == 4) return Collide(args[0], args[2], args[3]);
        if (args[1] == "session") return Session(store, std::vector<std::string>(args.begin() + 2, args.end()));
    }
    std::fprintf(stderr, "usage: store_worker STORE read|write|collide|session ...\n");
    return 2;
}
