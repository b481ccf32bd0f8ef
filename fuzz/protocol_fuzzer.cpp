// lexd's protocol on arbitrary client input: the bytes are cut into lines
// as the connection cuts them (at LF, at most 1024 octets) and answered by
// one session over a small dictionary. No input may crash it, and every
// answer must be whole lines within the protocol's limit.
#include "server/database.h"
#include "server/engine_set.h"
#include "server/response_text.h"
#include "server/session.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

lexd::Catalog& SharedCatalog() {
    static lexd::Catalog* catalog = [] {
        auto* made = new lexd::Catalog;
        std::string error;
        auto database = lexd::Database::Load("words", LEXD_FUZZ_DICTIONARY, &error);
        if (database == nullptr) std::abort();
        made->databases.push_back(std::move(database));
        made->maxAnswerOctets = 1 << 16;
        return made;
    }();
    return *catalog;
}

void CheckAnswer(const std::string& answer) {
    if (answer.size() < 2 || answer.compare(answer.size() - 2, 2, "\r\n") != 0) std::abort();
    size_t start = 0;
    while (start < answer.size()) {
        const size_t end = answer.find("\r\n", start);
        if (end == std::string::npos || end + 2 - start > lexd::kMaxLineOctets) std::abort();
        start = end + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lexd::Catalog& catalog = SharedCatalog();
    static lexd::EngineSet engines(catalog.databases);
    lexd::Session session(catalog, engines);
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos || end - start + 1 > lexd::kMaxLineOctets) return 0;  // the connection ends here
        bool close = false;
        CheckAnswer(session.Answer(input.substr(start, end - start), &close));
        if (close) return 0;
        start = end + 1;
    }
    return 0;
}
