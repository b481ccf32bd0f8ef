// The folded search over the keys of one dictionary, with the keys read as
// fast as the dictionary's kind allows.
#pragma once

#include "common/folded_search.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lexstore {
class CSearchEngineGeneral;
}

namespace lexquery {

class FoldedLookup {
public:
    // Reads the key of an entry through the library; false when it cannot.
    using ReadKey = std::function<bool(uint32_t, std::u16string*)>;

    FoldedLookup(const std::string& file, uint32_t keyCount, ReadKey readKey);
    FoldedLookup(FoldedLookup&&) noexcept;
    ~FoldedLookup();

    // Searches every key for word. *unreadable tells whether some key could
    // not be read.
    lexstore::tools::FoldedSearch Search(const std::u16string& word, bool* unreadable);

    // The keys from entry first on that begin with word's first character
    // (an ASCII letter or digit, in either case) and equal word under the
    // loose form but not under case folding: beside a key that word finds
    // as it stands, those that differ from it in accents or punctuation
    // ("R'esum'e" beside "Resume"). A key that differs in its first
    // character is not looked for: that would take a search of every key.
    std::vector<uint32_t> LooselyAlike(const std::u16string& word, uint32_t first);

private:
    // Hands the keys from first on to visit until it returns false; false
    // when some key could not be read. A compiled dictionary is walked by
    // the engine a window of its key area at a time; any other is read key
    // by key through the library.
    bool Walk(uint32_t first, const std::function<bool(uint32_t, std::u16string_view)>& visit);

    std::u16string m_path;
    uint32_t m_keyCount;
    ReadKey m_readKey;
    // The file opened a second time, in this process, on the first walk;
    // null when it is not a compiled dictionary.
    bool m_opened = false;
    std::unique_ptr<lexstore::CSearchEngineGeneral> m_walker;
};

}  // namespace lexquery
