// One client's conversation: a command line in, the whole answer out. Knows
// nothing of sockets, so that the protocol is tested and fuzzed on its own.
#pragma once

#include "server/database.h"
#include "server/engine_set.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lexd {

// What all sessions share: the databases (read-only) and the counters.
struct Catalog {
    std::vector<std::unique_ptr<Database>> databases;
    std::string host = "localhost";
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // Bounds on one answer: its octets (definitions past it are left out),
    // and the headwords one database may contribute to a MATCH.
    size_t maxAnswerOctets = 4 << 20;
    size_t maxMatches = 5000;
    std::atomic<uint64_t> connections {0};
    std::atomic<uint64_t> commands {0};
};

class Session {
public:
    Session(Catalog& catalog, EngineSet& engines);

    // The banner a client receives on connecting.
    std::string Greeting();
    // The answer to one line (without its LF); *close is set when the
    // connection ends after it.
    std::string Answer(const std::string& line, bool* close);

private:
    std::string Define(const std::string& database, const std::string& word);
    std::string Match(const std::string& database, const std::string& strategy, const std::string& word);
    std::string Show(const std::vector<std::string>& words);
    std::string Status();
    // A text body (with the MIME header when the client asked for it).
    std::string Body(const std::string& text) const;
    // The databases a name stands for: one, or every one for "*" and "!".
    bool Select(const std::string& name, std::vector<size_t>* which) const;

    Catalog& m_catalog;
    EngineSet& m_engines;
    bool m_mime = false;
    uint64_t m_messageId;
};

}  // namespace lexd
