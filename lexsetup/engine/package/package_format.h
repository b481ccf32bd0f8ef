// The package archive: a 32-byte header, a table of 184-byte records and a
// data area that holds every entry's bytes verbatim. Integers are u32
// little-endian; texts are UTF-16LE in fixed-width fields, NUL-terminated
// unless they fill their field.
#pragma once

#include <cstdint>
#include <string>

namespace lexsetup {

constexpr uint32_t kPackageMagic = 0x70653031;  // the bytes "10ep" in file order
constexpr uint32_t kPackageHeaderSize = 32;
constexpr uint32_t kPackageRecordSize = 184;
// An archive is readable when either format marker holds this value.
constexpr uint32_t kPackageFormatMarker = 1;

struct PackageHeader {
    uint32_t magic = kPackageMagic;
    uint32_t reserved04 = 0;  // not read by the installer
    uint32_t formatTagA = kPackageFormatMarker;
    uint32_t formatTagB = kPackageFormatMarker;
    uint32_t reserved10 = 0;  // not read by the installer
    uint32_t recordSize = kPackageRecordSize;
    uint32_t recordCount = 0;
    uint32_t dataBase = 0;  // added to every record's dataOffset
};

PackageHeader ParsePackageHeader(const uint8_t* bytes);  // kPackageHeaderSize bytes
void WritePackageHeader(const PackageHeader& header, uint8_t* bytes);
bool HasKnownFormat(const PackageHeader& header);

// Widths of the text fields in UTF-16 units. A text fills at most its width;
// one that leaves room for a NUL ends at the NUL.
constexpr size_t kNameUnits = 32;
constexpr size_t kDateTextUnits = 16;
constexpr size_t kExtensionUnits = 8;
constexpr size_t kDisplayNameUnits = 32;

struct PackageRecord {
    uint32_t dataOffset = 0;  // relative to the header's dataBase
    uint32_t dataSize = 0;
    std::u16string name;       // file base name without extension
    std::u16string dateText;   // handed unchanged to the host's date library
    std::u16string extension;  // with its leading dot: ".dic", ".dip"
    std::u16string displayName;
};

PackageRecord ParsePackageRecord(const uint8_t* bytes);  // kPackageRecordSize bytes
// Writes every text with its NUL; false, with nothing written, when a text
// does not leave room for it. whichField names the field that does not fit.
bool WritePackageRecord(const PackageRecord& record, uint8_t* bytes, const char** whichField = nullptr);

// Where an entry's bytes start in the file: dataBase + dataOffset, in 32-bit
// arithmetic as the format defines it.
inline uint32_t EntryStart(const PackageHeader& header, const PackageRecord& record) {
    return header.dataBase + record.dataOffset;
}

}  // namespace lexsetup
