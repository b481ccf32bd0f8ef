/*
 * Turns configuration text into a Settings value and lists the dictionary files it names.
 * ReadSettingsFile reads one setting a line. It passes listen values to ParseListen and numeric
 * ones to ParseNumber, each with its own upper bound, and keeps a located message for every faulty
 * line instead of stopping at the first. DictionaryFiles runs afterwards over the filled Settings:
 * it keeps each named file as given and expands each folder into its sorted regular files, leaving
 * out .IDX indexes.
 */
#include "server/settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace lexd {
namespace {

// Accepts only 1 to 19 decimal digits within [lowest, highest], so signs, spaces and hex are
// refused. Nineteen nines stay below 2^64, so stoull never throws here. *value is written even
// when the range check then fails.
bool ParseNumber(const std::string& text, uint64_t lowest, uint64_t highest, uint64_t* value) {
    if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    *value = std::stoull(text);
    return *value >= lowest && *value <= highest;
}

bool IsStoreIndex(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // Upper-casing the extension makes ".idx", ".Idx" and ".IDX" all count as an index.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".IDX";
}

}  // namespace

bool ParseListen(const std::string& text, Settings* settings, std::string* error) {
    // rfind takes the last colon, so the colons inside an IPv6 address stay in it: "[::1]:2628"
    // splits at index 5 into "[::1]" and port 2628. A colon at 0 means an empty address and is
    // refused; port 0 passes the range check.
    const size_t colon = text.rfind(':');
    uint64_t port = 0;
    if (colon == std::string::npos || colon == 0 || !ParseNumber(text.substr(colon + 1), 0, 65535, &port)) {
        *error = "not ADDRESS:PORT: " + text;
        return false;
    }
    std::string address = text.substr(0, colon);
    // Brackets are stripped only when both are present, giving "::1" for the example above.
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') address = address.substr(1, address.size() - 2);
    settings->address = address;
    settings->port = static_cast<uint16_t>(port);
    return true;
}

bool ReadSettingsFile(const std::string& path, Settings* settings, std::vector<std::string>* errors) {
    std::ifstream in(path);
    if (!in) {
        errors->push_back(path + ": cannot be read");
        return false;
    }
    const size_t before = errors->size();
    std::string line;
    // Blank and comment lines are counted too, so the reported number is the line as an editor
    // shows it.
    for (unsigned number = 1; std::getline(in, line); ++number) {
        // Files saved with CRLF endings would otherwise carry '\r' into every value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string name;
        // The extraction fails on blank or all-whitespace lines. A '#' counts only at the start of
        // the first word, so a '#' later in the line becomes part of the value.
        if (!(words >> name) || name[0] == '#') continue;
        std::string value;
        // The value is everything after the name, with leading whitespace skipped and inner spaces
        // kept, so paths with spaces work; trailing blanks are trimmed next.
        std::getline(words >> std::ws, value);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        const std::string where = path + ":" + std::to_string(number) + ": ";
        uint64_t number_value = 0;
        std::string error;
        // The value check comes before the name lookup, so an unknown name written without a value
        // is reported as needing a value.
        if (value.empty()) {
            errors->push_back(where + name + " needs a value");
        } else if (name == "listen") {
            if (!ParseListen(value, settings, &error)) errors->push_back(where + error);
        } else if (name == "dictionary" || name == "folder") {
            // Both keywords append to one list; DictionaryFiles tells files from folders by asking
            // the filesystem, not by which keyword was used.
            settings->dictionaries.push_back(value);
        } else if (name == "threads" || name == "max-connections" || name == "idle-timeout" ||
                   name == "max-answer-octets" || name == "max-matches") {
            // Upper bounds: threads 256, idle-timeout 86400, the rest 2^32. The lowest is 1 for
            // all five, so 0 is refused.
            const uint64_t highest = name == "threads" ? 256 : name == "idle-timeout" ? 86400 : (1ull << 32);
            if (!ParseNumber(value, 1, highest, &number_value)) {
                errors->push_back(where + name + " takes a number from 1 to " + std::to_string(highest) + ": " + value);
            } else if (name == "threads") {
                settings->threads = static_cast<unsigned>(number_value);
            } else if (name == "max-connections") {
                settings->maxConnections = number_value;
            } else if (name == "idle-timeout") {
                settings->idleSeconds = static_cast<unsigned>(number_value);
            } else if (name == "max-answer-octets") {
                settings->maxAnswerOctets = number_value;
            } else {
                settings->maxMatches = number_value;
            }
        } else {
            errors->push_back(where + "unknown setting: " + name);
        }
    }
    // Success means this call added no message; errors already in the vector are not counted.
    // Settings may be partly updated even when false is returned.
    return errors->size() == before;
}

std::vector<DictionaryFile> DictionaryFiles(const Settings& settings, std::vector<std::string>* errors) {
    std::vector<DictionaryFile> files;
    for (const std::string& named : settings.dictionaries) {
        std::error_code failed;
        const std::filesystem::path path(named);
        // A path that is not a directory, including one that is missing or cannot be checked, is
        // passed on as a plain file with inFolder false.
        if (!std::filesystem::is_directory(path, failed)) {
            files.push_back({named, false});
            continue;
        }
        std::vector<std::string> found;
        // Through the error_code overloads, trouble opening or walking the folder lands in failed
        // instead of throwing, and whatever was found is still kept.
        for (const auto& item : std::filesystem::directory_iterator(path, failed)) {
            if (item.is_regular_file(failed) && !IsStoreIndex(item.path())) found.push_back(item.path().string());
        }
        if (failed) errors->push_back(named + ": " + failed.message());
        // Sorting by full path gives a stable order, since directory_iterator yields entries in no
        // set order.
        std::sort(found.begin(), found.end());
        for (const std::string& file : found) files.push_back({file, true});
    }
    return files;
}

}  // namespace lexd
