// The compiler's steps in order: check the options and the keys, lay the image out, write the file.
#include "lexbuild/dictionary_writer.h"

#include "format/compressor.h"
#include "lexbuild/dictionary_file.h"
#include "lexbuild/image_layout.h"
#include "lexbuild/ip_dictionary.h"
#include "lexbuild/key_order.h"

#include <algorithm>

namespace lexbuild {
namespace {

// Checks each bound in a fixed order and reports only the first one broken, leaving error
// untouched on success. The block size may be 1 up to 64u << 20 = 67108864 bytes. The bucket size
// must fit 16 bits.
bool CheckOptions(const BuildOptions& options, std::string* error) {
    if (options.codec != lexstore::kCodecStored && options.codec != lexstore::kCodecZlib) {
        *error = "the codec must be 0 (stored) or 1 (zlib)";
    } else if (options.blockSize == 0 || options.blockSize > (64u << 20)) {
        *error = "the block size must be between 1 and 64 MiB";
    } else if (options.bucketSize == 0 || options.bucketSize > 0xFFFF) {
        *error = "the bucket size must be between 1 and 65535";
    } else if (options.maxKeyLength > kLongestKeyAllowed) {
        *error = "the longest key allowed must be at most " + std::to_string(kLongestKeyAllowed) + " units";
    } else if (options.userData.size() > (1u << 30)) {
        *error = "the user data must stay under 1 GiB";
    } else {
        return true;
    }
    return false;
}

// Runs the steps in order, stopping at the first that fails. The options are checked before any
// key is read, and order receives the entry indices in key order for LayOut.
bool Compile(const EntrySource& source, const BuildOptions& options,
             const std::vector<uint8_t>& rangeBlock, ByteSink* sink, std::string* error) {
    std::vector<uint32_t> order;
    if (!CheckOptions(options, error) || !SortAndCheckKeys(source, options, &order, error)) return false;
    Layout layout;
    if (!LayOut(source, order, options, &layout, error)) return false;
    // WriteFile does not take order, so assigning an empty vector releases its memory before the
    // file is written.
    order = {};
    return WriteFile(source, layout, static_cast<uint32_t>(source.Count()), options, rangeBlock, sink, error);
}

}  // namespace

bool BuildDictionary(const EntrySource& source, const BuildOptions& options, ByteSink* sink,
                     std::string* error) {
    // An empty range block makes HeaderFor choose the plain version and subheader, and FinishFile
    // then appends nothing after the image.
    return Compile(source, options, {}, sink, error);
}

bool BuildDictionary(const std::vector<SourceEntry>& entries, const BuildOptions& options,
                     std::vector<uint8_t>* file, std::string* error) {
    // MemorySink clears file before the build starts, and its Append and Overwrite always succeed.
    MemorySink sink(file);
    return BuildDictionary(EntryList(entries), options, &sink, error);
}

bool BuildIpDictionary(const std::vector<IpRange>& ranges, const BuildOptions& options,
                       ByteSink* sink, std::string* error) {
    // An invalid option is reported before an empty range list. Compile checks the options again.
    if (!CheckOptions(options, error)) return false;
    if (ranges.empty()) {
        *error = "no ranges to compile";
        return false;
    }
    // The starts come back sorted, so equal starts are neighbours. For example, {5, 9, 9} makes
    // adjacent_find stop at the first 9.
    const std::vector<uint32_t> starts = SortedStarts(ranges);
    if (std::adjacent_find(starts.begin(), starts.end()) != starts.end()) {
        *error = "two ranges start at the same address";
        return false;
    }
    const std::vector<SourceEntry> entries = IpEntries(ranges);
    return Compile(EntryList(entries), options, RangeBlock(starts), sink, error);
}

bool BuildIpDictionary(const std::vector<IpRange>& ranges, const BuildOptions& options,
                       std::vector<uint8_t>* file, std::string* error) {
    MemorySink sink(file);
    return BuildIpDictionary(ranges, options, &sink, error);
}

}  // namespace lexbuild
