// The C interface over the engines: a handle owns one engine of each kind,
// as a store object does, and converts between UTF-8 and the engines'
// UTF-16. Nothing thrown inside leaves a function.
#define LEXSTORE_C_BUILDING
#include "lexstore_c.h"

#include "common/utf.h"
#include "general/search_engine_general.h"
#include "platform/platform.h"
#include "service/result_codes.h"
#include "update/search_engine_update.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// A handle holds one engine of each kind as members, and engine points at whichever of the two
// opened the file, so that every later call goes through engine without asking which kind it is.
// The pointer stays valid for exactly as long as the handle does, since it points into the handle
// itself.
struct lexstore_dictionary {
    lexstore::CSearchEngineGeneral general;
    lexstore::CSearchEngineUpdate update;
    lexstore::CSearchEngine* engine = nullptr;
};

namespace {

using lexstore::LexResult;

// Only the listed engine results get statuses of their own. Any other result, such as a damaged
// file or an unknown codec, is reported as LEXSTORE_ERROR_NOT_DICTIONARY.
int StatusOf(LexResult result) {
    switch (result) {
    case LEX_OK: return LEXSTORE_OK;
    case LEX_E_NOTFOUND: return LEXSTORE_ERROR_NOT_FOUND;
    case LEX_E_BADINDEX: return LEXSTORE_ERROR_BAD_INDEX;
    case LEX_E_OUTOFMEMORY: return LEXSTORE_ERROR_NO_MEMORY;
    case LEX_E_IO: return LEXSTORE_ERROR_IO;
    case LEX_E_INVALIDARG: return LEXSTORE_ERROR_ARGUMENT;
    case LEX_E_NOTSUPPORTED: return LEXSTORE_ERROR_UNSUPPORTED;
    default: return LEXSTORE_ERROR_NOT_DICTIONARY;  // a damaged file, an unknown codec
    }
}

// Every exported function runs its work through here, so that no exception crosses into C. Running
// out of memory becomes LEXSTORE_ERROR_NO_MEMORY, and anything else thrown becomes
// LEXSTORE_ERROR_NOT_DICTIONARY.
template <class Work>
int Guarded(Work work) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return LEXSTORE_ERROR_NO_MEMORY;
    } catch (...) {
        return LEXSTORE_ERROR_NOT_DICTIONARY;
    }
}

// UTF-8 from the caller; false for null or malformed text, which the
// engines would otherwise see with replacement characters in it.
bool ReadText(const char* text, std::u16string* out) {
    if (text == nullptr) return false;
    const std::string bytes(text);
    if (!lexstore::tools::IsValidUtf8(bytes)) return false;
    *out = lexstore::tools::Utf8ToUtf16(bytes);
    return true;
}

// A copy the caller owns and releases with lexstore_free.
char* HandOut(const std::string& text) {
    // The copy takes size + 1 bytes so that it keeps the terminating NUL. If malloc fails, null is
    // returned, and the callers turn that into LEXSTORE_ERROR_NO_MEMORY.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

bool ListArgumentsValid(lexstore_dictionary* dictionary, uint32_t* indexes, size_t capacity, size_t* count) {
    // A capacity of 0 is refused here, before any engine is called. In that case *count is left as
    // the caller had it.
    return dictionary != nullptr && indexes != nullptr && count != nullptr && capacity > 0;
}

// The engines take their capacity as a signed 32-bit count.
int32_t EngineCount(size_t capacity) {
    // This clamps the count so that it cannot wrap negative. For example, a capacity of 2^32
    // becomes INT32_MAX, while a capacity of 8 stays 8.
    return static_cast<int32_t>(std::min<size_t>(capacity, INT32_MAX));
}

using PagedSearch = LexResult (lexstore::CSearchEngine::*)(const char16_t*, uint32_t, int32_t, int32_t*,
                                                           uint32_t*);

// Wildcard and similar-word search differ only in the engine method they call, so that method is
// passed in as a member pointer, and the validation and conversion are written once. The value
// found goes in as the room in indexes and comes back as the number written. A direction the
// engine refuses returns as its status, and *count is then 0.
int Search(lexstore_dictionary* dictionary, PagedSearch search, const char* text, uint32_t start,
           int direction, uint32_t* indexes, size_t capacity, size_t* count) {
    return Guarded([&] {
        std::u16string query;
        if (!ListArgumentsValid(dictionary, indexes, capacity, count) || !ReadText(text, &query)) {
            return LEXSTORE_ERROR_ARGUMENT;
        }
        int32_t found = EngineCount(capacity);
        const int status = StatusOf((dictionary->engine->*search)(query.c_str(), start, direction, &found, indexes));
        *count = status == LEXSTORE_OK ? static_cast<size_t>(found) : 0;
        return status;
    });
}

}  // namespace

extern "C" {

// An unrecognised value, such as -100, falls to the default text instead of returning null.
const char* lexstore_status_text(int status) {
    switch (status) {
    case LEXSTORE_OK: return "success";
    case LEXSTORE_ERROR_ARGUMENT: return "invalid argument";
    case LEXSTORE_ERROR_NOT_FOUND: return "not found";
    case LEXSTORE_ERROR_BAD_INDEX: return "no entry of that index";
    case LEXSTORE_ERROR_NO_FILE: return "no such file";
    case LEXSTORE_ERROR_NOT_DICTIONARY: return "not a dictionary, or a damaged one";
    case LEXSTORE_ERROR_IO: return "the file cannot be read";
    case LEXSTORE_ERROR_NO_MEMORY: return "out of memory";
    case LEXSTORE_ERROR_UNSUPPORTED: return "not offered by this kind of dictionary";
    default: return "unknown status";
    }
}

int lexstore_open(const char* path, lexstore_dictionary** out) {
    // *out is cleared before anything else, so that every failure after this point leaves the
    // caller holding null and never a stale handle.
    if (out == nullptr) return LEXSTORE_ERROR_ARGUMENT;
    *out = nullptr;
    return Guarded([&] {
        std::u16string name;
        if (!ReadText(path, &name)) return LEXSTORE_ERROR_ARGUMENT;
        const lexstore::platform::PathAttributes attributes = lexstore::platform::QueryPathAttributes(name.c_str());
        // Missing paths and folders are sorted out before either engine is tried, so they get
        // LEXSTORE_ERROR_NO_FILE and not whatever the engines would report.
        if (!attributes.exists || attributes.directory) return LEXSTORE_ERROR_NO_FILE;
        auto* dictionary = new lexstore_dictionary;
        // A compiled dictionary first; what that engine refuses may be a store.
        LexResult opened = dictionary->general.Open(name.c_str(), lexstore::ACCESS_READ);
        if (opened == LEX_OK) {
            dictionary->engine = &dictionary->general;
        } else if ((opened = dictionary->update.Open(name.c_str(), lexstore::ACCESS_READ)) == LEX_OK) {
            dictionary->engine = &dictionary->update;
        } else {
            delete dictionary;
            return StatusOf(opened);
        }
        *out = dictionary;
        return LEXSTORE_OK;
    });
}

void lexstore_close(lexstore_dictionary* dictionary) {
    Guarded([&] {
        // Deleting the handle destroys both engine members. A null handle is valid input for
        // delete and does nothing.
        delete dictionary;  // the engines close themselves
        return LEXSTORE_OK;
    });
}

int lexstore_find(lexstore_dictionary* dictionary, const char* word, uint32_t* index, int* found) {
    return Guarded([&] {
        std::u16string key;
        if (dictionary == nullptr || index == nullptr || found == nullptr || !ReadText(word, &key)) {
            return LEXSTORE_ERROR_ARGUMENT;
        }
        // An IP-address dictionary writes the range's start (up to ten
        // digits) over the key.
        key.resize(std::max<size_t>(key.size(), 16), u'\0');
        uint32_t match = 0;
        const int status = StatusOf(dictionary->engine->Find(key.data(), index, &match));
        // *found is written only on success. On failure *index and *found keep whatever the engine
        // left in them or what the caller passed.
        if (status == LEXSTORE_OK) *found = static_cast<int>(match);
        return status;
    });
}

int lexstore_key(lexstore_dictionary* dictionary, uint32_t index, char** key) {
    return Guarded([&] {
        if (dictionary == nullptr || key == nullptr) return LEXSTORE_ERROR_ARGUMENT;
        *key = nullptr;
        uint32_t bytes = 0;
        // The first call, with a null buffer, asks only for the key's size in bytes. The second
        // call fills a buffer of that size.
        int status = StatusOf(dictionary->engine->GetKey(index, nullptr, &bytes));
        if (status != LEXSTORE_OK) return status;
        // One unit more than bytes / 2 gives room for a terminator. For example, 12 bytes gives 7
        // units, and every unit the engine does not write stays NUL.
        std::u16string units(bytes / 2 + 1, u'\0');
        status = StatusOf(dictionary->engine->GetKey(index, units.data(), &bytes));
        if (status != LEXSTORE_OK) return status;
        // The string is cut at the first NUL, so that the padding and terminator are not converted
        // into UTF-8.
        units.resize(std::char_traits<char16_t>::length(units.c_str()));
        *key = HandOut(lexstore::tools::Utf16ToUtf8(units));
        return *key != nullptr ? LEXSTORE_OK : LEXSTORE_ERROR_NO_MEMORY;
    });
}

int lexstore_entry(lexstore_dictionary* dictionary, uint32_t index, char** text, uint32_t* tag) {
    return Guarded([&] {
        if (dictionary == nullptr || text == nullptr) return LEXSTORE_ERROR_ARGUMENT;
        *text = nullptr;
        uint32_t size = 0;
        uint32_t entryTag = 0;
        // As in lexstore_key, this first call only sizes the entry, and it also catches a bad
        // index before anything is allocated.
        int status = StatusOf(dictionary->engine->GetEntry(index, nullptr, &size, &entryTag));
        if (status != LEXSTORE_OK) return status;
        std::vector<unsigned char> bytes(size);
        // An address entry that could not take the address is whole all the same.
        const LexResult filled = dictionary->engine->GetEntry(index, bytes.data(), &size, &entryTag);
        // LEX_E_NOTFOUND from the fill is accepted, because the bytes are complete anyway. Every
        // other failure is returned unchanged.
        if (filled != LEX_OK && filled != LEX_E_NOTFOUND) return StatusOf(filled);
        // The text is UTF-16LE. Some entries carry NULs after it: the
        // string handed out ends at the first.
        std::u16string units;
        // Each pair of bytes is read as a little-endian unit, so 0x61 0x00 becomes u'a'. A final
        // odd byte has no partner and is dropped.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        *text = HandOut(lexstore::tools::Utf16ToUtf8(units));
        if (*text == nullptr) return LEXSTORE_ERROR_NO_MEMORY;
        // The tag is written only once the text has been handed out. A failure therefore never
        // leaves *tag changed.
        if (tag != nullptr) *tag = entryTag;
        return LEXSTORE_OK;
    });
}

int lexstore_neighbours(lexstore_dictionary* dictionary, uint32_t start, int direction, uint32_t* indexes,
                        size_t capacity, size_t* count) {
    return Guarded([&] {
        if (!ListArgumentsValid(dictionary, indexes, capacity, count)) return LEXSTORE_ERROR_ARGUMENT;
        int32_t found = EngineCount(capacity);
        const int status = StatusOf(dictionary->engine->GetNeighbours(start, direction, &found, indexes));
        *count = status == LEXSTORE_OK ? static_cast<size_t>(found) : 0;
        return status;
    });
}

int lexstore_wildcard(lexstore_dictionary* dictionary, const char* pattern, uint32_t start, int direction,
                      uint32_t* indexes, size_t capacity, size_t* count) {
    return Search(dictionary, &lexstore::CSearchEngine::FindWildcard, pattern, start, direction, indexes, capacity,
                  count);
}

int lexstore_similar(lexstore_dictionary* dictionary, const char* word, uint32_t start, int direction,
                     uint32_t* indexes, size_t capacity, size_t* count) {
    return Search(dictionary, &lexstore::CSearchEngine::FindSimilar, word, start, direction, indexes, capacity,
                  count);
}

int lexstore_get_info(lexstore_dictionary* dictionary, lexstore_info* info) {
    return Guarded([&] {
        if (dictionary == nullptr || info == nullptr) return LEXSTORE_ERROR_ARGUMENT;
        lexstore::StoreInfo header {};
        const int status = StatusOf(dictionary->engine->GetInfo(&header));
        if (status != LEXSTORE_OK) return status;
        *info = lexstore_info {header.storeId,
                               static_cast<uint32_t>(header.version) | (static_cast<uint32_t>(header.subVersion) << 16),
                               header.collationMode,
                               header.extra,
                               header.entryCount,
                               header.maxKeyLength,
                               header.maxEntrySize,
                               header.userDataSize};
        return LEXSTORE_OK;
    });
}

int lexstore_user_data(lexstore_dictionary* dictionary, void** data, size_t* size) {
    return Guarded([&] {
        if (dictionary == nullptr || data == nullptr || size == nullptr) return LEXSTORE_ERROR_ARGUMENT;
        *data = nullptr;
        *size = 0;
        uint32_t bytes = 0;
        int status = StatusOf(dictionary->engine->GetUserData(nullptr, &bytes));
        // When there is no user data, the result is LEXSTORE_OK with *data null and *size 0, and
        // nothing is allocated.
        if (status != LEXSTORE_OK || bytes == 0) return status;
        void* buffer = std::malloc(bytes);
        if (buffer == nullptr) return LEXSTORE_ERROR_NO_MEMORY;
        status = StatusOf(dictionary->engine->GetUserData(buffer, &bytes));
        if (status != LEXSTORE_OK) {
            // If the second call fails, the buffer is released here, because it has not yet been
            // handed to the caller.
            std::free(buffer);
            return status;
        }
        *data = buffer;
        *size = bytes;
        return LEXSTORE_OK;
    });
}

// std::free matches the std::malloc used in HandOut and lexstore_user_data, and it accepts null.
void lexstore_free(void* memory) { std::free(memory); }

}  // extern "C"
