// The folded search over every key: through the engine's key walk where it
// can, since a GetKey through the library for each key costs many times as
// much (the library's interface hands out one key at a time, each in a
// buffer of its own, and every one reads an entry record and a key through
// the block cache).
#include "lexquery/folded_lookup.h"

#include "common/utf.h"
#include "common/word_folding.h"
#include "general/search_engine_general.h"

namespace lexquery {
namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool IsAsciiLetterOrDigit(char16_t c) {
    const char16_t lower = AsciiLower(c);
    return (lower >= u'a' && lower <= u'z') || (lower >= u'0' && lower <= u'9');
}

}  // namespace

FoldedLookup::FoldedLookup(const std::string& file, uint32_t keyCount, ReadKey readKey)
    : m_path(lexstore::tools::Utf8ToUtf16(file)), m_keyCount(keyCount), m_readKey(std::move(readKey)) {}
FoldedLookup::FoldedLookup(FoldedLookup&&) noexcept = default;
FoldedLookup::~FoldedLookup() = default;

bool FoldedLookup::Walk(uint32_t first, const std::function<bool(uint32_t, std::u16string_view)>& visit) {
    if (!m_opened) {
        m_opened = true;
        auto walker = std::make_unique<lexstore::CSearchEngineGeneral>();
        if (walker->Open(m_path.c_str(), lexstore::ACCESS_READ) == LEX_OK) m_walker = std::move(walker);
    }
    if (m_walker) return m_walker->VisitKeys(first, visit) == LEX_OK;
    bool readable = true;
    std::u16string key;
    for (uint32_t index = first; index < m_keyCount; ++index) {
        if (!m_readKey(index, &key)) {
            readable = false;
        } else if (!visit(index, key)) {
            break;
        }
    }
    return readable;
}

lexstore::tools::FoldedSearch FoldedLookup::Search(const std::u16string& word, bool* unreadable) {
    lexstore::tools::FoldedSearcher searcher(word);
    *unreadable = !Walk(0, [&](uint32_t index, std::u16string_view key) {
        searcher.Consider(index, key);
        return true;
    });
    return searcher.Result();
}

std::vector<uint32_t> FoldedLookup::LooselyAlike(const std::u16string& word, uint32_t first) {
    std::vector<uint32_t> alike;
    const std::u16string caseWord = lexstore::tools::FoldCase(word);
    const std::u16string looseWord = lexstore::tools::FoldLoosely(word);
    if (looseWord.empty() || !IsAsciiLetterOrDigit(word[0])) return alike;
    const char16_t lead = AsciiLower(word[0]);
    std::u16string caseRoom, looseRoom;
    Walk(first, [&](uint32_t index, std::u16string_view key) {
        // Keys are sorted ignoring the case of ASCII letters: those that
        // begin with the same one lie together.
        if (key.empty() || AsciiLower(key[0]) != lead) return false;
        const lexstore::tools::FoldedForms forms = lexstore::tools::FoldBoth(key, &caseRoom, &looseRoom);
        if (forms.loose == looseWord && forms.caseFolded != caseWord) alike.push_back(index);
        return true;
    });
    return alike;
}

}  // namespace lexquery
