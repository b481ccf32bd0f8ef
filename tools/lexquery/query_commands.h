// How lexquery carries out what its command line asks: the dictionaries it
// names opened together, each answering the words or commands given, read
// from standard input when none are, or one file verified on its own.
#pragma once

#include "lexquery/answer_output.h"
#include "lexquery/query_session.h"
#include "lexstore.h"

#include <string>
#include <vector>

namespace lexquery {

// The open dictionaries of one call, each answering under its title when
// there are several.
class Dictionaries {
public:
    explicit Dictionaries(bool json) : m_json(json) {}

    void Add(ILexStore& store, const std::string& file, const Output& output) {
        m_sessions.emplace_back(store, file, output);
    }

    bool Empty() const { return m_sessions.empty(); }

    // True when any dictionary answered.
    bool Run(const std::vector<std::string>& words, bool headword);

private:
    bool m_json;
    std::vector<Session> m_sessions;
};

// Opens every dictionary the arguments name: a missing one or one that
// cannot be opened is an error, files in a folder that are not
// dictionaries are passed over.
bool OpenAll(LexStoreGetServiceFn getService, const std::vector<std::string>& paths, const Output& output,
             Dictionaries* dictionaries);

// Commands from standard input, a line each; on a terminal with a prompt,
// help and quit.
bool RunInteractive(Dictionaries& dictionaries, bool json);

// Checks FILE's structure with the library's own format code rather than
// through the store object, which reads only what a query reaches. The
// exit status: 0 when it passes.
int Verify(const std::string& file, bool json);

}  // namespace lexquery
