/*
 * Converts between the archive's little-endian bytes and PackageHeader or PackageRecord through
 * tables that pair a byte offset with a member. The header and the two record numbers go through
 * lexstore's U32Field tables. The four record texts go through the TextField table, read and
 * written by the loops here. Parsing expects kPackageHeaderSize or kPackageRecordSize bytes from
 * the caller. Writing checks every text for room for its NUL before it touches the buffer.
 */
#include "engine/package/package_format.h"

#include "format/byte_order.h"

namespace lexsetup {
namespace {

using lexstore::U32Field;

// The offsets in 4-byte steps cover all 32 header bytes, reserved ones included, so a parse
// followed by a write puts both reserved values back.
constexpr U32Field<PackageHeader> kHeaderFields[] = {
    {0, &PackageHeader::magic},       {4, &PackageHeader::reserved04},
    {8, &PackageHeader::formatTagA},  {12, &PackageHeader::formatTagB},
    {16, &PackageHeader::reserved10}, {20, &PackageHeader::recordSize},
    {24, &PackageHeader::recordCount}, {28, &PackageHeader::dataBase},
};

constexpr U32Field<PackageRecord> kRecordNumbers[] = {
    {0, &PackageRecord::dataOffset},
    {4, &PackageRecord::dataSize},
};

struct TextField {
    const char* name;
    uint32_t offset;
    size_t units;
    std::u16string PackageRecord::*member;
};

// A field spans 2 × units bytes, so the offsets chain: name 8+64=72, date text 72+32=104,
// extension 104+16=120, display name 120+64=184, which is kPackageRecordSize.
constexpr TextField kRecordTexts[] = {
    {"name", 8, kNameUnits, &PackageRecord::name},
    {"date text", 72, kDateTextUnits, &PackageRecord::dateText},
    {"extension", 104, kExtensionUnits, &PackageRecord::extension},
    {"display name", 120, kDisplayNameUnits, &PackageRecord::displayName},
};

}  // namespace

PackageHeader ParsePackageHeader(const uint8_t* bytes) {
    PackageHeader header;
    lexstore::ReadU32Fields(bytes, kHeaderFields, &header);
    return header;
}

void WritePackageHeader(const PackageHeader& header, uint8_t* bytes) {
    lexstore::WriteU32Fields(header, kHeaderFields, bytes);
}

bool HasKnownFormat(const PackageHeader& header) {
    return header.magic == kPackageMagic &&
           (header.formatTagA == kPackageFormatMarker || header.formatTagB == kPackageFormatMarker);
}

PackageRecord ParsePackageRecord(const uint8_t* bytes) {
    PackageRecord record;
    lexstore::ReadU32Fields(bytes, kRecordNumbers, &record);
    for (const TextField& field : kRecordTexts) {
        // The fields lie side by side: a text without a NUL ends at its
        // field's width rather than running on into the next field.
        std::u16string& text = record.*field.member;
        for (size_t i = 0; i < field.units; ++i) {
            const char16_t unit = lexstore::ReadU16LE(bytes + field.offset + 2 * i);
            if (unit == u'\0') break;
            text += unit;
        }
    }
    return record;
}

bool WritePackageRecord(const PackageRecord& record, uint8_t* bytes, const char** whichField) {
    for (const TextField& field : kRecordTexts) {
        // A text as long as its field is refused too, because its NUL needs one more unit: a
        // 32-unit name fails, a 31-unit one fits.
        if ((record.*field.member).size() >= field.units) {
            if (whichField != nullptr) *whichField = field.name;
            return false;
        }
    }
    // Zeroing the whole record supplies each text's NUL and the padding after it.
    for (uint32_t i = 0; i < kPackageRecordSize; ++i) bytes[i] = 0;
    lexstore::WriteU32Fields(record, kRecordNumbers, bytes);
    for (const TextField& field : kRecordTexts) {
        const std::u16string& text = record.*field.member;
        for (size_t i = 0; i < text.size(); ++i) lexstore::WriteU16LE(bytes + field.offset + 2 * i, text[i]);
    }
    return true;
}

}  // namespace lexsetup
