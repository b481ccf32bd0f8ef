// A dictionary's title, address and description, kept as text in its user
// data so that every tool and the server can show where a dictionary is from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lexstore::tools {

struct DictionaryDescription {
    std::string title;        // one line, e.g. "WordNet 3.0"
    std::string url;          // where the dictionary comes from; may be empty
    std::string description;  // any number of lines; may be empty
};

// The user data that holds description: a first line naming the layout, then
// one "name: value" line per field that is not empty, values escaped (\n,
// \t, \\) so that each stays on its line. The bytes are UTF-8 text, readable
// as they stand.
std::string EncodeDescription(const DictionaryDescription& description);

// The description that user data holds, or nothing when the user data is
// something else (the user data of a dictionary is opaque, so any bytes may
// be there). Lines of names this version does not know are skipped, so a
// later version may add fields.
std::optional<DictionaryDescription> DecodeDescription(std::string_view userData);

}  // namespace lexstore::tools
