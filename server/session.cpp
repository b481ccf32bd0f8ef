/*
 * Answers DICT commands for one client, one line at a time. Answer parses a line, dispatches on
 * the upper-cased command word, and returns the full reply text; close is set only for QUIT.
 * DEFINE and MATCH pick databases through Select, find headwords with MatchHeadwords, read entry
 * texts through this thread's EngineSet, and keep the reply near the catalog's maxAnswerOctets.
 * The catalog's counters are shared across threads; the MIME option is kept per session.
 */
#include "server/session.h"

#include "server/command_parser.h"
#include "server/response_text.h"
#include "server/strategies.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace lexd {
namespace {

const char kOk[] = "250 ok\r\n";

// Sent through Body, so it gets the same line endings, dot-stuffing and MIME header as any other
// text body.
const char kHelp[] =
    "DEFINE database word         -- look up word in database\n"
    "MATCH database strategy word -- match word in database using strategy\n"
    "SHOW DB                      -- list all accessible databases\n"
    "SHOW DATABASES               -- list all accessible databases\n"
    "SHOW STRAT                   -- list available matching strategies\n"
    "SHOW STRATEGIES              -- list available matching strategies\n"
    "SHOW INFO database           -- provide information about the database\n"
    "SHOW SERVER                  -- provide site-specific information\n"
    "OPTION MIME                  -- use MIME headers\n"
    "CLIENT info                  -- identify client to server\n"
    "STATUS                       -- display timing information\n"
    "HELP                         -- display this help information\n"
    "QUIT                         -- terminate connection\n"
    "\n"
    "Database * looks in every database, ! in each in turn until one has the word.\n"
    "Strategy . is the server's default (lev).\n";

// The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Shared by the sessions of every thread; the atomic increment gives each session its own id for
// the greeting.
std::atomic<uint64_t> g_nextMessageId {1};

}  // namespace

Session::Session(Catalog& catalog, EngineSet& engines)
    : m_catalog(catalog), m_engines(engines), m_messageId(g_nextMessageId++) {}

// The message id in angle brackets is the greeting's msg-id; <mime> tells the client that OPTION
// MIME is accepted.
std::string Session::Greeting() {
    return "220 " + m_catalog.host + " lexd " LEXD_VERSION " <mime> <" + std::to_string(m_messageId) + "@" +
           m_catalog.host + ">\r\n";
}

// After OPTION MIME, each body opens with headers and a blank line.
std::string Session::Body(const std::string& text) const {
    std::string out;
    if (m_mime) out = "Content-type: text/plain; charset=utf-8\r\nContent-transfer-encoding: 8bit\r\n\r\n";
    AppendTextBody(out, text);
    return out;
}

// "*" and "!" select every database in catalog order. The result is false only for a name that
// matches no database, so a wildcard over an empty catalog still returns true.
bool Session::Select(const std::string& name, std::vector<size_t>* which) const {
    which->clear();
    const auto& databases = m_catalog.databases;
    for (size_t i = 0; i < databases.size(); ++i) {
        if (name == "*" || name == "!" || databases[i]->Name() == name) which->push_back(i);
    }
    return !which->empty() || name == "*" || name == "!";
}

std::string Session::Answer(const std::string& line, bool* close) {
    *close = false;
    ++m_catalog.commands;
    const ParsedLine parsed = ParseCommandLine(line);
    switch (parsed.problem) {
    case LineProblem::None: break;
    case LineProblem::Empty: return "500 syntax error, command not recognized\r\n";
    case LineProblem::OpenQuote: return "501 syntax error, illegal parameters\r\n";
    case LineProblem::ControlCharacter:
    case LineProblem::NotUtf8: return "500 syntax error, command not recognized\r\n";
    }
    const std::vector<std::string>& words = parsed.words;
    // Empty lines return above, so words holds at least one word here.
    const std::string command = Upper(words[0]);
    const size_t arguments = words.size() - 1;
    if (command == "DEFINE") {
        if (arguments != 2) return "501 syntax error, illegal parameters\r\n";
        return Define(words[1], words[2]);
    }
    if (command == "MATCH") {
        if (arguments != 3) return "501 syntax error, illegal parameters\r\n";
        return Match(words[1], words[2], words[3]);
    }
    if (command == "SHOW") return Show(words);
    if (command == "CLIENT") return arguments >= 1 ? kOk : "501 syntax error, illegal parameters\r\n";
    if (command == "STATUS") return Status();
    if (command == "HELP") return "113 help text follows\r\n" + Body(kHelp) + kOk;
    if (command == "OPTION") {
        if (arguments == 1 && Upper(words[1]) == "MIME") {
            m_mime = true;
            return kOk;
        }
        return "501 syntax error, illegal parameters\r\n";
    }
    if (command == "QUIT") {
        *close = true;
        return "221 bye\r\n";
    }
    if (command == "AUTH" || command == "SASLAUTH" || command == "SASLRESP") {
        return "502 command not implemented\r\n";
    }
    return "500 syntax error, command not recognized\r\n";
}

std::string Session::Define(const std::string& name, const std::string& word) {
    std::vector<size_t> which;
    if (!Select(name, &which)) return "550 invalid database, use \"SHOW DB\" for list of databases\r\n";
    std::string definitions;
    size_t count = 0;
    std::vector<uint32_t> positions;
    for (size_t database : which) {
        const Database& served = *m_catalog.databases[database];
        // Up to maxMatches positions from each database; entries that cannot be read are skipped
        // and not counted.
        MatchHeadwords(served, "exact", word, m_catalog.maxMatches, &positions);
        for (uint32_t position : positions) {
            const Headword& headword = served.Headwords()[position];
            std::string text;
            if (!m_engines.EntryText(database, headword.entry, &text)) continue;
            std::string definition = "151 " + Quoted(headword.key) + " " + served.Name() + " " +
                                     Quoted(served.Description()) + "\r\n" + Body(text);
            // The answer stays within its bound: later definitions are left out.
            if (count > 0 && definitions.size() + definition.size() > m_catalog.maxAnswerOctets) break;
            definitions += definition;
            ++count;
        }
        // For "!", the first database that produced a definition ends the search.
        if (count > 0 && name == "!") break;
        if (definitions.size() > m_catalog.maxAnswerOctets) break;
    }
    // No definition read, whether nothing matched or no entry could be read, gives 552.
    if (count == 0) return "552 no match\r\n";
    return "150 " + std::to_string(count) + " definitions retrieved\r\n" + definitions + kOk;
}

std::string Session::Match(const std::string& name, const std::string& strategy, const std::string& word) {
    std::vector<size_t> which;
    if (!Select(name, &which)) return "550 invalid database, use \"SHOW DB\" for list of databases\r\n";
    std::string list;
    size_t count = 0;
    std::vector<uint32_t> positions;
    for (size_t database : which) {
        const Database& served = *m_catalog.databases[database];
        // An unknown strategy or a bad pattern ends the whole command at the first database
        // searched, without a partial list.
        switch (MatchHeadwords(served, strategy, word, m_catalog.maxMatches, &positions)) {
        case MatchOutcome::Matched: break;
        case MatchOutcome::UnknownStrategy:
            return "551 invalid strategy, use \"SHOW STRAT\" for a list of strategies\r\n";
        case MatchOutcome::BadPattern: return "501 syntax error, illegal parameters\r\n";
        }
        // Each headword once, though several entries may share it.
        std::set<std::string> listed;
        for (uint32_t position : positions) {
            const std::string& key = served.Headwords()[position].key;
            if (!listed.insert(key).second) continue;
            list += served.Name() + " " + Quoted(key) + "\n";
            ++count;
        }
        if (count > 0 && name == "!") break;
        // The bound is checked only between databases, so the list can pass it by one database's
        // matches.
        if (list.size() > m_catalog.maxAnswerOctets) break;
    }
    if (count == 0) return "552 no match\r\n";
    // count is the number of lines listed, not the number of positions found.
    return "152 " + std::to_string(count) + " matches found\r\n" + Body(list) + kOk;
}

std::string Session::Show(const std::vector<std::string>& words) {
    const std::string what = words.size() >= 2 ? Upper(words[1]) : "";
    // Each SHOW form must have exactly the number of words given, or the command gets 501.
    if ((what == "DB" || what == "DATABASES") && words.size() == 2) {
        const auto& databases = m_catalog.databases;
        if (databases.empty()) return "554 no databases present\r\n";
        std::string list;
        for (const auto& database : databases) list += database->Name() + " " + Quoted(database->Description()) + "\n";
        return "110 " + std::to_string(databases.size()) + " databases present\r\n" + Body(list) + kOk;
    }
    if ((what == "STRAT" || what == "STRATEGIES") && words.size() == 2) {
        std::string list;
        for (const StrategyInfo& strategy : Strategies()) list += std::string(strategy.name) + " " + Quoted(strategy.description) + "\n";
        return "111 " + std::to_string(Strategies().size()) + " strategies available\r\n" + Body(list) + kOk;
    }
    if (what == "INFO" && words.size() == 3) {
        // Names are compared as given, case and all.
        for (const auto& database : m_catalog.databases) {
            if (database->Name() != words[2]) continue;
            const std::string text = "Database " + database->Name() + ": " + database->Description() +
                                     "\nFile: " + database->Path() + "\nHeadwords: " +
                                     std::to_string(database->Headwords().size()) + "\n";
            return "112 database information follows\r\n" + Body(text) + kOk;
        }
        return "550 invalid database, use \"SHOW DB\" for list of databases\r\n";
    }
    if (what == "SERVER" && words.size() == 2) {
        // Uptime is counted from catalog.started on the steady clock, so changes to the wall clock
        // do not affect it.
        const auto up = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_catalog.started);
        const std::string text = "lexd " LEXD_VERSION " on " + m_catalog.host + ", up " + std::to_string(up.count()) +
                                 " seconds, serving " + std::to_string(m_catalog.databases.size()) +
                                 " databases; " + std::to_string(m_catalog.connections.load()) +
                                 " connections so far.\n";
        return "114 server information follows\r\n" + Body(text) + kOk;
    }
    return "501 syntax error, illegal parameters\r\n";
}

// The counters are read one at a time from atomics, so under load they need not describe one
// single instant.
std::string Session::Status() {
    const auto up = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_catalog.started);
    return "210 status [up " + std::to_string(up.count()) + "s, " + std::to_string(m_catalog.connections.load()) +
           " connections, " + std::to_string(m_catalog.commands.load()) + " commands]\r\n";
}

}  // namespace lexd
