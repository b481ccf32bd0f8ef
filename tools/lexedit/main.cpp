// lexedit: creates and edits updatable stores (a data file and its .IDX
// index) from the command line.
#include "command_line.h"
#include "platform.h"
#include "search_engine_update.h"
#include "store_locks.h"
#include "utf.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lexedit {
namespace {

using lexstore::CSearchEngineUpdate;
using lexstore::LexResult;
using lexstore::tools::Utf16ToUtf8;
using lexstore::tools::Utf8ToUtf16;

const char kUsage[] =
    "usage: lexedit STORE [COMMAND [ARGUMENTS]]\n"
    "\n"
    "Opens the updatable store STORE (its data file; the index is STORE's name\n"
    "with the extension IDX), creating it when neither file exists, runs\n"
    "COMMAND and writes the index. Without a command, reads commands from\n"
    "standard input, one a line, and writes the index at the end. Another\n"
    "lexedit working on the same store is waited for.\n"
    "\n"
    "Commands:\n"
    "  add KEY TEXT [TAG]       a new entry (TEXT is stored as UTF-16LE)\n"
    "  replace KEY TEXT [TAG]   new text for the entry of KEY\n"
    "  delete KEY               removes the entry of KEY\n"
    "  user-data TEXT           the store's user data\n"
    "  list                     every entry: index, key, tag, text\n"
    "  flush                    writes the index now\n";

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

class Editor {
public:
    explicit Editor(CSearchEngineUpdate& store) : m_store(store) {}

    bool Run(const std::vector<std::string>& words) {
        if (words.empty()) return true;
        const std::string& command = words[0];
        if ((command == "add" || command == "replace") && (words.size() == 3 || words.size() == 4)) {
            const uint32_t tag = words.size() == 4 ? static_cast<uint32_t>(std::strtoul(words[3].c_str(), nullptr, 0)) : 0;
            return command == "add" ? Add(words[1], words[2], tag) : Replace(words[1], words[2], tag);
        }
        if (command == "delete" && words.size() == 2) return Delete(words[1]);
        if (command == "user-data" && words.size() == 2) {
            const std::vector<uint8_t> data(words[1].begin(), words[1].end());
            return Report(m_store.SetUserData(data.data(), static_cast<uint32_t>(data.size())), "user-data");
        }
        if (command == "list" && words.size() == 1) return List();
        if (command == "flush" && words.size() == 1) return Report(m_store.Flush(), "flush");
        std::fprintf(stderr, "lexedit: unknown command or bad arguments: %s (lexedit --help)\n", command.c_str());
        return false;
    }

private:
    bool Report(LexResult result, const std::string& what) {
        if (result == LEX_OK) return true;
        std::fprintf(stderr, "lexedit: %s: %s\n", what.c_str(), Describe(result));
        return false;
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
        const std::vector<uint8_t> data = Utf16Bytes(text);
        uint32_t index = 0;
        return Report(m_store.AddEntry(Utf8ToUtf16(key).c_str(), &index, data.data(),
                                       static_cast<uint32_t>(data.size()), tag),
                      key);
    }

    bool Replace(const std::string& key, const std::string& text, uint32_t tag) {
        uint32_t index = 0;
        if (!Locate(key, &index)) return false;
        const std::vector<uint8_t> data = Utf16Bytes(text);
        return Report(m_store.ReplaceEntry(index, data.data(), static_cast<uint32_t>(data.size()), tag), key);
    }

    bool Delete(const std::string& key) {
        uint32_t index = 0;
        return Locate(key, &index) && Report(m_store.DeleteEntry(index), key);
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

    CSearchEngineUpdate& m_store;
};

std::vector<std::string> SplitFields(const std::string& line) {
    // Tabs separate fields, so keys and texts may hold spaces.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    if (fields.size() == 1) {  // a command line without tabs: words
        fields.clear();
        size_t at = 0;
        while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
            const size_t end = line.find(' ', at);
            fields.push_back(line.substr(at, end - at));
            at = end;
        }
    }
    return fields;
}

// One lexedit at a time works on a store: a second one waits until the
// first has written its index, then edits what the first left, so that
// neither batch is lost. The session lock lies on the data file, which must
// exist first: a new store is created before the lock is taken.
bool StartSession(const std::u16string& path, const std::string& name, lexstore::platform::File* session) {
    using namespace lexstore::platform;
    if (!QueryPathAttributes(path.c_str()).exists) {
        CSearchEngineUpdate creator;
        creator.Open(path.c_str(), 0xC0000000);  // a failure shows at the real open below
    }
    if (!session->Open(path.c_str(), FileAccess::ReadWrite, FileShare::ReadWrite, FileCreation::OpenExisting)) {
        return true;  // no data file to lock: the open below reports why
    }
    if (session->Lock(lexstore::kSessionLockOffset, lexstore::kLockLength, 0)) return true;
    std::fprintf(stderr, "lexedit: %s: waiting for another lexedit to finish\n", name.c_str());
    return session->Lock(lexstore::kSessionLockOffset, lexstore::kLockLength, kWaitForever);
}

int Run(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::u16string path = Utf8ToUtf16(args[0]);
    lexstore::platform::File session;
    if (!StartSession(path, args[0], &session)) {
        std::fprintf(stderr, "lexedit: %s: cannot wait for other editors\n", args[0].c_str());
        return 1;
    }
    CSearchEngineUpdate store;
    if (const LexResult result = store.Open(path.c_str(), 0xC0000000); result != LEX_OK) {
        std::fprintf(stderr, "lexedit: %s: %s\n", args[0].c_str(), Describe(result));
        return 1;
    }
    Editor editor(store);
    bool ok = true;
    if (args.size() > 1) {
        ok = editor.Run(std::vector<std::string>(args.begin() + 1, args.end()));
    } else {
        char chunk[4096];
        std::string line;
        while (std::fgets(chunk, sizeof chunk, stdin) != nullptr) {
            line += chunk;
            if (line.back() != '\n') continue;
            line.pop_back();
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ok = editor.Run(SplitFields(line)) && ok;
            line.clear();
        }
        if (!line.empty()) ok = editor.Run(SplitFields(line)) && ok;
    }
    if (const LexResult result = store.Flush(); result != LEX_OK) {
        std::fprintf(stderr, "lexedit: flush: %s\n", Describe(result));
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace lexedit

int main(int argc, char** argv) { return lexedit::Run(lexstore::tools::CommandLineArguments(argc, argv)); }
