#include "common/command_line.h"

#include "common/text_escapes.h"
#include "common/utf.h"

#include <algorithm>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace lexstore::tools {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) args.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide[i])));
    LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

namespace {

// Reads a quoted field that starts at line[at] (the opening quote); at ends
// after the closing quote. With escapes everywhere, \\ stays for the
// unescaping of the whole field.
bool ReadQuoted(const std::string& line, size_t& at, std::string* field, std::string* error, FieldEscapes escapes) {
    for (++at; at < line.size(); ++at) {
        char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\')) {
            if (line[at + 1] == '\\' && escapes == FieldEscapes::Everywhere) *field += c;
            c = line[++at];
        }
        *field += c;
    }
    *error = "a quote is not closed";
    return false;
}

}  // namespace

bool SplitFields(const std::string& line, std::vector<std::string>* fields, std::string* error, FieldEscapes escapes) {
    fields->clear();
    const bool byTabs = line.find('\t') != std::string::npos;
    const char separator = byTabs ? '\t' : ' ';
    size_t at = 0;
    for (;;) {
        // Runs of spaces are one separator, and leading or trailing spaces
        // none; every tab ends a field, so tabs can leave fields empty.
        if (!byTabs) {
            at = line.find_first_not_of(' ', at);
            if (at == std::string::npos) return true;
        }
        std::string field;
        if (at < line.size() && line[at] == '"') {
            if (!ReadQuoted(line, at, &field, error, escapes)) return false;
            if (at < line.size() && line[at] != separator) {
                *error = "text after a closing quote";
                return false;
            }
        } else {
            const size_t end = std::min(line.find(separator, at), line.size());
            field = line.substr(at, end - at);
            at = end;
        }
        if (escapes == FieldEscapes::Everywhere) {
            std::string escaped = std::move(field);
            if (!Unescape(escaped, &field, error)) return false;
        }
        fields->push_back(std::move(field));
        if (at >= line.size()) return true;
        ++at;  // past the separator
    }
}

}  // namespace lexstore::tools
