#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lexstore::tools {
namespace {

TEST(SplitFields, TabsOrSpacesAndQuotes) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"add apple  fruit ", {"add", "apple", "fruit"}},
        {"add\tred apple\ta fruit", {"add", "red apple", "a fruit"}},  // tabs: spaces belong to the fields
        {"add\t\tx\t", {"add", "", "x", ""}},                           // every tab ends a field
        {"wildcard \"hacker *\"", {"wildcard", "hacker *"}},
        {"add \"\" text", {"add", "", "text"}},
        {"add \"say \\\"hi\\\"\" \"a\\\\b\"", {"add", "say \"hi\"", "a\\b"}},
        {"add\t\"x y\"\tz", {"add", "x y", "z"}},
        {"add a\"b", {"add", "a\"b"}},                                  // a quote inside a word is text
        {"add \\n", {"add", "\\n"}},                                    // outside quotes a backslash is text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> fields {"stale"};
        std::string error;
        EXPECT_TRUE(SplitFields(c.line, &fields, &error)) << error;
        EXPECT_EQ(fields, c.fields);
    }
}

// Fields of lexedit's batch: the escapes of lexbuild's sources, in quotes
// and out of them.
TEST(SplitFields, EscapesEverywhere) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;  // empty: refused
    };
    const Case cases[] = {
        {"add k a\\nb", {"add", "k", "a\nb"}},
        {"add\tk\ta\\tb\\\\c", {"add", "k", "a\tb\\c"}},
        {"add \"x\\ny\" \"a\\\\b\" \"say \\\"hi\\\"\"", {"add", "x\ny", "a\\b", "say \"hi\""}},
        {"add \"\\\\n\"", {"add", "\\n"}},  // an escaped backslash starts no escape
        {"add k a\\q", {}},
        {"add k a\\", {}},
        {"add \"a\\qb\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> fields;
        std::string error;
        EXPECT_EQ(SplitFields(c.line, &fields, &error, FieldEscapes::Everywhere), !c.fields.empty()) << error;
        if (!c.fields.empty()) {
            EXPECT_EQ(fields, c.fields);
        }
    }
}

TEST(SplitFields, RefusesBrokenQuotes) {
    for (const char* line : {"add \"open", "add \"a\"b", "add\t\"a\"b\tc", "\"\\\""}) {
        SCOPED_TRACE(line);
        std::vector<std::string> fields;
        std::string error;
        EXPECT_FALSE(SplitFields(line, &fields, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace lexstore::tools
