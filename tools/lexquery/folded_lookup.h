// The folded search over every key of one dictionary, with the keys read as
// fast as the dictionary's kind allows.
#pragma once

#include "folded_search.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lexstore {
class CSearchEngineGeneral;
}

namespace lexquery {

class FoldedLookup {
public:
    explicit FoldedLookup(const std::string& file);
    FoldedLookup(FoldedLookup&&) noexcept;
    ~FoldedLookup();

    // Searches keys 0 to keyCount - 1 for word. A compiled dictionary is
    // walked by the engine a window of its key area at a time; any other
    // is read key by key with readKey. *unreadable tells whether some key
    // could not be read.
    lexstore::tools::FoldedSearch Search(const std::u16string& word, uint32_t keyCount,
                                         const std::function<bool(uint32_t, std::u16string*)>& readKey,
                                         bool* unreadable);

private:
    std::u16string m_path;
    // The file opened a second time, in this process, on the first search
    // that needs it; null when it is not a compiled dictionary.
    bool m_opened = false;
    std::unique_ptr<lexstore::CSearchEngineGeneral> m_walker;
};

}  // namespace lexquery
