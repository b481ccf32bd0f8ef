/*
 * Turns a DictionaryDescription into user-data text and back. EncodeDescription writes the fixed
 * first line, then one escaped "name: value" line per field that is not empty. DecodeDescription
 * checks that the bytes are UTF-8 and begin with that line, then unescapes each line it knows into
 * the field that FieldNamed picks by name.
 */
#include "common/dictionary_description.h"

#include "common/text_escapes.h"
#include "common/utf.h"

namespace lexstore::tools {
namespace {

// The first line; the number changes only if a reader of this version would
// misread a later layout.
constexpr std::string_view kFirstLine = "lexstore-description 1";

void AddField(std::string* out, std::string_view name, const std::string& value) {
    // An empty field writes no line, and decoding leaves a field with no line empty, so empty
    // values come back as they went in.
    if (value.empty()) return;
    *out += name;
    *out += ": ";
    *out += Escape(value);
    *out += '\n';
}

// Returns a pointer into description, so that the decode loop unescapes a value straight into its
// field; nullptr for an unknown name tells the loop to skip that line.
std::string* FieldNamed(std::string_view name, DictionaryDescription* description) {
    if (name == "title") return &description->title;
    if (name == "url") return &description->url;
    if (name == "description") return &description->description;
    return nullptr;
}

}  // namespace

std::string EncodeDescription(const DictionaryDescription& description) {
    std::string out(kFirstLine);
    out += '\n';
    AddField(&out, "title", description.title);
    AddField(&out, "url", description.url);
    AddField(&out, "description", description.description);
    return out;
}

std::optional<DictionaryDescription> DecodeDescription(std::string_view userData) {
    if (!IsValidUtf8(std::string(userData))) return std::nullopt;
    size_t lineEnd = userData.find('\n');
    // With no '\n' at all, substr(0, npos) takes the whole data, so data that is just the first
    // line, with no line end, decodes to a description with every field empty.
    if (userData.substr(0, lineEnd) != kFirstLine) return std::nullopt;

    DictionaryDescription description;
    // Stops when the last '\n' is the data's last byte, so a final line end adds no empty line; an
    // empty line elsewhere has no ": " and rejects the whole data.
    while (lineEnd != std::string_view::npos && lineEnd + 1 < userData.size()) {
        const size_t lineStart = lineEnd + 1;
        lineEnd = userData.find('\n', lineStart);
        const std::string_view line = userData.substr(lineStart, lineEnd - lineStart);
        // The first ": " splits the line, so a value may hold more: "title: A: B" gives the name
        // "title" and the value "A: B".
        const size_t colon = line.find(": ");
        if (colon == std::string_view::npos) return std::nullopt;
        std::string* field = FieldNamed(line.substr(0, colon), &description);
        if (field == nullptr) continue;
        std::string why;
        // An escape that Unescape rejects makes the whole user data read as something other than a
        // description; the reason it gives is dropped.
        if (!Unescape(line.substr(colon + 2), field, &why)) return std::nullopt;
    }
    return description;
}

}  // namespace lexstore::tools
