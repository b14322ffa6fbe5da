// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/field_clock.h"

#include <gtest/gtest.h>
#include <tuple>

// The server compares clocks as text: the text order must be the order of time, then counter,
// then device.
TEST(FieldClockTest, TextOrderIsTheOrderOfTimeThenCounterThenDevice) {
    // Checks the text form of a field clock and the rule that picks the next one. The text has to
    // sort in clock order, has to read back to the same three parts, and has to be refused when it
    // departs from the form. The test of the next clock builds on this, since it compares clocks
    // by their text alone. The cases are tables run in loops, and a failing expectation prints its
    // case while the rest still run.
    const std::vector<FieldClock> clocks = {{0, 0, "a"},
                                            {9, 0, "a"},
                                            {10, 0, "a"},
                                            {10, 1, "a"},
                                            {10, 9, "a"},
                                            {10, 10, "a"},
                                            {10, 99999, "a"},
                                            {11, 0, "0"},
                                            {11, 0, "b"},
                                            {11, 0, "b-1"},
                                            {1718000000000, 0, "a"},
                                            {1718000000000, 2, "a"},
                                            {999999999999999, 99999, "zz"}};
    for (std::size_t i = 0; i < clocks.size(); ++i) {
        // Both directions of a pair are compared, and each clock with itself, so equal clocks must
        // not sort before one another. Without padding, "9" would sort after "10".
        for (std::size_t j = 0; j < clocks.size(); ++j) {
            // std::tie holds references; they outlive the lambda because c refers to an element of
            // the vector, not to a copy.
            const auto tuple = [](const FieldClock& c) {
                return std::tie(c.milliseconds, c.counter, c.device);
            };
            EXPECT_EQ(clocks[i].text() < clocks[j].text(), tuple(clocks[i]) < tuple(clocks[j]))
                << clocks[i].text() << " / " << clocks[j].text();
        }
    }
}

TEST(FieldClockTest, TextReadsBackAndMalformedTextIsRefused) {
    const FieldClock clock{1718000000123, 42, "3f2a-device"};
    // Milliseconds fill 15 digits and the counter 5, so 42 becomes 00042. The device follows
    // unchanged, and its own hyphen means that a reader cannot split at every hyphen.
    EXPECT_EQ(clock.text(), "001718000000123-00042-3f2a-device");
    const auto read = FieldClock::parse(clock.text());
    ASSERT_TRUE(read);
    EXPECT_EQ(std::tie(read->milliseconds, read->counter, read->device),
              std::tie(clock.milliseconds, clock.counter, clock.device));
    for (const char* malformed :
         {"", "001718000000123-00042-", "001718000000123-00042", "1718000000123-00042-a",
          "001718000000123-0042-a", "001718000000123_00042-a", "00171800000012x-00042-a",
          "001718000000123-00042-Device", "001718000000123-00042-a b",
          "001718000000123-00042-"
          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        EXPECT_FALSE(FieldClock::parse(malformed)) << malformed;
    }
}

// Each change's clock is later than the last one made or seen, whatever the wall clock does.
TEST(FieldClockTest, TheNextClockIsAlwaysLaterThanTheLast) {
    struct Case {
        const char* what;
        std::optional<FieldClock> last;
        std::int64_t now;
        FieldClock expected;
    };
    // Wall time wins only when it is ahead of the last clock; otherwise the last time stays and
    // the counter rises, so {5000, 3} at 4000 gives {5000, 4}. A spent counter moves the time on
    // by one millisecond and restarts at 0.
    const std::vector<Case> cases = {
        {"first clock of the device", std::nullopt, 5000, {5000, 0, "me"}},
        {"wall clock moved on", FieldClock{4000, 7, "me"}, 5000, {5000, 0, "me"}},
        {"same millisecond", FieldClock{5000, 0, "me"}, 5000, {5000, 1, "me"}},
        {"wall clock went back", FieldClock{5000, 3, "me"}, 4000, {5000, 4, "me"}},
        {"counter spent",
         FieldClock{5000, FieldClock::largestCounter, "me"},
         5000,
         {5001, 0, "me"}},
        {"after another device's clock ahead of ours",
         FieldClock{9000, 5, "other"},
         5000,
         {9000, 6, "me"}},
        {"after another device's clock of the same millisecond",
         FieldClock{5000, 0, "zzz"},
         5000,
         {5000, 1, "me"}},
    };
    for (const auto& c : cases) {
        const auto next = nextFieldClock(c.last, c.now, "me");
        EXPECT_EQ(next.text(), c.expected.text()) << c.what;
        if (c.last) {
            EXPECT_GT(next.text(), c.last->text()) << c.what;
        }
    }
}
