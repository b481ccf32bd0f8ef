/*
 * Runs one command at a time on a store that the Editor holds by reference; the caller keeps the
 * store open for the Editor's whole life. Run picks the command by its name and word count, and
 * hands each store call's result to Report. Report prints failures through Complain, with m_place
 * in front. Edited counts the edits that succeed, and WriteIndex resets that count when a flush
 * succeeds. Entry texts are stored as UTF-16LE bytes, and List turns them back into UTF-8.
 */
#include "lexedit/store_editor.h"

#include "common/numbers.h"
#include "common/utf.h"

#include <cstdio>

namespace lexedit {
namespace {

using lexstore::LexResult;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

// Each UTF-16 unit becomes two bytes, low byte first: "A" (U+0041) gives 41 00. A character
// outside the BMP is a surrogate pair, so it takes four bytes.
std::vector<uint8_t> Utf16Bytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t unit : Utf8ToUtf16(text)) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

}  // namespace

// Every code the switch does not name, LEX_OK included, gives "failed", so call this only for
// results that failed.
const char* Describe(LexResult result) {
    switch (result) {
    case LEX_E_NOTFOUND: return "no such key";
    case LEX_E_BADINDEX: return "no such entry";
    case LEX_E_DUPLICATE: return "the key exists already";
    case LEX_E_INVALIDARG: return "invalid argument (keys have at most 255 characters)";
    case LEX_E_INVALIDFILE: return "not a valid store";
    case LEX_E_IO: return "the files cannot be read or written";
    case LEX_E_CONFLICT: return "another writer changed the store; nothing was written";
    case LEX_E_OUTOFMEMORY: return "out of memory";
    case LEX_E_NOTSUPPORTED:
        return "an updatable store does not answer this search; compiled dictionaries do (list shows every entry)";
    default: return "failed";
    }
}

// The accepted forms and range are those of ReadNumber; any result other than Ok refuses the text,
// and *tag is then not to be used.
bool ParseTag(const std::string& text, uint32_t* tag) {
    return lexstore::tools::ReadNumber(text, tag) == lexstore::tools::NumberRead::Ok;
}

// Both the name and the exact word count must match, or the line falls through to the complaint at
// the end. An empty word list succeeds and does nothing. add without a tag stores 0, while replace
// without one keeps the entry's tag.
bool Editor::Run(const std::vector<std::string>& words) {
    if (words.empty()) return true;
    const std::string& command = words[0];
    if ((command == "add" || command == "replace") && (words.size() == 3 || words.size() == 4)) {
        std::optional<uint32_t> tag;
        if (words.size() == 4) {
            uint32_t parsed = 0;
            if (!ParseTag(words[3], &parsed)) {
                return Complain(words[1] + ": the tag must be a number from 0 to 4294967295: " + words[3]);
            }
            tag = parsed;
        }
        return command == "add" ? Add(words[1], words[2], tag.value_or(0)) : Replace(words[1], words[2], tag);
    }
    if (command == "delete" && words.size() == 2) return Delete(words[1]);
    if (command == "user-data" && words.size() == 2) {
        // The user data is stored as the UTF-8 bytes as given, not converted to UTF-16 as entry
        // texts are.
        const std::vector<uint8_t> data(words[1].begin(), words[1].end());
        return Edited(Report(m_store.SetUserData(data.data(), static_cast<uint32_t>(data.size())), "user-data"));
    }
    if (command == "list" && words.size() == 1) return List();
    // flush is not counted as an edit; WriteIndex resets the counter itself.
    if (command == "flush" && words.size() == 1) return Report(WriteIndex(), "flush");
    if ((command == "wildcard" || command == "similar") && words.size() == 2) {
        return Search(command == "similar", words[1]);
    }
    return Complain("unknown command or bad arguments: " + command + " (lexedit --help)");
}

// The count is reset only when the flush succeeds, so after a failed flush EndInterrupted still
// reports the edits as unwritten.
LexResult Editor::WriteIndex() {
    const LexResult result = m_store.Flush();
    if (result == LEX_OK) m_unwritten = 0;
    return result;
}

bool Editor::Complain(const std::string& message) {
    std::fprintf(stderr, "lexedit: %s%s\n", m_place.c_str(), message.c_str());
    return false;
}

// Complain always returns false, so this is true only for LEX_OK.
bool Editor::Report(LexResult result, const std::string& what) {
    return result == LEX_OK || Complain(what + ": " + Describe(result));
}

// Only a successful edit adds one, and done passes through unchanged so calls can be chained.
bool Editor::Edited(bool done) {
    m_unwritten += done ? 1 : 0;
    return done;
}

// Find can succeed with a match that is not exact; that case is reported as LEX_E_NOTFOUND. Find's
// own failures are reported as they are, with the key as the prefix.
bool Editor::Locate(const std::string& key, uint32_t* index) {
    std::u16string probe = Utf8ToUtf16(key);
    uint32_t match = 0;
    const LexResult result = m_store.Find(probe.data(), index, &match);
    if (result == LEX_OK && match == lexstore::MatchExact) return true;
    return Report(result == LEX_OK ? LEX_E_NOTFOUND : result, key);
}

bool Editor::Add(const std::string& key, const std::string& text, uint32_t tag) {
    // The store marks deleted records with an empty key: such an entry
    // would be gone at once.
    if (key.empty()) return Complain("add: a key cannot be empty");
    // A text is converted before the key, so an empty text gives an empty byte vector of size 0.
    const std::vector<uint8_t> data = Utf16Bytes(text);
    uint32_t index = 0;
    return Edited(Report(m_store.AddEntry(Utf8ToUtf16(key).c_str(), &index, data.data(),
                                          static_cast<uint32_t>(data.size()), tag),
                         key));
}

bool Editor::Replace(const std::string& key, const std::string& text, std::optional<uint32_t> tag) {
    uint32_t index = 0;
    if (!Locate(key, &index)) return false;
    if (!tag) {
        uint32_t size = 0, kept = 0;
        // A null buffer with size 0 asks only for the size and the tag, and the tag is kept when
        // no new one is given.
        if (!Report(m_store.GetEntry(index, nullptr, &size, &kept), key)) return false;
        tag = kept;
    }
    const std::vector<uint8_t> data = Utf16Bytes(text);
    return Edited(Report(m_store.ReplaceEntry(index, data.data(), static_cast<uint32_t>(data.size()), *tag), key));
}

bool Editor::Delete(const std::string& key) {
    uint32_t index = 0;
    return Locate(key, &index) && Edited(Report(m_store.DeleteEntry(index), key));
}

// Indexes run from 0 to entryCount. GetKey fails on deleted records, so those indexes are skipped
// and the printed index numbers can have gaps.
bool Editor::List() {
    lexstore::StoreInfo info {};
    if (!Report(m_store.GetInfo(&info), "list")) return false;
    for (uint32_t i = 0; i < info.entryCount; ++i) {
        char16_t key[lexstore::kKeyUnits] = {};
        uint32_t size = sizeof key, tag = 0;
        if (m_store.GetKey(i, key, &size) != LEX_OK) continue;  // deleted
        size = 0;
        // This first call, with a null buffer, only fills in size and tag. The second call reads
        // the data into a buffer of exactly that size.
        m_store.GetEntry(i, nullptr, &size, &tag);
        std::vector<uint8_t> data(size);
        if (size > 0 && m_store.GetEntry(i, data.data(), &size, &tag) != LEX_OK) continue;
        std::u16string text;
        // Bytes are paired little-endian back into units: 41 00 gives 'A'. An odd last byte is
        // dropped.
        for (size_t b = 0; b + 1 < data.size(); b += 2) text += static_cast<char16_t>(data[b] | (data[b + 1] << 8));
        std::printf("%u\t%s\t%u\t%s\n", i, Utf16ToUtf8(key).c_str(), tag, Utf16ToUtf8(text).c_str());
    }
    return true;
}

bool Editor::Search(bool similar, const std::string& text) {
    const std::u16string query = Utf8ToUtf16(text);
    // count goes in as the array's capacity of 100 and comes back as the number of indexes filled.
    uint32_t indexes[100] = {};
    int32_t count = 100;
    const LexResult result = similar ? m_store.FindSimilar(query.c_str(), 0, 1, &count, indexes)
                                     : m_store.FindWildcard(query.c_str(), 0, 1, &count, indexes);
    if (!Report(result, similar ? "similar" : "wildcard")) return false;
    for (int32_t i = 0; i < count; ++i) {
        char16_t key[lexstore::kKeyUnits] = {};
        uint32_t size = sizeof key;
        // An index whose key cannot be read is left out of the output without a message.
        if (m_store.GetKey(indexes[i], key, &size) == LEX_OK) {
            std::printf("%u\t%s\n", indexes[i], Utf16ToUtf8(key).c_str());
        }
    }
    return true;
}

}  // namespace lexedit
