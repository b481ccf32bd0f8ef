// Sample dictionaries of the independent writer that the readers' tests share:
// one set of entries written in layouts the compiler never uses, and an
// IP-address dictionary with every form of entry text.
#pragma once

#include "writers/dictionary_image.h"

#include <string>
#include <vector>

namespace lexstore::writers {

// Keys in key order with case twins, a prefix chain, letters outside A-Z,
// and empty contents, the last of which ends the data area when records
// follow entry order.
std::vector<DictionaryEntry> SampleEntries();

struct NamedLayout {
    const char* name;
    DictionaryLayout layout;
};

// Block codecs and odd block sizes, one key per leaf and large buckets,
// areas and records in reverse, shared records, user data of zero bytes.
std::vector<NamedLayout> SampleLayouts();

// The elements an IP-address dictionary's entry text carries around its
// placeholders, as the engine finds and rewrites them.
std::u16string IpEntryText(const std::u16string& word, const std::u16string& baseForm,
                           const std::u16string& rest);

struct SampleRange {
    const char* form;
    IpRangeEntry range;
};

// One range per form of entry text: the compiler's (the range's start in
// decimal, with and without a terminator), no word element, placeholders of
// 1, 2, 11, 12 and 15 units, two of different lengths, and no text at all.
std::vector<SampleRange> SampleRanges();

}  // namespace lexstore::writers
