/*
 * Tests ParseArguments against a fixed table of four options, OptionNumber on an option's value
 * and the column layout of OptionsHelp. Describe turns each parse into strings, so one expectation
 * checks the order, the option each word matched and its value. The rules choose whether options
 * are still seen after an operand, and whether single-dash words that name no option count as
 * operands.
 */
#include "common/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lexstore::tools {
namespace {

// Two options take a value (--output, also -o, and --block-size) and two are flags. The
// OptionNumber test takes the second entry by index, so the order matters.
const Option kOptions[] = {
    {"--output", "-o", "FILE", "the file to write"},
    {"--block-size", nullptr, "N", "bytes per block"},
    {"--json", nullptr, nullptr, "JSON lines\nerrors included"},
    {"--help", "-h", nullptr, "this text"},
};

// An argument as "option=value", "option" for a flag, or "value" for an
// operand ("|value" when it came after --), for comparing whole parses.
std::vector<std::string> Describe(const std::vector<Argument>& parsed) {
    std::vector<std::string> out;
    for (const Argument& argument : parsed) {
        // An argument without an option is an operand, and the bar marks one that came after --,
        // so the expectations also show where option parsing stopped.
        if (argument.option == nullptr) {
            out.push_back((argument.afterDashes ? "|" : "") + argument.value);
        } else {
            // The long name is printed even when the short one was typed, so -o and --output
            // describe alike.
            out.push_back(argument.option->name + (argument.option->value ? "=" + argument.value : ""));
        }
    }
    return out;
}

TEST(ParseArguments, OptionsValuesAndOperandsInTheirOrder) {
    struct Case {
        std::vector<std::string> args;
        OptionRules rules;
        std::vector<std::string> parsed;
    };
    // Default rules, options only before the first operand, and single-dash words that are no
    // option taken as operands; --bogus is still refused under the last.
    const OptionRules anywhere;
    const OptionRules beforeOperands {.anywhere = false};
    const OptionRules dashWords {.dashWordsAreOperands = true};
    const Case cases[] = {
        {{"in.tsv", "-o", "out.dic"}, anywhere, {"in.tsv", "--output=out.dic"}},
        {{"--output", "out.dic", "in.tsv"}, anywhere, {"--output=out.dic", "in.tsv"}},
        {{"--output=a=b.dic"}, anywhere, {"--output=a=b.dic"}},     // the first = ends the name
        {{"--output="}, anywhere, {"--output="}},                   // an empty value is a value
        {{"-o", "--json"}, anywhere, {"--output=--json"}},         // a value may look like an option
        {{"--json", "-", "x"}, anywhere, {"--json", "-", "x"}},    // a lone dash is an operand
        {{"a", "--", "--json", "-o"}, anywhere, {"a", "|--json", "|-o"}},
        {{"--", "--"}, anywhere, {"|--"}},                          // only the first -- ends options
        {{"-h", "store", "add", "--json", "-o"}, beforeOperands, {"--help", "store", "add", "--json", "-o"}},
        {{"f.dic", "neighbours", "5", "-1", "-h"}, dashWords, {"f.dic", "neighbours", "5", "-1", "--help"}},
        {{"-ism", "--json"}, dashWords, {"-ism", "--json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<Argument> parsed;
        std::string error;
        // ASSERT ends the test at the first failed parse, so Describe never reads a parse that was
        // refused.
        ASSERT_TRUE(ParseArguments(c.args, kOptions, c.rules, &parsed, &error)) << error;
        EXPECT_EQ(Describe(parsed), c.parsed);
    }
}

// Each refusal names the word as typed, up to the = of a long name.
TEST(ParseArguments, ErrorsNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        OptionRules rules;
        std::string error;
    };
    const Case cases[] = {
        {{"in.tsv", "--frobnicate"}, {}, "unknown option --frobnicate"},
        {{"--frobnicate=3"}, {}, "unknown option --frobnicate"},
        {{"-x"}, {}, "unknown option -x"},
        {{"--outputs", "x"}, {}, "unknown option --outputs"},  // no guessing from a prefix
        {{"--bogus"}, {.dashWordsAreOperands = true}, "unknown option --bogus"},
        {{"in.tsv", "-o"}, {}, "-o needs a value"},
        {{"--block-size"}, {}, "--block-size needs a value"},
        {{"--json=yes"}, {}, "--json takes no value"},
        {{"-o=x"}, {}, "unknown option -o=x"},  // = splits long names only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<Argument> parsed;
        std::string error;
        EXPECT_FALSE(ParseArguments(c.args, kOptions, c.rules, &parsed, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(OptionNumber, ReadsTheValueOrNamesTheOption) {
    struct Case {
        const char* value;
        bool ok;
        uint32_t number;
        std::string error;
    };
    const Case cases[] = {
        {"4096", true, 4096, ""},
        {"0x1000", true, 4096, ""},
        {"abc", false, 0, "--block-size: not a number: abc"},
        {"-1", false, 0, "--block-size: not a number: -1"},
        {"4294967296", false, 0, "--block-size: out of range (0 to 4294967295): 4294967296"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The argument is built by hand for --block-size, so only the value text varies. Each
        // error is prefixed with the long name, and a range error states the bounds 0 to
        // 4294967295.
        const Argument argument {&kOptions[1], c.value};
        uint32_t number = 0;
        std::string error;
        EXPECT_EQ(OptionNumber(argument, &number, &error), c.ok);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(error, c.error);
    }
}

TEST(OptionsHelp, AlignsHelpAndBreaksLongNames) {
    // At column 21, "  -o, --output FILE" is 19 characters, so its help follows two blanks later.
    // "  --duplicates error|first|merge" is too wide, so its help starts on the next line at
    // column 21. Each newline inside a help text also continues at that column.
    const Option options[] = {
        {"--output", "-o", "FILE", "the file to write"},
        {"--duplicates", nullptr, "error|first|merge", "what a second key does:\nkept or merged"},
        {"--json", nullptr, nullptr, "JSON lines"},
    };
    // The first name fits with two blanks to spare; the second does not.
    EXPECT_EQ(OptionsHelp(options, 21),
              "  -o, --output FILE  the file to write\n"
              "  --duplicates error|first|merge\n"
              "                     what a second key does:\n"
              "                     kept or merged\n"
              "  --json             JSON lines\n");
}

}  // namespace
}  // namespace lexstore::tools
