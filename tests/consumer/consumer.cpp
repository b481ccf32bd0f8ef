// A program built against an installed lexstore, as a host's own build would
// be: it links the library, opens a compiled dictionary through the public
// interface and prints the text of one entry (its ASCII characters).
// Usage: consumer DICTIONARY WORD (ASCII). Exit 0 found, 1 no such word,
// 2 the dictionary cannot be used.
#include <lexstore.h>

#include <cstdio>
#include <string>

namespace {

std::u16string Widen(const char* ascii) {
    std::u16string wide;
    for (; *ascii != '\0'; ++ascii) wide += static_cast<char16_t>(static_cast<unsigned char>(*ascii));
    return wide;
}

int LookUp(ILexStore& store, const char* dictionary, const char* word) {
    if (store.Open(Widen(dictionary).c_str(), LEXSTORE_ACCESS_READ) != 0 || store.IsOpen() != 1) {
        std::fprintf(stderr, "consumer: cannot open %s\n", dictionary);
        return 2;
    }
    // Find may write into the key (IP-address dictionaries), so it gets room.
    std::u16string key = Widen(word);
    key.resize(key.size() < 16 ? 16 : key.size());
    uint32_t index = 0, match = 0;
    if (store.Find(key.data(), &index, &match) != 0 || match != LEXSTORE_MATCH_EXACT) {
        std::printf("no entry for %s\n", word);
        return 1;
    }
    void* entry = nullptr;
    uint32_t total = 0, tag = 0;
    if (store.GetEntry(index, &tag, &total, 0, 0, &entry) != 0) {
        std::fprintf(stderr, "consumer: entry %u cannot be read\n", index);
        return 2;
    }
    // The entry's text is UTF-16LE (with trailing NULs on some entries);
    // this program prints the ASCII part of it.
    std::string text;
    const auto* bytes = static_cast<const unsigned char*>(entry);
    for (uint32_t i = 0; i + 1 < total; i += 2) {
        const unsigned unit = bytes[i] | (bytes[i + 1] << 8);
        if (unit == 0) break;
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    store.FreeBuffer(entry);
    std::printf("%s: %s\n", word, text.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: consumer DICTIONARY WORD\n");
        return 2;
    }
    Initialize();
    ILexStore* store = nullptr;
    int result = 2;
    if (GetService(&store) == 0 && store != nullptr) {
        result = LookUp(*store, argv[1], argv[2]);
        store->Close();
    }
    // The last Uninitialize releases the store object.
    Uninitialize();
    return result;
}
