// The folded search over every key: through the engine's key walk where it
// can, since a GetKey through the library for each key costs many times as
// much (the library's interface hands out one key at a time, each in a
// buffer of its own, and every one reads an entry record and a key through
// the block cache).
#include "folded_lookup.h"

#include "search_engine_general.h"
#include "utf.h"

namespace lexquery {

FoldedLookup::FoldedLookup(const std::string& file) : m_path(lexstore::tools::Utf8ToUtf16(file)) {}
FoldedLookup::FoldedLookup(FoldedLookup&&) noexcept = default;
FoldedLookup::~FoldedLookup() = default;

lexstore::tools::FoldedSearch FoldedLookup::Search(const std::u16string& word, uint32_t keyCount,
                                                   const std::function<bool(uint32_t, std::u16string*)>& readKey,
                                                   bool* unreadable) {
    if (!m_opened) {
        m_opened = true;
        auto walker = std::make_unique<lexstore::CSearchEngineGeneral>();
        if (walker->Open(m_path.c_str(), lexstore::ACCESS_READ) == LEX_OK) m_walker = std::move(walker);
    }
    lexstore::tools::FoldedSearcher searcher(word);
    if (m_walker) {
        const lexstore::LexResult walked =
            m_walker->VisitKeys([&](uint32_t index, std::u16string_view key) { searcher.Consider(index, key); });
        *unreadable = walked != LEX_OK;
        return searcher.Result();
    }
    *unreadable = false;
    return lexstore::tools::SearchFolded(word, keyCount, [&](uint32_t index, std::u16string* key) {
        if (readKey(index, key)) return true;
        *unreadable = true;
        return false;
    });
}

}  // namespace lexquery
