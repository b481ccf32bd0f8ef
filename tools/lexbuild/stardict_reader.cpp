#include "stardict_reader.h"

#include "piece_source.h"
#include "source_text.h"
#include "text_lines.h"
#include "utf.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace lexbuild {
namespace {

using lexstore::tools::PathFromUtf8;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

constexpr std::string_view kIfoFirstLine = "StarDict's dict ifo file";

// Numbers in the binary files are big-endian.
uint64_t BigEndian(std::string_view bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

bool IsTextType(char type) { return std::string_view("mlgtxykwhn").find(type) != std::string_view::npos; }

bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(PathFromUtf8(path), ignored);
}

// The first of the names that exists, else the first.
std::string FirstPresent(std::initializer_list<std::string> names) {
    for (const std::string& name : names) {
        if (Exists(name)) return name;
    }
    return *names.begin();
}

// What the .ifo says about the other files.
struct Ifo {
    uint64_t wordCount = 0, synonymCount = 0, idxSize = 0;
    size_t offsetBytes = 4;
    std::string types;
    bool hasWordCount = false, hasIdxSize = false, hasSynonymCount = false;
    lexstore::tools::DictionaryDescription description;
};

bool ParseCount(std::string_view text, uint64_t* value) {
    if (text.empty() || text.size() > 18) return false;
    uint64_t result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = result;
    return true;
}

// The .ifo's descriptions mark line breaks with <br>.
std::string WithLineBreaks(std::string_view text) {
    std::string result;
    for (size_t at = 0; at < text.size();) {
        const size_t mark = text.find("<br>", at);
        result.append(text.substr(at, mark - at));
        if (mark == std::string_view::npos) break;
        result += '\n';
        at = mark + 4;
    }
    return result;
}

bool ReadIfo(const std::string& path, Ifo* ifo, InputErrors* errors) {
    std::string text;
    std::string error;
    if (!ReadFileBytes(path, &text, &error)) return !errors->Add(error);
    bool sawVersion = false;
    bool first = true;
    const bool read = ForEachLine(text, [&](size_t lineNumber, std::string_view line) {
        const auto fail = [&](std::string_view why) {
            return errors->Add(path + ":" + std::to_string(lineNumber) + ": " + std::string(why));
        };
        if (std::exchange(first, false)) {
            if (lineNumber != 1 || line != kIfoFirstLine) {
                errors->Add(path + ": not a StarDict .ifo file (its first line must be \"" +
                            std::string(kIfoFirstLine) + "\")");
                return false;
            }
            return true;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail("name=value expected");
        const std::string_view name = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        const std::string utf8 = Utf16ToUtf8(Utf8ToUtf16(std::string(value)));
        // False once the limit of errors is passed.
        bool more = true;
        if (name == "version") {
            sawVersion = true;
            more = value == "2.4.2" || value == "3.0.0" || fail("version " + std::string(value) +
                                                                 " is not one lexbuild reads (2.4.2 or 3.0.0)");
        } else if (name == "wordcount") {
            ifo->hasWordCount = ParseCount(value, &ifo->wordCount);
            more = ifo->hasWordCount || fail("bad wordcount (a number expected)");
        } else if (name == "synwordcount") {
            ifo->hasSynonymCount = ParseCount(value, &ifo->synonymCount);
            more = ifo->hasSynonymCount || fail("bad synwordcount (a number expected)");
        } else if (name == "idxfilesize") {
            ifo->hasIdxSize = ParseCount(value, &ifo->idxSize);
            more = ifo->hasIdxSize || fail("bad idxfilesize (a number expected)");
        } else if (name == "idxoffsetbits") {
            ifo->offsetBytes = value == "64" ? 8 : 4;
            more = value == "32" || value == "64" || fail("idxoffsetbits must be 32 or 64");
        } else if (name == "sametypesequence") {
            ifo->types = value;
            const bool letters = !value.empty() && std::all_of(value.begin(), value.end(), [](char type) {
                return std::isalpha(static_cast<unsigned char>(type)) != 0;
            });
            more = letters || fail("bad sametypesequence (letters expected)");
        } else if (name == "bookname") {
            ifo->description.title = utf8;
        } else if (name == "website") {
            ifo->description.url = utf8;
        } else if (name == "description") {
            ifo->description.description = WithLineBreaks(utf8);
        }
        return more;
    });
    if (!read) return false;
    if (first) return !errors->Add(path + ": empty, not a StarDict .ifo file");
    if (!sawVersion) errors->Add(path + ": no version line");
    if (!ifo->hasWordCount) errors->Add(path + ": no wordcount line");
    return !errors->Any();
}

// The whole text of a file, inflated when it is gzip data.
bool ReadBinary(const std::string& path, std::string* bytes, InputErrors* errors) {
    std::string file;
    std::string error;
    if (!ReadFileBytes(path, &file, &error)) return !errors->Add(error);
    std::string what;
    const std::unique_ptr<SourceText> text = OpenSourceText(std::move(file), &what);
    if (text == nullptr) return !errors->Add(path + ": " + what);
    bytes->clear();
    text->Append(0, text->Size(), bytes);
    return true;
}

// Calls visit(number, word, at) for each NUL-terminated word of a binary
// list whose records have tail bytes after the word; number counts from 1,
// at is where the tail starts. Fails, naming the entry, when a record is cut short.
template <typename Visit>
bool ForEachRecord(const std::string& path, std::string_view bytes, size_t tail, InputErrors* errors, Visit visit) {
    size_t number = 0;
    for (size_t at = 0; at < bytes.size();) {
        ++number;
        const size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos || bytes.size() - end - 1 < tail) {
            errors->Add(path + ": entry " + std::to_string(number) + " at offset " + std::to_string(at) +
                        ": cut short at the end of the file");
            return false;
        }
        if (!visit(number, bytes.substr(at, end - at), end + 1)) return false;
        at = end + 1 + tail;
    }
    return true;
}

}  // namespace

void AppendStardictText(std::string_view types, std::string_view record, std::string* text) {
    bool first = true;
    const auto add = [&](char type, std::string_view field) {
        if (!IsTextType(type)) return;
        if (!first) *text += '\n';
        first = false;
        text->append(field);
    };
    // One field: a lower-case type is text up to a NUL, an upper-case one
    // binary data behind its 32-bit size; the last of a sametypesequence
    // runs to the end of the record instead.
    const auto take = [&](char type, bool last) {
        size_t length = record.size();
        size_t skip = 0;
        if (!last && std::islower(static_cast<unsigned char>(type))) {
            length = std::min(record.find('\0'), record.size());
            skip = length < record.size() ? 1 : 0;
        } else if (!last) {
            const size_t size = record.size() >= 4 ? static_cast<size_t>(BigEndian(record, 0, 4)) : 0;
            skip = std::min<size_t>(4, record.size());
            record.remove_prefix(skip);
            length = std::min(size, record.size());
            skip = 0;
        }
        add(type, record.substr(0, length));
        record.remove_prefix(length + skip);
    };
    if (!types.empty()) {
        for (size_t i = 0; i < types.size() && !record.empty(); ++i) take(types[i], i + 1 == types.size());
        return;
    }
    while (!record.empty()) {
        const char type = record[0];
        record.remove_prefix(1);
        take(type, false);
    }
}

bool ReadStardictDictionary(const std::string& ifoPath, PieceSource* dictionary, InputErrors* errors,
                            Duplicates duplicates) {
    Ifo ifo;
    if (!ReadIfo(ifoPath, &ifo, errors)) return false;
    const std::string stem = ifoPath.ends_with(".ifo") ? ifoPath.substr(0, ifoPath.size() - 4) : ifoPath;
    const std::string idxPath = FirstPresent({stem + ".idx", stem + ".idx.gz"});
    const std::string dictPath = FirstPresent({stem + ".dict.dz", stem + ".dict"});
    const std::string synPath = stem + ".syn";

    std::string idx;
    if (!ReadBinary(idxPath, &idx, errors)) return false;
    if (ifo.hasIdxSize && ifo.idxSize != idx.size()) {
        return !errors->Add(idxPath + ": " + std::to_string(idx.size()) + " bytes, but the .ifo gives idxfilesize " +
                            std::to_string(ifo.idxSize));
    }
    std::unique_ptr<SourceText> text;
    {
        std::string error;
        text = OpenSourceFile(dictPath, &error);
        if (text == nullptr) return !errors->Add(error);
    }

    struct Record {
        uint64_t offset, size;
    };
    std::vector<Record> records;
    PieceSourceBuilder builder(duplicates, static_cast<size_t>(std::min<uint64_t>(ifo.wordCount, idx.size() / 6)));
    const auto entryAt = [](const std::string& path, size_t number) {
        return path + ": entry " + std::to_string(number);
    };
    const auto addKey = [&](const std::string& path, size_t number, std::string_view word, const Record& record,
                            uint32_t origin) {
        if (word.empty()) {
            builder.Note(entryAt(path, number) + ": " + std::string(kEmptyHeadwordLeftOut));
            return true;
        }
        uint32_t firstOrigin = 0;
        if (builder.Add(Utf8ToUtf16(std::string(word)), record.offset, record.size, origin, &firstOrigin)) return true;
        const std::string first = firstOrigin <= records.size()
                                      ? "entry " + std::to_string(firstOrigin) + " of the .idx"
                                      : "entry " + std::to_string(firstOrigin - records.size()) + " of the .syn";
        return errors->Add(entryAt(path, number) + ": duplicate word \"" + std::string(word) + "\", first as " +
                           first + " (--duplicates first or merge keeps one entry)");
    };
    const size_t idxTail = ifo.offsetBytes + 4;
    bool read = ForEachRecord(idxPath, idx, idxTail, errors, [&](size_t number, std::string_view word, size_t at) {
        const Record record {BigEndian(idx, at, ifo.offsetBytes), BigEndian(idx, at + ifo.offsetBytes, 4)};
        records.push_back(record);
        if (record.offset > text->Size() || record.size > text->Size() - record.offset) {
            return errors->Add(entryAt(idxPath, number) + ": offset " + std::to_string(record.offset) +
                               " and size " + std::to_string(record.size) + " run past the end of " + dictPath +
                               " (" + std::to_string(text->Size()) + " bytes)");
        }
        return addKey(idxPath, number, word, record, static_cast<uint32_t>(number));
    });
    if (!read || errors->Any()) return false;
    if (records.size() != ifo.wordCount) {
        return !errors->Add(idxPath + ": " + std::to_string(records.size()) + " words, but the .ifo gives wordcount " +
                            std::to_string(ifo.wordCount));
    }
    idx = {};

    std::string syn;
    if (Exists(synPath) && !ReadBinary(synPath, &syn, errors)) return false;
    size_t synonyms = 0;
    read = ForEachRecord(synPath, syn, 4, errors, [&](size_t number, std::string_view word, size_t at) {
        synonyms = number;
        const uint64_t target = BigEndian(syn, at, 4);
        if (target >= records.size()) {
            return errors->Add(entryAt(synPath, number) + ": names word " + std::to_string(target) + ", but the .idx has " +
                               std::to_string(records.size()));
        }
        return addKey(synPath, number, word, records[target], static_cast<uint32_t>(records.size() + number));
    });
    if (!read || errors->Any()) return false;
    if (ifo.hasSynonymCount && synonyms != ifo.synonymCount) {
        return !errors->Add(synPath + ": " + std::to_string(synonyms) + " synonyms, but the .ifo gives synwordcount " +
                            std::to_string(ifo.synonymCount));
    }

    std::optional<lexstore::tools::DictionaryDescription> description;
    if (!ifo.description.title.empty() || !ifo.description.url.empty() || !ifo.description.description.empty()) {
        description = ifo.description;
    }
    const size_t words = records.size();
    builder.Finish(
        std::move(text),
        [types = ifo.types](std::string_view bytes, std::string* out) { AppendStardictText(types, bytes, out); },
        [idxPath, synPath, words, entryAt](uint32_t origin) {
            return origin <= words ? entryAt(idxPath, origin) : entryAt(synPath, origin - words);
        },
        std::move(description), dictionary);
    return true;
}

}  // namespace lexbuild
