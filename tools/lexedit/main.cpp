// lexedit: creates and edits updatable stores (a data file and its .IDX
// index) from the command line.
#include "common/command_line.h"
#include "common/console_input.h"
#include "common/options.h"
#include "common/utf.h"
#include "lexedit/batch_line.h"
#include "lexedit/store_editor.h"
#include "platform/platform.h"
#include "update/search_engine_update.h"
#include "update/store_locks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace lexedit {
namespace {

using lexstore::CSearchEngineUpdate;
using lexstore::LexResult;
using lexstore::tools::IsValidUtf8;
using lexstore::tools::Utf8ToUtf16;

const char kUsage[] =
    "Usage: lexedit STORE create [STORE-ID]\n"
    "   or: lexedit STORE [COMMAND [ARGUMENTS]]\n"
    "   or: lexedit --help | --version\n"
    "\n"
    "Opens the updatable store STORE (its data file; the index is STORE's name\n"
    "with the extension IDX), runs COMMAND and writes the index. Without a\n"
    "command, reads commands from standard input, one a line (with a prompt on\n"
    "a terminal; help lists them, quit ends), and writes the index at the end.\n"
    "Another lexedit working on the same store is waited for. list, wildcard\n"
    "and similar given as COMMAND open the store for reading only.\n"
    "\n"
    "Commands:\n"
    "  create [STORE-ID]        makes a new, empty store (only this command does);\n"
    "                           its id is drawn from the clock unless given (a\n"
    "                           number as for TAG), so that a store can be made\n"
    "                           again byte for byte\n"
    "  add KEY TEXT [TAG]       a new entry (TEXT is stored as UTF-16LE; TAG is a\n"
    "                           number from 0 to 4294967295, decimal or 0x hex)\n"
    "  replace KEY TEXT [TAG]   new text for the entry of KEY (it keeps its tag\n"
    "                           unless TAG is given)\n"
    "  delete KEY               removes the entry of KEY\n"
    "  user-data TEXT           the store's user data\n"
    "  list                     every entry: index, key, tag, text\n"
    "  flush                    writes the index now\n"
    "  wildcard PATTERN         keys matching PATTERN (* and ?), as the store\n"
    "                           answers: an updatable store does not search\n"
    "                           patterns, and lexedit says so (exit 1)\n"
    "  similar WORD             keys one edit away from WORD; likewise\n"
    "\n"
    "On standard input, fields are separated by tabs when a line holds one (so\n"
    "keys and texts may hold spaces), else by spaces. A field may be quoted:\n"
    "\"red apple\", \"\" (empty); inside quotes \\\" is a quote. In every field\n"
    "\\n is a line break, \\t a tab and \\\\ a backslash (as in lexbuild's TSV); a\n"
    "backslash before anything else, a NUL byte or text that is not UTF-8 is an\n"
    "error: the line is reported with its number and nothing of it is done.\n"
    "\n"
    "Ctrl-C stops the reading of standard input: lexedit writes the index with\n"
    "the edits made so far, says how many, and exits with 130.\n"
    "\n"
    "Options (before STORE; -- ends them, for a STORE whose name starts with -):\n";

const char kCommandsHelp[] =
    "add KEY TEXT [TAG] | replace KEY TEXT [TAG] | delete KEY | user-data TEXT\n"
    "list | flush | wildcard PATTERN | similar WORD\n"
    "fields: tabs or spaces, \"quoted\"; escapes \\n \\t \\\\\n"
    "quit ends, and writes the index (so does Ctrl-C)\n";

// How a batch ended.
enum class BatchEnd { Done, Failed, Interrupted };

// Runs the commands of standard input, a line each; a line that cannot be
// read is reported with its number and nothing of it is done. On a
// terminal with a prompt, help and quit. Ctrl-C stops the reading.
BatchEnd RunBatch(Editor& editor) {
    const bool terminal = lexstore::tools::StdinIsTerminal();
    lexstore::tools::TakeStdinAsBytes();
    lexstore::tools::CatchInterrupts();
    bool ok = true;
    unsigned lineNumber = 0;
    std::string line;
    for (;;) {
        if (terminal) {
            std::fputs("lexedit> ", stdout);
            std::fflush(stdout);
        }
        const bool read = lexstore::tools::ReadInputLine(stdin, &line);
        // A line cut short by Ctrl-C is not run.
        if (lexstore::tools::Interrupted()) return BatchEnd::Interrupted;
        if (!read) break;
        editor.SetPlace("line " + std::to_string(++lineNumber) + ": ");
        std::vector<std::string> fields;
        std::string error;
        if (!ParseBatchLine(line, &fields, &error)) {
            std::fprintf(stderr, "lexedit: line %u: %s\n", lineNumber, error.c_str());
            ok = false;
            continue;
        }
        if (terminal && fields.size() == 1 && (fields[0] == "quit" || fields[0] == "exit")) break;
        if (terminal && fields.size() == 1 && fields[0] == "help") {
            std::fputs(kCommandsHelp, stdout);
            continue;
        }
        ok = editor.Run(fields) && ok;
        std::fflush(stdout);
    }
    if (terminal) std::fputs("\n", stdout);
    return ok ? BatchEnd::Done : BatchEnd::Failed;
}

// After Ctrl-C: the edits made so far are written, as at the end of the
// input, and one line says so. Exit status 130, as for a program that
// SIGINT ended.
int EndInterrupted(Editor& editor) {
    constexpr int kInterruptedStatus = 130;
    const unsigned edits = editor.UnwrittenEdits();
    const std::string made = std::to_string(edits) + (edits == 1 ? " edit" : " edits") +
                             " made since the index was last written";
    if (edits == 0) {
        std::fprintf(stderr, "lexedit: interrupted: no edits to write\n");
    } else if (const LexResult result = editor.WriteIndex(); result == LEX_OK) {
        std::fprintf(stderr, "lexedit: interrupted: wrote the %s\n", made.c_str());
    } else {
        std::fprintf(stderr, "lexedit: interrupted: could not write the %s: %s\n", made.c_str(), Describe(result));
    }
    return kInterruptedStatus;
}

// Makes a new, empty store: only when neither of its files is there.
int Create(const std::u16string& path, const std::string& name, const std::optional<uint32_t>& storeId) {
    if (lexstore::platform::QueryPathAttributes(path.c_str()).exists) {
        std::fprintf(stderr, "lexedit: %s: exists already\n", name.c_str());
        return 1;
    }
    CSearchEngineUpdate store;
    if (storeId) store.SetNewStoreId(*storeId);
    if (const LexResult result = store.Open(path.c_str(), 0xC0000000); result != LEX_OK) {
        std::fprintf(stderr, "lexedit: %s: cannot create: %s\n", name.c_str(), Describe(result));
        return 1;
    }
    if (const LexResult result = store.Flush(); result != LEX_OK) {
        std::fprintf(stderr, "lexedit: %s: %s\n", name.c_str(), Describe(result));
        return 1;
    }
    return 0;
}

// One lexedit at a time works on a store: a second one waits until the
// first has written its index, then edits what the first left, so that
// neither batch is lost. The session lock lies on the data file.
bool StartSession(const std::u16string& path, const std::string& name, lexstore::platform::File* session) {
    using namespace lexstore::platform;
    if (!session->Open(path.c_str(), FileAccess::ReadWrite, FileShare::ReadWrite, FileCreation::OpenExisting)) {
        return true;  // no data file to lock: the open below reports why
    }
    if (session->Lock(lexstore::kSessionLockOffset, lexstore::kLockLength, 0)) return true;
    std::fprintf(stderr, "lexedit: %s: waiting for another lexedit to finish\n", name.c_str());
    return session->Lock(lexstore::kSessionLockOffset, lexstore::kLockLength, kWaitForever);
}

// The options come before STORE; what follows it is the command's own.
const lexstore::tools::Option kOptions[] = {
    {"--help", "-h", nullptr, "this text"},
    {"--version", nullptr, nullptr, "the version of lexedit"},
};
constexpr size_t kHelpColumn = 14;

std::string Usage() { return kUsage + lexstore::tools::OptionsHelp(kOptions, kHelpColumn); }

// Reads the options before STORE. Gives the exit status when they settle
// the run (help, version, or a fault), else nothing, with the operands in
// *args.
std::optional<int> ReadOptions(const std::vector<std::string>& all, std::vector<std::string>* args) {
    std::vector<lexstore::tools::Argument> parsed;
    std::string error;
    if (!lexstore::tools::ParseArguments(all, kOptions, {.anywhere = false}, &parsed, &error)) {
        std::fprintf(stderr, "lexedit: %s (lexedit --help)\n", error.c_str());
        return 2;
    }
    for (const lexstore::tools::Argument& argument : parsed) {
        if (argument.Is("--help")) {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        }
        if (argument.Is("--version")) {
            std::printf("lexedit %s\n", LEXSTORE_VERSION);
            return 0;
        }
        args->push_back(argument.value);
    }
    if (args->empty()) {
        std::fputs(Usage().c_str(), stderr);
        return 2;
    }
    return std::nullopt;
}

// STORE create [STORE-ID].
int CreateCommand(const std::vector<std::string>& args) {
    uint32_t storeId = 0;
    if (args.size() == 3 && !ParseTag(args[2], &storeId)) {
        std::fprintf(stderr, "lexedit: %s: the store id must be a number from 0 to 4294967295: %s\n",
                     args[0].c_str(), args[2].c_str());
        return 1;
    }
    return Create(Utf8ToUtf16(args[0]), args[0], args.size() == 3 ? std::optional<uint32_t>(storeId) : std::nullopt);
}

// Runs command on the store at path (named name), or the commands of
// standard input when it is empty, and writes the index after an edit.
int Edit(const std::u16string& path, const std::string& name, const std::vector<std::string>& command) {
    // Commands that only read need no more than reading: they work on a
    // store that cannot be written, and wait for no other editor.
    const bool reads =
        !command.empty() && (command[0] == "list" || command[0] == "wildcard" || command[0] == "similar");
    lexstore::platform::File session {lexstore::platform::Environment {}};
    if (!reads && !StartSession(path, name, &session)) {
        std::fprintf(stderr, "lexedit: %s: cannot wait for other editors\n", name.c_str());
        return 1;
    }
    CSearchEngineUpdate store;
    if (const LexResult result = store.Open(path.c_str(), reads ? lexstore::ACCESS_READ : 0xC0000000);
        result != LEX_OK) {
        std::fprintf(stderr, "lexedit: %s: %s\n", name.c_str(), Describe(result));
        return 1;
    }
    Editor editor(store);
    if (reads) return editor.Run(command) ? 0 : 1;
    BatchEnd end = BatchEnd::Done;
    if (command.empty()) {
        end = RunBatch(editor);
        if (end == BatchEnd::Interrupted) return EndInterrupted(editor);
    } else if (!editor.Run(command)) {
        end = BatchEnd::Failed;
    }
    if (const LexResult result = editor.WriteIndex(); result != LEX_OK) {
        std::fprintf(stderr, "lexedit: flush: %s\n", Describe(result));
        return 1;
    }
    return end == BatchEnd::Done ? 0 : 1;
}

int Run(const std::vector<std::string>& all) {
    std::vector<std::string> args;
    if (const std::optional<int> status = ReadOptions(all, &args)) return *status;
    if ((args.size() == 2 || args.size() == 3) && args[1] == "create") return CreateCommand(args);
    const std::u16string path = Utf8ToUtf16(args[0]);
    // A mistyped name must not become a new store.
    if (!lexstore::platform::QueryPathAttributes(path.c_str()).exists) {
        std::fprintf(stderr, "lexedit: %s: no such store (lexedit %s create makes one)\n", args[0].c_str(),
                     args[0].c_str());
        return 1;
    }
    const std::vector<std::string> command(args.begin() + 1, args.end());
    for (const std::string& word : command) {
        if (!IsValidUtf8(word)) {
            std::fprintf(stderr, "lexedit: not valid UTF-8: %s\n", word.c_str());
            return 1;
        }
    }
    return Edit(path, args[0], command);
}

}  // namespace
}  // namespace lexedit

int main(int argc, char** argv) { return lexedit::Run(lexstore::tools::CommandLineArguments(argc, argv)); }
