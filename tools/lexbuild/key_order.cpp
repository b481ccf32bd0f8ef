// Checking the keys, sorting the entries by them, and refusing two alike.
#include "lexbuild/key_order.h"

#include "collation/string_compare.h"
#include "common/utf.h"
#include "lexbuild/writer_support.h"

#include <algorithm>

namespace lexbuild {
namespace {

// Enough of a long key to find it by in its source.
constexpr size_t kKeyShownInMessages = 60;

std::string Quoted(const std::u16string& key) {
    return "\"" + lexstore::tools::Utf16ToUtf8(key) + "\"";
}

// "origin: what", or what alone for an entry whose origin is not known.
std::string AtOrigin(const std::string& origin, const std::string& what) {
    return origin.empty() ? what : origin + ": " + what;
}

bool CheckCount(size_t count, std::string* error) {
    if (count == 0) {
        *error = "no entries to compile";
        return false;
    }
    if (count > 0x1FFFFFFF) {
        *error = "too many entries";
        return false;
    }
    return true;
}

// What is wrong with one key; empty when nothing is.
std::string KeyFault(const std::u16string& key, const BuildOptions& options) {
    const uint32_t limit = options.maxKeyLength == 0 ? kLongestKeyAllowed : options.maxKeyLength;
    if (key.size() > limit) {
        return "key too long (" + std::to_string(key.size()) + " units, at most " + std::to_string(limit) +
               (options.maxKeyLength == 0 ? ", the most a dictionary holds and --max-key-length allows)"
                                          : " by --max-key-length)") +
               ": " + Quoted(key.substr(0, kKeyShownInMessages)) + (key.size() > kKeyShownInMessages ? "..." : "");
    }
    if (key.find(u'\0') != std::u16string::npos) return "key holds a NUL character: " + Quoted(key);
    return {};
}

// Fails on the first key, in the source's order, that the file cannot hold.
bool CheckKeys(const EntrySource& source, const BuildOptions& options, std::string* error) {
    for (size_t i = 0; i < source.Count(); ++i) {
        const std::string fault = KeyFault(source.Key(i), options);
        if (fault.empty()) continue;
        *error = AtOrigin(source.Origin(i), fault);
        return false;
    }
    return true;
}

// Keys equal up to case stay together; among them the exact order decides,
// so the file is the same whatever order the input had.
void SortKeys(const EntrySource& source, const BuildOptions& options, std::vector<uint32_t>* order) {
    const size_t count = source.Count();
    lexstore::CStringCompareCRT folding, exact;
    folding.SetFlags(lexstore::kFlagsStringSortIgnoreCase);
    exact.SetFlags(lexstore::kFlagsStringSort);
    ReportProgress(options, "sorting", 0, count);
    order->resize(count);
    for (size_t i = 0; i < count; ++i) (*order)[i] = static_cast<uint32_t>(i);
    std::sort(order->begin(), order->end(), [&](uint32_t a, uint32_t b) {
        const std::u16string& left = source.Key(a);
        const std::u16string& right = source.Key(b);
        const int32_t folded = folding.Compare(left.c_str(), right.c_str());
        return folded != 0 ? folded < 0 : exact.Compare(left.c_str(), right.c_str()) < 0;
    });
    ReportProgress(options, "sorting", count, count);
}

// Identical keys are neighbours once sorted; the later of the two entries
// is the one named.
bool CheckNoDuplicates(const EntrySource& source, const std::vector<uint32_t>& order, std::string* error) {
    for (size_t i = 1; i < order.size(); ++i) {
        if (source.Key(order[i]) == source.Key(order[i - 1])) {
            *error = AtOrigin(source.Origin(std::max(order[i], order[i - 1])),
                              "duplicate key: " + Quoted(source.Key(order[i])));
            return false;
        }
    }
    return true;
}

}  // namespace

bool SortAndCheckKeys(const EntrySource& source, const BuildOptions& options, std::vector<uint32_t>* order,
                      std::string* error) {
    if (!CheckCount(source.Count(), error) || !CheckKeys(source, options, error)) return false;
    SortKeys(source, options, order);
    return CheckNoDuplicates(source, *order, error);
}

}  // namespace lexbuild
