// lexedit: creates and edits updatable stores (a data file and its .IDX
// index) from the command line.
#include "batch_line.h"
#include "command_line.h"
#include "console_input.h"
#include "numbers.h"
#include "options.h"
#include "platform.h"
#include "search_engine_update.h"
#include "store_locks.h"
#include "utf.h"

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
using lexstore::tools::Utf16ToUtf8;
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

const char* Describe(LexResult result) {
    switch (result) {
    case LEX_E_NOTFOUND: return "no such key";
    case LEX_E_BADINDEX: return "no such entry";
    case LEX_E_DUPLICATE: return "the key exists already";
    case LEX_E_INVALIDARG: return "invalid argument (keys have at most 255 characters)";
    case LEX_E_INVALIDFILE: return "not a valid store";
    case LEX_E_IO: return "the files cannot be read or written";
    case LEX_E_CONFLICT: return "another writer changed the store; nothing was written";
    case LEX_E_OUTOFMEMORY: return "out of memory";
    case LEX_E_NOTSUPPORTED:
        return "an updatable store does not answer this search; compiled dictionaries do (list shows every entry)";
    default: return "failed";
    }
}

std::vector<uint8_t> Utf16Bytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t unit : Utf8ToUtf16(text)) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// A whole unsigned 32-bit number, decimal or 0x hexadecimal.
bool ParseTag(const std::string& text, uint32_t* tag) {
    return lexstore::tools::ReadNumber(text, tag) == lexstore::tools::NumberRead::Ok;
}

class Editor {
public:
    explicit Editor(CSearchEngineUpdate& store) : m_store(store) {}

    // Where the next command comes from, for its messages: "line 3: " in a
    // batch, nothing on the command line.
    void SetPlace(const std::string& place) { m_place = place; }
    // Edits made since the index was last written.
    unsigned UnwrittenEdits() const { return m_unwritten; }

    bool Run(const std::vector<std::string>& words) {
        if (words.empty()) return true;
        const std::string& command = words[0];
        if ((command == "add" || command == "replace") && (words.size() == 3 || words.size() == 4)) {
            std::optional<uint32_t> tag;
            if (words.size() == 4) {
                uint32_t parsed = 0;
                if (!ParseTag(words[3], &parsed)) {
                    return Complain(words[1] + ": the tag must be a number from 0 to 4294967295: " + words[3]);
                }
                tag = parsed;
            }
            return command == "add" ? Add(words[1], words[2], tag.value_or(0)) : Replace(words[1], words[2], tag);
        }
        if (command == "delete" && words.size() == 2) return Delete(words[1]);
        if (command == "user-data" && words.size() == 2) {
            const std::vector<uint8_t> data(words[1].begin(), words[1].end());
            return Edited(Report(m_store.SetUserData(data.data(), static_cast<uint32_t>(data.size())), "user-data"));
        }
        if (command == "list" && words.size() == 1) return List();
        if (command == "flush" && words.size() == 1) return Report(WriteIndex(), "flush");
        if ((command == "wildcard" || command == "similar") && words.size() == 2) {
            return Search(command == "similar", words[1]);
        }
        return Complain("unknown command or bad arguments: " + command + " (lexedit --help)");
    }

    LexResult WriteIndex() {
        const LexResult result = m_store.Flush();
        if (result == LEX_OK) m_unwritten = 0;
        return result;
    }

private:
    bool Complain(const std::string& message) {
        std::fprintf(stderr, "lexedit: %s%s\n", m_place.c_str(), message.c_str());
        return false;
    }

    bool Report(LexResult result, const std::string& what) {
        return result == LEX_OK || Complain(what + ": " + Describe(result));
    }

    bool Edited(bool done) {
        m_unwritten += done ? 1 : 0;
        return done;
    }

    // The index of the entry whose key is exactly key.
    bool Locate(const std::string& key, uint32_t* index) {
        std::u16string probe = Utf8ToUtf16(key);
        uint32_t match = 0;
        const LexResult result = m_store.Find(probe.data(), index, &match);
        if (result == LEX_OK && match == lexstore::MatchExact) return true;
        return Report(result == LEX_OK ? LEX_E_NOTFOUND : result, key);
    }

    bool Add(const std::string& key, const std::string& text, uint32_t tag) {
        // The store marks deleted records with an empty key: such an entry
        // would be gone at once.
        if (key.empty()) return Complain("add: a key cannot be empty");
        const std::vector<uint8_t> data = Utf16Bytes(text);
        uint32_t index = 0;
        return Edited(Report(m_store.AddEntry(Utf8ToUtf16(key).c_str(), &index, data.data(),
                                              static_cast<uint32_t>(data.size()), tag),
                             key));
    }

    // Without a tag the entry keeps the one it has.
    bool Replace(const std::string& key, const std::string& text, std::optional<uint32_t> tag) {
        uint32_t index = 0;
        if (!Locate(key, &index)) return false;
        if (!tag) {
            uint32_t size = 0, kept = 0;
            if (!Report(m_store.GetEntry(index, nullptr, &size, &kept), key)) return false;
            tag = kept;
        }
        const std::vector<uint8_t> data = Utf16Bytes(text);
        return Edited(Report(m_store.ReplaceEntry(index, data.data(), static_cast<uint32_t>(data.size()), *tag), key));
    }

    bool Delete(const std::string& key) {
        uint32_t index = 0;
        return Locate(key, &index) && Edited(Report(m_store.DeleteEntry(index), key));
    }

    bool List() {
        lexstore::StoreInfo info {};
        if (!Report(m_store.GetInfo(&info), "list")) return false;
        for (uint32_t i = 0; i < info.entryCount; ++i) {
            char16_t key[lexstore::kKeyUnits] = {};
            uint32_t size = sizeof key, tag = 0;
            if (m_store.GetKey(i, key, &size) != LEX_OK) continue;  // deleted
            size = 0;
            m_store.GetEntry(i, nullptr, &size, &tag);
            std::vector<uint8_t> data(size);
            if (size > 0 && m_store.GetEntry(i, data.data(), &size, &tag) != LEX_OK) continue;
            std::u16string text;
            for (size_t b = 0; b + 1 < data.size(); b += 2) text += static_cast<char16_t>(data[b] | (data[b + 1] << 8));
            std::printf("%u\t%s\t%u\t%s\n", i, Utf16ToUtf8(key).c_str(), tag, Utf16ToUtf8(text).c_str());
        }
        return true;
    }

    // The store's own answer, whatever it is: the engine decides what a
    // store offers.
    bool Search(bool similar, const std::string& text) {
        const std::u16string query = Utf8ToUtf16(text);
        uint32_t indexes[100] = {};
        int32_t count = 100;
        const LexResult result = similar ? m_store.FindSimilar(query.c_str(), 0, 1, &count, indexes)
                                         : m_store.FindWildcard(query.c_str(), 0, 1, &count, indexes);
        if (!Report(result, similar ? "similar" : "wildcard")) return false;
        for (int32_t i = 0; i < count; ++i) {
            char16_t key[lexstore::kKeyUnits] = {};
            uint32_t size = sizeof key;
            if (m_store.GetKey(indexes[i], key, &size) == LEX_OK) {
                std::printf("%u\t%s\n", indexes[i], Utf16ToUtf8(key).c_str());
            }
        }
        return true;
    }

    CSearchEngineUpdate& m_store;
    std::string m_place;
    unsigned m_unwritten = 0;
};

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
    lexstore::platform::File session;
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
