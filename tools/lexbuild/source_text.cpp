#include "lexbuild/source_text.h"

#include "common/utf.h"
#include "lexbuild/source_readers.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace lexbuild {
namespace {

bool StartsLikeGzip(std::string_view bytes) {
    return bytes.size() >= 2 && bytes[0] == '\x1F' && bytes[1] == '\x8B';
}

class HeldText final : public SourceText {
public:
    explicit HeldText(std::string text) : m_text(std::move(text)) {}
    uint64_t Size() const override { return m_text.size(); }
    void Append(uint64_t offset, uint64_t length, std::string* out) const override {
        out->append(m_text, static_cast<size_t>(offset), static_cast<size_t>(length));
    }

private:
    std::string m_text;
};

// The trailer holds the size of the last member's text (modulo 4 GiB);
// reserving it spares the copies of a growing string, which for a large
// database would double the memory it takes.
void ReserveForText(const std::string& compressed, std::string* out) {
    if (compressed.size() < 18) return;
    const auto* tail = reinterpret_cast<const unsigned char*>(compressed.data() + compressed.size() - 4);
    const uint32_t textSize = tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<uint32_t>(tail[3]) << 24;
    if (textSize / 64 <= compressed.size()) out->reserve(textSize);
}

// Gives the stream the next piece of compressed once it has taken the last:
// avail_in is only 32 bits wide, so a huge file goes in by pieces. fed
// counts the bytes given so far.
void FeedNextPiece(const std::string& compressed, z_stream* stream, size_t* fed) {
    constexpr size_t kMaxPiece = size_t {1} << 30;
    if (stream->avail_in != 0 || *fed >= compressed.size()) return;
    const size_t piece = std::min(compressed.size() - *fed, kMaxPiece);
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + *fed));
    stream->avail_in = static_cast<uInt>(piece);
    *fed += piece;
}

// Whether inflate, having answered rc short of a member's end, can go on;
// what is wrong when it cannot. allFed: the whole input was given.
bool InflateGoesOn(int rc, const z_stream& stream, bool allFed, std::string* what) {
    if (rc == Z_BUF_ERROR && stream.avail_in == 0 && allFed) {
        *what = "gzip data cut short";
        return false;
    }
    if (rc != Z_OK) {
        *what = std::string("corrupt gzip data") +
                (stream.msg != nullptr ? std::string(" (") + stream.msg + ")" : std::string());
        return false;
    }
    return true;
}

bool Gunzip(const std::string& compressed, std::string* out, std::string* what) {
    z_stream stream {};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        *what = "cannot start zlib";
        return false;
    }
    struct End {
        z_stream* stream;
        ~End() { inflateEnd(stream); }
    } end {&stream};

    size_t fed = 0;
    std::vector<unsigned char> buffer(256 * 1024);
    out->clear();
    ReserveForText(compressed, out);
    for (;;) {
        FeedNextPiece(compressed, &stream, &fed);
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int rc = inflate(&stream, Z_NO_FLUSH);
        out->append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        if (rc != Z_STREAM_END) {
            if (!InflateGoesOn(rc, stream, fed == compressed.size(), what)) return false;
            continue;
        }
        // gzip allows members to be concatenated, and gzip -d reads them
        // all; anything else after the end is padding it ignores too.
        if (!StartsLikeGzip(std::string_view(compressed).substr(fed - stream.avail_in))) return true;
        inflateReset(&stream);
    }
}

uint32_t U16At(std::string_view bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

uint32_t U32At(std::string_view bytes, size_t at) { return U16At(bytes, at) | U16At(bytes, at + 2) << 16; }

// Where the chunks of a dictzip file lie: the gzip header's extra field
// holds a subfield "RA" with the text size of a chunk and the compressed
// size of each; the chunks follow the header back to back.
struct ChunkTable {
    size_t chunkLength = 0;
    std::vector<size_t> starts;  // one per chunk, then the end of the last
};

// Reads the "RA" subfield among the subfields of the extra field, which
// lie in bytes [at, extraEnd); false when a subfield runs past the field's
// end or the chunk table is missing or unusable.
bool ReadRaSubfield(std::string_view bytes, size_t at, size_t extraEnd, ChunkTable* table) {
    bool found = false;
    while (at + 4 <= extraEnd) {
        const size_t length = U16At(bytes, at + 2);
        const size_t body = at + 4;
        if (body + length > extraEnd) return false;
        if (bytes[at] == 'R' && bytes[at + 1] == 'A' && length >= 6) {
            const uint32_t version = U16At(bytes, body);
            table->chunkLength = U16At(bytes, body + 2);
            const size_t count = U16At(bytes, body + 4);
            if (version != 1 || table->chunkLength == 0 || count == 0 || length != 6 + 2 * count) return false;
            table->starts.assign(count + 1, 0);
            for (size_t i = 0; i < count; ++i) table->starts[i + 1] = U16At(bytes, body + 6 + 2 * i);
            found = true;
        }
        at = body + length;
    }
    return found;
}

// Where the compressed data begin: after the extra field, which ends at
// extraEnd, the name and comment that the flags announce, and the header's
// CRC. npos when a name or comment is not ended within bytes.
size_t DataStart(std::string_view bytes, uint8_t flags, size_t extraEnd) {
    constexpr uint8_t kName = 8, kComment = 16, kHeaderCrc = 2;
    size_t at = extraEnd;
    for (const uint8_t field : {kName, kComment}) {
        if ((flags & field) == 0) continue;
        const size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos) return std::string_view::npos;
        at = end + 1;
    }
    if ((flags & kHeaderCrc) != 0) at += 2;
    return at;
}

// False for anything but gzip data with a usable chunk table. bytes are
// the first of the file's fileSize bytes, enough to hold its header.
bool ReadChunkTable(std::string_view bytes, uint64_t fileSize, ChunkTable* table) {
    constexpr uint8_t kExtra = 4;
    if (bytes.size() < 18 || !StartsLikeGzip(bytes) || bytes[2] != 8) return false;
    const auto flags = static_cast<uint8_t>(bytes[3]);
    if ((flags & kExtra) == 0) return false;
    const size_t extraEnd = 12 + U16At(bytes, 10);
    if (extraEnd > bytes.size() || !ReadRaSubfield(bytes, 12, extraEnd, table)) return false;
    size_t at = DataStart(bytes, flags, extraEnd);
    if (at == std::string_view::npos || at > bytes.size()) return false;
    for (size_t& start : table->starts) {
        start += at;
        at = start;
    }
    // The stream's last block may follow the chunks, then the trailer.
    return at + 8 <= fileSize;
}

// Where the bytes of a compressed text are read from.
class ByteStore {
public:
    virtual ~ByteStore() = default;
    virtual uint64_t Size() const = 0;
    // Replaces *out with the size bytes at offset; false when they cannot be read.
    virtual bool Read(uint64_t offset, size_t size, std::string* out) const = 0;
};

class MemoryBytes final : public ByteStore {
public:
    explicit MemoryBytes(std::string bytes) : m_bytes(std::move(bytes)) {}
    uint64_t Size() const override { return m_bytes.size(); }
    bool Read(uint64_t offset, size_t size, std::string* out) const override {
        if (offset > m_bytes.size() || size > m_bytes.size() - offset) return false;
        out->assign(m_bytes, static_cast<size_t>(offset), size);
        return true;
    }

private:
    std::string m_bytes;
};

// A file read where it is needed, so that a large compressed text is not
// held in memory beside what is compiled from it.
class FileBytes final : public ByteStore {
public:
    FileBytes(const std::filesystem::path& path, uint64_t size) : m_in(path, std::ios::binary), m_size(size) {}
    bool IsOpen() const { return static_cast<bool>(m_in); }
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t offset, size_t size, std::string* out) const override {
        if (offset > m_size || size > m_size - offset) return false;
        out->resize(size);
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(out->data(), static_cast<std::streamsize>(size));
        return m_in.gcount() == static_cast<std::streamsize>(size);
    }

private:
    mutable std::ifstream m_in;
    uint64_t m_size;
};

class DictzipText final : public SourceText {
public:
    DictzipText(std::unique_ptr<ByteStore> bytes, ChunkTable table)
        : m_bytes(std::move(bytes)), m_table(std::move(table)) {}

    // Inflates every chunk and compares the whole with the trailer's
    // checksum and size; false when they disagree.
    bool Check() {
        uLong crc = crc32(0, Z_NULL, 0);
        uint64_t size = 0;
        std::string text;
        for (size_t chunk = 0; chunk + 1 < m_table.starts.size(); ++chunk) {
            if (!Inflate(chunk, &text)) return false;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
            size += text.size();
        }
        // The trailer ends the file; a file of several members fails here.
        std::string trailer;
        if (!m_bytes->Read(m_bytes->Size() - 8, 8, &trailer) || crc != U32At(trailer, 0) ||
            static_cast<uint32_t>(size) != U32At(trailer, 4)) {
            return false;
        }
        m_size = size;
        return true;
    }

    // The whole file, for a text that did not pass its check.
    bool ReadAll(std::string* bytes) const { return m_bytes->Read(0, static_cast<size_t>(m_bytes->Size()), bytes); }

    uint64_t Size() const override { return m_size; }

    void Append(uint64_t offset, uint64_t length, std::string* out) const override {
        while (length > 0) {
            const size_t chunk = static_cast<size_t>(offset / m_table.chunkLength);
            const std::string& text = Chunk(chunk);
            const size_t from = static_cast<size_t>(offset % m_table.chunkLength);
            const size_t take = static_cast<size_t>(std::min<uint64_t>(length, text.size() - from));
            out->append(text, from, take);
            offset += take;
            length -= take;
        }
    }

private:
    // Inflates chunk on its own; false when it does not give the text its
    // place in the table says it holds.
    bool Inflate(size_t chunk, std::string* text) const {
        const bool last = chunk + 2 == m_table.starts.size();
        text->clear();
        if (!m_bytes->Read(m_table.starts[chunk], m_table.starts[chunk + 1] - m_table.starts[chunk], &m_packed)) {
            return false;
        }
        text->resize(m_table.chunkLength + 1);
        z_stream stream {};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
        stream.next_in = reinterpret_cast<Bytef*>(m_packed.data());
        stream.avail_in = static_cast<uInt>(m_packed.size());
        stream.next_out = reinterpret_cast<Bytef*>(text->data());
        stream.avail_out = static_cast<uInt>(text->size());
        const int rc = inflate(&stream, Z_SYNC_FLUSH);
        const bool whole = stream.avail_in == 0;
        text->resize(text->size() - stream.avail_out);
        inflateEnd(&stream);
        // Every chunk but the last holds exactly one chunk length of text.
        if (last) return (rc == Z_OK || rc == Z_STREAM_END) && whole && text->size() <= m_table.chunkLength;
        return rc == Z_OK && whole && text->size() == m_table.chunkLength;
    }

    // The last few chunks read are kept: entries are mostly asked for in
    // the order of the text, and one entry may span two chunks.
    const std::string& Chunk(size_t chunk) const {
        for (const Slot& slot : m_cache) {
            if (slot.chunk == chunk) return slot.text;
        }
        Slot& slot = m_cache[m_next];
        m_next = (m_next + 1) % m_cache.size();
        slot.chunk = chunk;
        // Every chunk passed Check; a file changed since gives less text.
        Inflate(chunk, &slot.text);
        return slot.text;
    }

    struct Slot {
        size_t chunk = SIZE_MAX;
        std::string text;
    };
    std::unique_ptr<ByteStore> m_bytes;
    ChunkTable m_table;
    uint64_t m_size = 0;
    mutable std::string m_packed;
    // Entries come in key order, which the text of a database follows
    // only roughly: enough chunks are kept to ride out the difference.
    mutable std::array<Slot, 16> m_cache;
    mutable size_t m_next = 0;
};

}  // namespace

std::unique_ptr<SourceText> OpenSourceText(std::string bytes, std::string* what) {
    if (!StartsLikeGzip(bytes)) return std::make_unique<HeldText>(std::move(bytes));
    ChunkTable table;
    if (ReadChunkTable(bytes, bytes.size(), &table)) {
        const uint64_t size = bytes.size();
        auto chunked = std::make_unique<DictzipText>(std::make_unique<MemoryBytes>(std::move(bytes)), std::move(table));
        if (chunked->Check()) return chunked;
        // Read the ordinary way, a damaged file gets its fault named.
        bytes.reserve(static_cast<size_t>(size));
        chunked->ReadAll(&bytes);
    }
    std::string text;
    if (!Gunzip(bytes, &text, what)) return nullptr;
    return std::make_unique<HeldText>(std::move(text));
}

std::unique_ptr<SourceText> OpenSourceFile(const std::string& path, std::string* error) {
    const std::filesystem::path file = lexstore::tools::PathFromUtf8(path);
    std::error_code unknown;
    const uint64_t size = std::filesystem::file_size(file, unknown);
    if (!unknown) {
        auto bytes = std::make_unique<FileBytes>(file, size);
        // The gzip header, with its chunk table, lies within the first 64 KiB and a bit.
        std::string head;
        ChunkTable table;
        if (bytes->IsOpen() && bytes->Read(0, static_cast<size_t>(std::min<uint64_t>(size, 96 * 1024)), &head) &&
            ReadChunkTable(head, size, &table)) {
            auto chunked = std::make_unique<DictzipText>(std::move(bytes), std::move(table));
            if (chunked->Check()) return chunked;
        }
    }
    std::string whole;
    if (!ReadFileBytes(path, &whole, error)) return nullptr;
    std::string what;
    std::unique_ptr<SourceText> text = OpenSourceText(std::move(whole), &what);
    if (text == nullptr) *error = path + ": " + what;
    return text;
}

}  // namespace lexbuild
