// One dictionary as lexd serves it: its name, description and headwords,
// loaded once and then shared read-only by every thread. Entry texts are
// read through each thread's own handle (EngineSet).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lexd {

struct Headword {
    std::string key;        // as stored, UTF-8
    std::u32string folded;  // FoldCase(key)
    uint32_t entry = 0;     // the entry's index in the dictionary
};

class Database {
public:
    // Reads the headwords of a compiled dictionary or a store; nullptr with
    // error set when the file cannot be opened.
    static std::unique_ptr<Database> Load(const std::string& name, const std::string& path, std::string* error);

    const std::string& Name() const { return m_name; }
    const std::string& Path() const { return m_path; }
    const std::string& Description() const { return m_description; }
    // In the dictionary's key order.
    const std::vector<Headword>& Headwords() const { return m_headwords; }
    // Positions in Headwords() in the order of the folded keys.
    const std::vector<uint32_t>& ByFoldedKey() const { return m_byFolded; }
    // Every character of the folded headwords, once, in ascending order.
    const std::u32string& Alphabet() const { return m_alphabet; }

private:
    std::string m_name;
    std::string m_path;
    std::string m_description;
    std::vector<Headword> m_headwords;
    std::vector<uint32_t> m_byFolded;
    std::u32string m_alphabet;
};

// A database name from a file name: the name without its folder and its
// last extension, spaces and quotes replaced by '_' (a name is one word of
// the protocol, and '*' and '!' are taken).
std::string DatabaseNameOf(const std::string& path);

}  // namespace lexd
