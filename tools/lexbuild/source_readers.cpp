/*
 * Helpers the readers share: the shape of their messages, reading a whole file, a capped list of
 * input errors, and recognising a file of another kind by its leading bytes. ReadText joins the
 * reading and the recognising, so that one message covers the whole input.
 */
#include "lexbuild/source_readers.h"

#include "lexbuild/reader_support.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#include "common/utf.h"

namespace lexbuild {

std::string AtLine(const std::string& path, size_t line, std::string_view what) {
    return path + ":" + std::to_string(line) + ": " + std::string(what);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool FailWhole(InputErrors* errors, std::string message) {
    errors->Add(std::move(message));
    return false;
}

bool ReadText(const std::string& path, std::string* data, InputErrors* errors) {
    std::string error;
    if (!ReadFileBytes(path, data, &error)) return FailWhole(errors, error);
    const std::string kind = ForeignFileKind(*data);
    // The sentence ForeignFileKind returns is prefixed with the path, as the other messages are.
    if (!kind.empty()) return FailWhole(errors, path + ": " + kind);
    return true;
}

bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* error) {
    // A caller may pass a null error to learn only whether the read succeeded.
    const auto fail = [error](std::string message) {
        if (error != nullptr) *error = std::move(message);
        return false;
    };
    std::ifstream in(lexstore::tools::PathFromUtf8(path), std::ios::binary);
    if (!in) return fail(path + ": cannot open");
    std::string data;
    std::error_code unknown;
    // The size is only used to reserve space. If it is unknown or above 4 GiB, the file is still
    // read in full.
    const auto size = std::filesystem::file_size(lexstore::tools::PathFromUtf8(path), unknown);
    if (!unknown && size <= std::numeric_limits<uint32_t>::max()) data.reserve(static_cast<size_t>(size));
    char buffer[64 * 1024];
    // The last, partial read sets failbit but leaves gcount above 0, so its bytes are still
    // appended. The loop ends on a read that returns nothing.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        data.append(buffer, static_cast<size_t>(in.gcount()));
    }
    // A folder opens fine on POSIX and only fails here.
    if (in.bad()) return fail(path + ": cannot read");
    *bytes = std::move(data);
    return true;
}

bool InputErrors::Add(std::string message) {
    // With the default limit of 20, the 21st message is dropped and marks the list as truncated.
    // That call returns false.
    if (m_messages.size() >= m_limit) {
        m_truncated = true;
        return false;
    }
    m_messages.push_back(std::move(message));
    return true;
}

std::string InputErrors::Text() const {
    std::string text;
    for (const std::string& message : m_messages) {
        if (!text.empty()) text += '\n';
        text += message;
    }
    if (m_truncated) text += "\n... and more (only the first " + std::to_string(m_limit) + " errors are shown)";
    return text;
}

std::string ForeignFileKind(std::string_view bytes) {
    // Prefixes are tested in this order, and the first that matches decides. A UTF-16 byte-order
    // mark is recognised in either byte order.
    if (bytes.starts_with("\x1F\x8B")) {
        return "this is gzip-compressed (the text of a dictd database?); give the database's "
               ".index file, with --format dictd";
    }
    if (bytes.starts_with("WHXI")) return "this is a compiled dictionary already (lexquery reads it)";
    if (bytes.starts_with("WHXU")) return "this is the index of an updatable store (lexedit edits it)";
    if (bytes.starts_with("10ep")) return "this is a package archive (lexpack --list shows what it holds)";
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return "this is UTF-16 text; lexbuild reads UTF-8";
    }
    return {};
}

}  // namespace lexbuild
