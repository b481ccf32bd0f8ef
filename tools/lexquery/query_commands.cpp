/*
 * Carries out a parsed command line: OpenAll turns each path into store objects, Dictionaries
 * keeps one Session per opened file, and Dictionaries::Run hands the same words to each in the
 * order they were added. RunInteractive feeds Dictionaries::Run one line of standard input at a
 * time. Verify stands apart and checks one file through CheckWholeFile, with no store object. Run
 * on an empty Dictionaries answers nothing and returns false.
 */
#include "lexquery/query_commands.h"

#include "common/command_line.h"
#include "common/console_input.h"
#include "common/utf.h"
#include "format/file_check.h"
#include "lexquery/dictionary_files.h"
#include "lexquery/query_options.h"
#include "lexquery/whole_file_check.h"

#include <cstdio>

namespace lexquery {

bool Dictionaries::Run(const std::vector<std::string>& words, bool headword) {
    bool answered = false;
    for (Session& session : m_sessions) {
        // A heading is printed only when several dictionaries answer, and stdout is flushed so
        // that the heading comes out before anything the session writes to stderr.
        if (m_sessions.size() > 1) {
            PrintDictionaryHeading(m_json, session.Title(), session.File());
            std::fflush(stdout);
        }
        // A failing session does not stop the others; with two dictionaries and a word only in the
        // second, the result is still true.
        if (session.Run(words, headword)) answered = true;
        // Flushed so that this session's complaints appear before the next heading.
        std::fflush(stderr);
    }
    return answered;
}

bool OpenAll(LexStoreGetServiceFn getService, const std::vector<std::string>& paths, const Output& output,
             Dictionaries* dictionaries) {
    for (const std::string& path : paths) {
        if (!PathExists(path)) {
            Complain(output.json, path + ": no such file");
            return false;
        }
        const std::vector<std::string> files = DictionaryFiles(path);
        // A path counts as a folder unless DictionaryFiles gives back exactly that path: "a.dict"
        // giving {"a.dict"} is a single file, so a failed open is an error, while files in a
        // folder that do not open are skipped.
        const bool folder = files.size() != 1 || files[0] != path;
        size_t opened = 0;
        for (const std::string& file : files) {
            ILexStore* store = nullptr;
            const std::u16string wide = lexstore::tools::Utf8ToUtf16(file);
            // A nonzero result from either call, a null store, or a store that does not report
            // itself open all count as a failed open.
            if (getService(&store) != 0 || store == nullptr ||
                store->Open(reinterpret_cast<const lex_char*>(wide.c_str()), LEXSTORE_ACCESS_READ) != 0 ||
                store->IsOpen() == 0) {
                if (folder) continue;
                Complain(output.json, file + " is not a dictionary that can be opened");
                return false;
            }
            dictionaries->Add(*store, file, output);
            ++opened;
        }
        // Reached for a folder in which no file opened, or a folder that holds no files.
        if (opened == 0) {
            Complain(output.json, path + ": no dictionary in this folder");
            return false;
        }
    }
    return true;
}

bool RunInteractive(Dictionaries& dictionaries, bool json) {
    const bool terminal = lexstore::tools::StdinIsTerminal();
    lexstore::tools::TakeStdinAsBytes();
    bool ok = true;
    std::string line;
    for (;;) {
        if (terminal) {
            std::fputs("lexquery> ", stdout);
            std::fflush(stdout);
        }
        if (!lexstore::tools::ReadInputLine(stdin, &line)) break;
        std::vector<std::string> words;
        std::string error;
        // A line that cannot be split marks the whole run as failed, but the loop goes on to the
        // next line.
        if (!lexstore::tools::SplitFields(line, &words, &error)) {
            Complain(json, error);
            ok = false;
            continue;
        }
        // quit, exit and help are recognised only on a terminal; from a pipe they reach the
        // dictionaries, where Session::Run treats a non-command word as a headword to look up.
        if (terminal && words.size() == 1 && (words[0] == "quit" || words[0] == "exit")) break;
        if (terminal && words.size() == 1 && words[0] == "help") {
            std::fputs(kCommandsHelp, stdout);
            continue;
        }
        // headword is false here, so lines read from standard input cannot force a headword; once
        // any line fails, ok stays false.
        if (!dictionaries.Run(words, false)) ok = false;
        std::fflush(stdout);
    }
    // Ends the prompt line so the shell starts on a fresh line after quit or end of input.
    if (terminal) std::fputs("\n", stdout);
    return ok;
}

int Verify(const std::string& file, bool json) {
    const lexstore::FileCheck check = CheckWholeFile(file);
    PrintCheck(json, file, check);
    return check.Passed() ? 0 : 1;
}

}  // namespace lexquery
