// The MATCH strategies: which headwords of a database a word matches.
#pragma once

#include "server/database.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lexd {

struct StrategyInfo {
    const char* name;
    const char* description;
};

// Every strategy, in the order SHOW STRAT lists them.
const std::vector<StrategyInfo>& Strategies();
// The strategy "." stands for.
const char* DefaultStrategy();

enum class MatchOutcome { Matched, UnknownStrategy, BadPattern };

// Positions in database.Headwords(), ascending, of the headwords that word
// matches under strategy (a name from Strategies() or "."); no more than
// limit of them.
MatchOutcome MatchHeadwords(const Database& database, const std::string& strategy, const std::string& word,
                            size_t limit, std::vector<uint32_t>* positions);

// The soundex code of a word (a letter and three digits; accents dropped,
// letters outside A-Z ignored), empty when it has no letter A-Z.
std::string Soundex(const std::string& word);

}  // namespace lexd
