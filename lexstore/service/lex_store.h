// The store object the host holds: forwards every query to the engine that
// opened the file, maps engine results to the small codes of the binary
// interface, and allocates the buffers it hands out. No exception leaves a
// slot: whatever an engine throws becomes the slot's failure code.
#pragma once

#include "lexstore.h"
#include "platform/platform.h"
#include "service/result_codes.h"
#include "service/search_engine.h"
#include "service/store_info.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace lexstore {

static_assert(sizeof(lex_char) == sizeof(char16_t), "lex_char is one UTF-16 code unit");

// Text crosses the binary interface as lex_char (wchar_t on Windows) and is
// char16_t inside; both are UTF-16 code units of the same size.
inline const char16_t* AsUtf16(const lex_char* text) {
    return reinterpret_cast<const char16_t*>(text);
}
inline char16_t* AsUtf16(lex_char* text) { return reinterpret_cast<char16_t*>(text); }

// Every buffer handed to the host is a byte array, so FreeBuffer can release
// any of them the same way.
inline unsigned char* AllocateHostBuffer(uint64_t bytes) {
    if (bytes > SIZE_MAX) return nullptr;
    return new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
}
inline void FreeHostBuffer(void* buffer) { delete[] static_cast<unsigned char*>(buffer); }

// Runs one slot's work; an exception becomes the slot's failure code.
template <class Work>
int32_t Guarded(int32_t failure, Work work) noexcept {
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

// Owns a host buffer until it is handed out.
class HostBuffer {
public:
    explicit HostBuffer(uint64_t bytes) : m_bytes(AllocateHostBuffer(bytes)) {}
    ~HostBuffer() { FreeHostBuffer(m_bytes); }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;
    unsigned char* get() const { return m_bytes; }
    unsigned char* release() {
        unsigned char* bytes = m_bytes;
        m_bytes = nullptr;
        return bytes;
    }

private:
    unsigned char* m_bytes;
};

// The engines are template parameters so that the forwarding rules can be
// exercised against any implementation of CSearchEngine.
template <class GeneralEngine, class UpdateEngine>
class BasicLexStore final : public ILexStore {
public:
    BasicLexStore() = default;
    ~BasicLexStore() { delete m_info; }
    BasicLexStore(const BasicLexStore&) = delete;
    BasicLexStore& operator=(const BasicLexStore&) = delete;

    int32_t FindWildcard(const lex_char* pattern, uint32_t start, int32_t direction,
                         int32_t* count, uint32_t* indexes) override {
        return Guarded(-1, [&] {
            if (!ListArgumentsValid(count, indexes)) return -1;
            return m_active->FindWildcard(AsUtf16(pattern), start, direction, count, indexes) == LEX_OK ? 0 : -1;
        });
    }

    int32_t FindSimilar(const lex_char* query, uint32_t start, int32_t direction, int32_t* count,
                        uint32_t* indexes) override {
        return Guarded(-1, [&] {
            if (!ListArgumentsValid(count, indexes)) return -1;
            return m_active->FindSimilar(AsUtf16(query), start, direction, count, indexes) == LEX_OK ? 0 : -1;
        });
    }

    int32_t GetNeighbours(uint32_t start, int32_t direction, int32_t* count,
                          uint32_t* indexes) override {
        return Guarded(-1, [&] {
            if (!ListArgumentsValid(count, indexes)) return -1;
            return m_active->GetNeighbours(start, direction, count, indexes) == LEX_OK ? 0 : -1;
        });
    }

    int32_t GetUserData(void** out) override {
        return Guarded(-2, [&] {
            if (m_active == nullptr) return -1;
            uint32_t size = 0;
            // No user data, or none to be had: the caller's pointer stays as it was.
            if (m_active->GetUserData(nullptr, &size) != LEX_OK || size == 0) return 0;
            HostBuffer buffer(size);
            if (buffer.get() == nullptr) return -2;
            // Success is the slot's only answer to a failed read, and the
            // host has been told the size: it gets zeros, never stray bytes.
            uint32_t capacity = size;
            if (m_active->GetUserData(buffer.get(), &capacity) != LEX_OK) std::memset(buffer.get(), 0, size);
            *out = buffer.release();
            return 0;
        });
    }

    int32_t GetUserDataSize(uint32_t* out) override {
        return ReportInfo(out, [](const StoreInfo& info) { return info.userDataSize; });
    }
    int32_t GetMaxEntrySize(uint32_t* out) override {
        return ReportInfo(out, [](const StoreInfo& info) { return info.maxEntrySize; });
    }
    int32_t GetMaxKeyLength(uint32_t* out) override {
        return ReportInfo(out, [](const StoreInfo& info) { return info.maxKeyLength; });
    }
    int32_t GetEntryCount(uint32_t* out) override {
        return ReportInfo(out, [](const StoreInfo& info) { return info.entryCount; });
    }
    int32_t GetExtra(uint32_t* out) override {
        return ReportInfo(out, [](const StoreInfo& info) { return info.extra; });
    }
    int32_t GetCollationMode(uint32_t* out) override {
        return ReportInfo(out, [](const StoreInfo& info) { return info.collationMode; });
    }
    int32_t GetVersion(uint32_t* out) override {
        return ReportInfo(out, [](const StoreInfo& info) {
            return static_cast<uint32_t>(info.version) |
                   (static_cast<uint32_t>(info.subVersion) << 16);
        });
    }
    int32_t GetStoreId(uint32_t* out) override {
        return ReportInfo(out, [](const StoreInfo& info) { return info.storeId; });
    }

    int32_t GetEntry(uint32_t index, uint32_t* tag, uint32_t* total, uint32_t headRoom,
                     uint32_t tailRoom, void** out) override {
        return Guarded(-2, [&] {
            if (m_active == nullptr) return -1;
            uint32_t size = 0;
            uint32_t entryTag = 0;
            if (m_active->GetEntry(index, nullptr, &size, &entryTag) != LEX_OK) return -2;
            const uint64_t whole = uint64_t {size} + headRoom + tailRoom;
            // A total that does not fit the 32-bit count cannot be described to
            // the caller, let alone allocated.
            if (whole > UINT32_MAX) return -2;
            if (total != nullptr) *total = static_cast<uint32_t>(whole);
            if (tag != nullptr) *tag = entryTag;
            if (out == nullptr) return -3;
            // No buffer is no success: the host would read an unset pointer.
            HostBuffer buffer(whole);
            if (buffer.get() == nullptr) return -2;
            uint32_t capacity = size;
            // LEX_E_NOTFOUND comes after the whole entry was read: an address
            // entry whose placeholders could not take the address. The host
            // gets the entry as it stands; any other failure leaves the buffer
            // short of the entry, and the host never sees it.
            const LexResult filled = m_active->GetEntry(index, buffer.get() + headRoom, &capacity, &entryTag);
            if (filled != LEX_OK && filled != LEX_E_NOTFOUND) return -2;
            *out = buffer.release();
            return 0;
        });
    }

    int32_t GetKey(uint32_t index, lex_char** out) override {
        return Guarded(-1, [&] {
            if (m_active == nullptr) return -3;
            uint32_t bytes = 0;
            if (m_active->GetKey(index, nullptr, &bytes) != LEX_OK) return -1;
            if (out == nullptr) return 0;
            // Two units of slack beyond the key, all cleared, so the copy is
            // terminated whatever the engine writes.
            const uint64_t allocation = (uint64_t {bytes} + 2) * sizeof(char16_t);
            HostBuffer buffer(allocation);
            if (buffer.get() == nullptr) return -2;
            std::memset(buffer.get(), 0, static_cast<size_t>(allocation));
            uint32_t capacity = bytes;
            if (m_active->GetKey(index, reinterpret_cast<char16_t*>(buffer.get()), &capacity) != LEX_OK) return -1;
            *out = reinterpret_cast<lex_char*>(buffer.release());
            return 0;
        });
    }

    int32_t Find(lex_char* key, uint32_t* index, uint32_t* match) override {
        return Guarded(-1, [&] {
            if (m_active == nullptr) return -3;
            uint32_t found = 0;
            uint32_t code = 0;
            if (m_active->Find(AsUtf16(key), &found, &code) != LEX_OK) return -1;
            *index = found;
            *match = code;
            return 0;
        });
    }

    int32_t Close() override {
        return Guarded(-1, [&] {
            delete m_info;
            m_info = nullptr;
            if (m_active == nullptr) return 0;
            m_isOpen = 0;
            return m_active->Close() == LEX_OK ? 0 : -1;
        });
    }

    int32_t Open(const lex_char* path, uint32_t access) override {
        // A file that makes an engine throw is a file it does not take.
        return Guarded(0, [&] {
            if (m_isOpen != 0) return 0;
            const char16_t* name = AsUtf16(path);
            if (access == ACCESS_READ) {
                const platform::PathAttributes attributes = platform::QueryPathAttributes(name);
                if (!attributes.exists || attributes.directory) return -1;
                if (m_general.Open(name, ACCESS_READ) == LEX_OK) {
                    Activate(&m_general);
                    return 0;
                }
            }
            // Anything the read-only engine does not take may be an updatable store.
            if (m_update.Open(name, access) == LEX_OK) Activate(&m_update);
            return 0;
        });
    }

    int32_t IsOpen() override { return m_isOpen != 0 ? 1 : 0; }

    void FreeBuffer(void* buffer) override { FreeHostBuffer(buffer); }  // delete[] never throws

    int32_t Reserved1() override { return 0; }
    int32_t Reserved2() override { return 0; }

    GeneralEngine& General() { return m_general; }
    UpdateEngine& Update() { return m_update; }

private:
    bool ListArgumentsValid(const int32_t* count, const uint32_t* indexes) const {
        return count != nullptr && *count > 0 && indexes != nullptr && m_active != nullptr;
    }

    void Activate(CSearchEngine* engine) {
        m_active = engine;
        m_isOpen = 1;
    }

    template <class Field>
    int32_t ReportInfo(uint32_t* out, Field field) {
        return Guarded(-1, [&] {
            if (m_active == nullptr || out == nullptr) return -1;
            if (m_info == nullptr) {
                m_info = new (std::nothrow) StoreInfo {};
                if (m_info == nullptr) return -1;
            }
            if (m_active->GetInfo(m_info) != LEX_OK) return -1;
            *out = field(*m_info);
            return 0;
        });
    }

    int32_t m_isOpen = 0;
    GeneralEngine m_general;
    UpdateEngine m_update;
    CSearchEngine* m_active = nullptr;  // stays set after Close
    StoreInfo* m_info = nullptr;        // made on first use, released by Close
};

}  // namespace lexstore
