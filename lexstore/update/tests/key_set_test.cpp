// The added keys' set against std::set, through random inserts, erasures
// and lookups over few units, so that hashes collide, keys are prefixes of
// one another, and erased slots pile up between growths.
#include "update/key_set.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <string>

namespace lexstore {
namespace {

TEST(KeySet, AgreesWithAnOrderedSet) {
    std::mt19937 random(3);
    std::deque<std::u16string> held;  // the set's keys stay where they are
    std::set<std::u16string> expected;
    KeySet set;
    auto randomKey = [&] {
        std::u16string key;
        for (size_t n = random() % 5; n > 0; --n) key += static_cast<char16_t>(u'a' + random() % 3);
        return key;
    };
    for (int step = 0; step < 20000; ++step) {
        const std::u16string key = randomKey();
        switch (random() % 4) {
        case 0:
        case 1:
            held.push_back(key);
            set.Insert(held.back());
            expected.insert(key);
            break;
        case 2:
            set.Erase(key);
            expected.erase(key);
            break;
        default:
            break;
        }
        ASSERT_EQ(set.Contains(key), expected.count(key) == 1) << "step " << step;
        ASSERT_EQ(set.Size(), expected.size()) << "step " << step;
    }
    for (const std::u16string& key : held) EXPECT_EQ(set.Contains(key), expected.count(key) == 1);
    set.Clear();
    EXPECT_FALSE(set.Contains(u"a"));
    EXPECT_EQ(set.Size(), 0u);
}

// Many keys, then most of them erased and put back in turn: the erased
// slots never make a probe run on, and nothing erased is found.
TEST(KeySet, ManyKeysThroughGrowthAndErasure) {
    std::deque<std::u16string> keys;
    for (int i = 0; i < 5000; ++i) keys.push_back(u"k" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)));
    KeySet set;
    for (const std::u16string& key : keys) set.Insert(key);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < keys.size(); i += 2) set.Erase(keys[i]);
        for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(set.Contains(keys[i]), i % 2 == 1) << i;
        for (size_t i = 0; i < keys.size(); i += 2) set.Insert(keys[i]);
        ASSERT_EQ(set.Size(), keys.size());
    }
    EXPECT_FALSE(set.Contains(u"k"));
    EXPECT_FALSE(set.Contains(u""));
}

}  // namespace
}  // namespace lexstore
