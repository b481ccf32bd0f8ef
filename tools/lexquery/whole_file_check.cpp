// Whole-file checks for verify and for the reports of damage.
#include "lexquery/whole_file_check.h"

#include "collation/string_compare.h"
#include "common/utf.h"
#include "format/dictionary_format.h"
#include "general/dictionary_check.h"
#include "platform/platform.h"
#include "update/index_format.h"
#include "update/path_analyzer.h"
#include "update/store_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace lexquery {
namespace {

using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

// The file's size and its bytes: all of them when whole, else no more than
// content already holds (enough to recognise a magic without reading a
// large data file).
bool ReadFile(const std::u16string& path, uint64_t* size, std::vector<uint8_t>* content, bool whole) {
    // Read access with a read-write share mode, so the file can be opened even while another
    // process holds it open.
    lexstore::platform::File file {lexstore::platform::Environment {}};
    if (!file.Open(path.c_str(), lexstore::platform::FileAccess::Read, lexstore::platform::FileShare::ReadWrite,
                   lexstore::platform::FileCreation::OpenExisting) ||
        !file.Size(size)) {
        return false;
    }
    // Unless whole, the read is capped at content's current size: CheckWholeFile sizes it to the
    // magic, so only that prefix is read, and a file shorter than the magic leaves content shorter
    // and fails the magic comparison.
    const uint64_t wanted = whole ? *size : std::min<uint64_t>(*size, content->size());
    // A size that size_t cannot hold cannot fit in a vector, so it is reported as a failed read
    // instead of being truncated.
    if (wanted > SIZE_MAX) return false;
    try {
        content->resize(static_cast<size_t>(wanted));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // An empty file or prefix skips the read and counts as read.
    return wanted == 0 || file.ReadAt(0, content->data(), wanted);
}

}  // namespace

lexstore::FileCheck CheckWholeFile(const std::string& file) {
    const std::u16string path = Utf8ToUtf16(file);
    // Sized to the magic so that the first ReadFile reads just enough bytes to compare against it.
    std::vector<uint8_t> content(sizeof lexstore::kDictionaryMagic);
    uint64_t size = 0;
    lexstore::FileCheck check;
    lexstore::CPathAnalyzer analyzer;
    const bool analyzed = analyzer.Analyze(path.c_str());
    std::u16string extension;
    // The extension is case-folded so that the comparison with u"idx" below ignores case; the loop
    // does not run when the analysis failed.
    for (const char16_t* unit = analyzer.Extension(); analyzed && *unit != u'\0'; ++unit) {
        extension += lexstore::CrtFoldCase(*unit);
    }
    if (!ReadFile(path, &size, &content, false)) {
        check.problem = "file: cannot be read";
    } else if (content.size() == sizeof lexstore::kDictionaryMagic &&
               std::memcmp(content.data(), lexstore::kDictionaryMagic, content.size()) == 0) {
        // The whole file is read only once the magic matches; because the prefix read already
        // worked, a failure here is reported as the file being too large.
        check = ReadFile(path, &size, &content, true) ? lexstore::CheckDictionary(content.data(), size)
                                                      : lexstore::FileCheck {"file: too large to check in memory", ""};
    } else if (extension == u"idx") {
        check.problem = "file: an index file; verify the store's data file, beside it";
    } else if (!analyzed) {
        check.problem = "file: no WHXI magic, and no store index can be named for it";
    } else {
        // The index path is the data file's directory and base name with IDX appended; the
        // journal's path adds its suffix to that.
        const std::u16string indexPath = std::u16string(analyzer.Directory()) + analyzer.BaseName() + u"IDX";
        const std::u16string journalPath = indexPath + lexstore::kJournalSuffix;
        std::vector<uint8_t> index, journal;
        uint64_t indexSize = 0, journalSize = 0;
        if (!ReadFile(indexPath, &indexSize, &index, true)) {
            check.problem = "file: no WHXI magic, and no store index " + Utf16ToUtf8(indexPath) + " beside it";
        } else if (!lexstore::platform::QueryPathAttributes(journalPath.c_str()).exists) {
            check = lexstore::CheckStore(index.data(), indexSize, size);
        } else if (!ReadFile(journalPath, &journalSize, &journal, true)) {
            check.problem = "file: the journal " + Utf16ToUtf8(journalPath) + " beside the index cannot be read";
        } else {
            check = lexstore::CheckStoreWithJournal(index.data(), indexSize, journal.data(), journalSize, size);
        }
    }
    return check;
}

std::string DamageMessage(const std::string& file) {
    const lexstore::FileCheck check = CheckWholeFile(file);
    // A passing check means no damage explains the failed query, so the check's summary is
    // reported with a read failure.
    if (check.Passed()) return file + ": cannot be read (" + check.summary + ")";
    // The check names a block as "block N at file offset X: why".
    unsigned long long block = 0, offset = 0;
    // The place is the text before the first ": ", or the whole problem when there is none.
    std::string place = check.problem.substr(0, check.problem.find(": "));
    // For example, "block 3 at file offset 4096: …" becomes "block 3 at offset 4096", while a
    // problem such as "file: cannot be read" keeps "file".
    if (std::sscanf(place.c_str(), "block %llu at file offset %llu", &block, &offset) == 2) {
        place = "block " + std::to_string(block) + " at offset " + std::to_string(offset);
    }
    return file + ": damaged (" + place + "; lexquery " + file + " verify shows more)";
}

}  // namespace lexquery
