// Package archives for tests, put together byte by byte apart from the
// format module, so that a mistake shared by the reader and the writer cannot
// hide. Data follow the table in entry order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lexsetup::testing {

struct RawEntry {
    std::u16string name = u"entry";
    std::u16string extension = u".dic";
    std::u16string dateText = u"2024-05-01";
    std::u16string displayName = u"Entry";
    std::string data;
    std::optional<uint32_t> dataSize;    // when the record should claim another size
    std::optional<uint32_t> dataOffset;  // when the record should point elsewhere
};

inline RawEntry Entry(std::u16string name, std::string data, std::u16string extension = u".dic") {
    RawEntry entry;
    entry.name = std::move(name);
    entry.data = std::move(data);
    entry.extension = std::move(extension);
    return entry;
}

struct RawArchive {
    uint32_t magic = 0x70653031;
    uint32_t formatTagA = 1;
    uint32_t formatTagB = 1;
    uint32_t recordSize = 184;
    std::optional<uint32_t> recordCount;  // when the header should claim another count
    std::vector<RawEntry> entries;

    std::string Bytes() const {
        std::string out;
        const auto u32 = [&out](uint32_t value) {
            for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift);
        };
        // Units beyond the field's width are cut off: a text may fill its
        // field without a NUL.
        const auto text = [&out](const std::u16string& value, size_t width) {
            for (size_t i = 0; i < width; ++i) {
                const char16_t unit = i < value.size() ? value[i] : u'\0';
                out += static_cast<char>(unit & 0xFF);
                out += static_cast<char>(unit >> 8);
            }
        };
        const auto count = static_cast<uint32_t>(entries.size());
        u32(magic);
        u32(0xDEADBEEF);
        u32(formatTagA);
        u32(formatTagB);
        u32(0xDEADBEEF);
        u32(recordSize);
        u32(recordCount.value_or(count));
        u32(32 + count * recordSize);  // data base
        uint32_t offset = 0;
        for (const RawEntry& entry : entries) {
            std::string record;
            std::swap(record, out);
            u32(entry.dataOffset.value_or(offset));
            u32(entry.dataSize.value_or(static_cast<uint32_t>(entry.data.size())));
            text(entry.name, 32);
            text(entry.dateText, 16);
            text(entry.extension, 8);
            text(entry.displayName, 32);
            out.resize(recordSize, '\0');
            std::swap(record, out);
            out += record;
            offset += static_cast<uint32_t>(entry.data.size());
        }
        for (const RawEntry& entry : entries) out += entry.data;
        return out;
    }
};

}  // namespace lexsetup::testing
