/*
 * Checks both directions of the translation between a coded cell and a list of ticks: letters for
 * flags and joysticks, a sum of bits for problems. Reading follows the item lists, not the cell,
 * so writing the ticks back gives the letters in item order. Further tests cover the icons and the
 * tooltip made from a cell's letters.
 */
#include "catalogue/codedcolumns.h"

#include <gtest/gtest.h>

TEST(CodedColumns, FlagsDialogTicksPairsAndWritesInItemOrder) {
    // The items run N, L, V, I, U, so "ILN" ticks positions 0, 1 and 3 whatever the order of its
    // letters.
    std::vector<bool> ticks = ticksFromLetters(flagItems(), "ILN");
    EXPECT_EQ(ticks, (std::vector<bool>{true, true, false, true, false}));
    // Ticking "Validated file (found)" unticks "Illegal file (not found)".
    ticks[2] = true;
    // Items 2 and 3 exclude each other, as do 0 and 4; item 1 has no partner and gives -1, which
    // must not be used as an index.
    ticks[static_cast<std::size_t>(flagExclusivePartner(2))] = false;
    EXPECT_EQ(lettersFromTicks(flagItems(), ticks), "NLV");
    EXPECT_EQ(flagExclusivePartner(3), 2);
    EXPECT_EQ(flagExclusivePartner(0), 4);
    EXPECT_EQ(flagExclusivePartner(4), 0);
    EXPECT_EQ(flagExclusivePartner(1), -1);
}

TEST(CodedColumns, JoysticksKeepItemOrder) {
    const std::vector<bool> ticks = ticksFromLetters(joystickItems(), "2K");
    EXPECT_EQ(ticks, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(lettersFromTicks(joystickItems(), ticks), "K2");
    // Letters that no item has tick nothing, so they are lost when the cell is written again.
    EXPECT_EQ(lettersFromTicks(joystickItems(), ticksFromLetters(joystickItems(), "xyz")), "");
}

struct ProblemCase {
    const char* name;
    std::string cell;
    std::vector<int> ticked;
};

class ProblemTicksTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(ProblemTicksTest, ReadsTheBits) {
    const std::vector<bool> ticks = ticksFromProblems(GetParam().cell);
    // One tick for each bit from 0 to 30; "5" is 1 + 4 and so ticks 0 and 2.
    ASSERT_EQ(ticks.size(), 31u);
    std::vector<int> ticked;
    for (std::size_t i = 0; i < ticks.size(); ++i)
        if (ticks[i])
            ticked.push_back(static_cast<int>(i));
    EXPECT_EQ(ticked, GetParam().ticked);
}

INSTANTIATE_TEST_SUITE_P(
    CodedColumns, ProblemTicksTest,
    ::testing::Values(ProblemCase{"Five", "5", {0, 2}}, ProblemCase{"Blanks", " 6 ", {1, 2}},
                      ProblemCase{"NotANumber", "many", {}}, ProblemCase{"Empty", "", {}},
                      ProblemCase{"Highest", "1073741824", {30}}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

TEST(CodedColumns, ProblemsWriteTheSumOfTheirBits) {
    // All 31 bits add up to the largest value of a signed 32-bit integer.
    EXPECT_EQ(problemsFromTicks(std::vector<bool>(31, true)), "2147483647");
    EXPECT_EQ(problemsFromTicks(std::vector<bool>(31, false)), "0");
    EXPECT_EQ(problemsFromTicks(ticksFromProblems("5")), "5");
    EXPECT_EQ(problemItems().size(), 31u);
    EXPECT_STREQ(problemItems()[21].text, "21 - Damaged intro screen");
}

TEST(CodedColumns, IconsAndTooltipOfACell) {
    // "KXR": two joystick icons, the X skipped.
    int icons = 0;
    for (const char c : std::string("KXR"))
        icons += joystickIconIndex(c) >= 0 ? 1 : 0;
    EXPECT_EQ(icons, 2);
    EXPECT_EQ(flagIconAdvance('N'), 32);
    EXPECT_EQ(flagIconAdvance('U'), 16);
    EXPECT_EQ(flagIconAdvance('x'), 0);
    // The unknown "x" adds no line, not even an empty one.
    EXPECT_EQ(codedCellDescription(flagItems(), "VxL"), "Validated file (found)\nLocked line");
}
