/*
 * Checks one batch line for NUL bytes and then for valid UTF-8, and only then splits it into
 * fields, with escapes honoured in every field.
 */
#include "lexedit/batch_line.h"

#include "common/command_line.h"
#include "common/utf.h"

namespace lexedit {

bool ParseBatchLine(const std::string& line, std::vector<std::string>* fields, std::string* error) {
    fields->clear();
    // Keys and texts end at a NUL in the store.
    if (const size_t nul = line.find('\0'); nul != std::string::npos) {
        *error = "a NUL byte at column " + std::to_string(nul + 1);
        return false;
    }
    if (!lexstore::tools::IsValidUtf8(line)) {
        *error = "not valid UTF-8";
        return false;
    }
    return lexstore::tools::SplitFields(line, fields, error, lexstore::tools::FieldEscapes::Everywhere);
}

}  // namespace lexedit
