/*
 * Checks how the sequencer turns a SequencerState and a SequencerRules into the next item index,
 * and when it tells the show to empty its effect list. The tests drive ChooseNextCounter step by
 * step on one state, because the state carries the item on screen, the step-back request and the
 * dealt order from one choice to the next. Rules are passed afresh with each call, so a test can
 * change the item count in mid-run. Random orders draw from the generator that RandomSeed sets,
 * and those tests repeat over many seeds to check properties rather than fixed sequences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "common/Random.h"
#include "show/ItemSequencer.h"

namespace lumivane {
namespace {

// These are values of DisplayOrder. Other values, such as the 7 and 9 used below, must play like
// kSequential.
constexpr std::int32_t kSequential = 0;
constexpr std::int32_t kRandom = 1;
constexpr std::int32_t kShuffle = 2;

// Runs the sequencer `count` times and returns the items it chose.
std::vector<std::int32_t> Choose(SequencerState& state, const SequencerRules& rules, int count)
{
    std::vector<std::int32_t> chosen;
    for (int i = 0; i < count; ++i) {
        ChooseNextCounter(state, rules);
        chosen.push_back(state.NextItemIndex);
    }
    return chosen;
}

// Both lists are taken by value, so sorting them here leaves the caller's order untouched.
// Duplicates count: {0, 0, 1} does not match {0, 1, 2}.
bool IsPermutationOf(std::vector<std::int32_t> items, std::vector<std::int32_t> expected)
{
    std::sort(items.begin(), items.end());
    std::sort(expected.begin(), expected.end());
    return items == expected;
}

// The item read before the show starts is the one the start then shows: item 0 with an
// intro, else the sequencer's first choice; nothing where chance decides.
TEST(ItemSequencer, FirstItemWithoutChanceIsTheItemTheStartChooses)
{
    struct Case {
        SequencerRules rules;
        bool known;
    };
    // With a random or shuffled order and no intro there is no prediction, because the answer
    // depends on the deal. With an intro item 0 is certain in either order, unless there are no
    // items at all.
    const Case cases[] = {
        {{5, kSequential, false}, true}, {{1, kSequential, false}, true}, {{3, 7, false}, true},
        {{4, kRandom, true}, true},      {{4, kShuffle, true}, true},     {{4, kRandom, false}, false},
        {{4, kShuffle, false}, false},   {{0, kSequential, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rules.ItemCount << " items, order " << c.rules.DisplayOrder
                                        << (c.rules.IntroItem ? ", intro" : ""));
        const std::optional<std::int32_t> predicted = FirstItemWithoutChance(c.rules);
        ASSERT_EQ(predicted.has_value(), c.known);
        if (!predicted)
            continue;
        SequencerState state;
        // With an intro the start makes no choice, so index 0 is set by hand. Otherwise a fresh
        // state makes its first choice, which must match the prediction.
        if (c.rules.IntroItem)
            state.NextItemIndex = 0;
        else
            ChooseNextCounter(state, c.rules);
        EXPECT_EQ(*predicted, state.NextItemIndex);
    }
}

TEST(ItemSequencer, SequentialWrapsAround)
{
    SequencerState state;
    const SequencerRules rules{3, kSequential, false};
    EXPECT_EQ(Choose(state, rules, 7), (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2, 0}));
    // The seventh choice is item 0 and the sixth was item 2, so the previous index trails the
    // chosen one by one step.
    EXPECT_EQ(state.PreviousItemIndex, 2);
}

TEST(ItemSequencer, SequentialStepBackShowsTheItemBeforeTheOneOnScreen)
{
    struct Case {
        std::int32_t count;
        bool intro;
        std::int32_t onScreen;  // PreviousItemIndex when Back is pressed
        std::vector<std::int32_t> expected;  // the choice after Back, then the next ones
    };
    const Case cases[] = {
        {3, false, 2, {1, 2, 0}},
        {5, false, 3, {2, 3, 4}},
        {5, false, 0, {4, 0, 1}},  // back from the first item wraps to the last
        {4, true, 1, {3, 1, 2}},   // the intro item is skipped backwards too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " on item " << c.onScreen);
        SequencerState state;
        state.PreviousItemIndex = c.onScreen;
        // Sets the state as if the following item had already been picked: on item 2 of 3 the next
        // is (2 + 1) % 3 = 0. Back must work from the item on screen and not from this index.
        state.NextItemIndex = (c.onScreen + 1) % c.count;
        const SequencerRules rules{c.count, kSequential, c.intro};
        StepBackAndChoose(state, rules);
        EXPECT_FALSE(state.StepBack);
        std::vector<std::int32_t> chosen{state.NextItemIndex};
        // Two forward choices after the step back show that the order resumes from the item gone
        // back to. For 5 items on item 3, Back gives 2, then 3 and 4 follow.
        for (std::int32_t item : Choose(state, rules, 2))
            chosen.push_back(item);
        EXPECT_EQ(chosen, c.expected);
    }
}

TEST(ItemSequencer, RandomShowsEveryItemOncePerCycleAndNeverRepeatsAcrossCycles)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        RandomSeed(seed);
        SequencerState state;
        const SequencerRules rules{3, kRandom, false};
        const std::vector<std::int32_t> chosen = Choose(state, rules, 30);
        // Thirty choices over 3 items make 10 cycles, and the slice for cycle 1 holds choices 3 to
        // 5. Slices must line up with the deals, or a correct order would fail the check.
        for (std::size_t cycle = 0; cycle < 10; ++cycle) {
            const std::vector<std::int32_t> part(chosen.begin() + 3 * cycle, chosen.begin() + 3 * cycle + 3);
            EXPECT_TRUE(IsPermutationOf(part, {0, 1, 2}));
        }
        // This also compares neighbours across a cycle border, such as choices 2 and 3, where a
        // new deal could otherwise start with the item just shown.
        for (std::size_t i = 1; i < chosen.size(); ++i)
            EXPECT_NE(chosen[i], chosen[i - 1]);
    }
}

TEST(ItemSequencer, ShuffleFixesOneOrderForTheWholeRun)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        RandomSeed(seed);
        SequencerState state;
        const SequencerRules rules{4, kShuffle, false};
        ChooseNextCounter(state, rules);
        // The deck after the first deal: its last entry comes next, then the others from
        // the front.
        const std::vector<std::int32_t> deck = state.OrderList;
        ASSERT_EQ(deck.size(), 4u);
        const std::int32_t first = state.NextItemIndex;
        // The first choice has already been taken out of turn, so the round is that item, then
        // deck[3], deck[0] and deck[1]. The permutation check proves that these four places hold
        // each item once.
        const std::vector<std::int32_t> order{first, deck[3], deck[0], deck[1]};
        EXPECT_TRUE(IsPermutationOf(order, {0, 1, 2, 3}));
        // The first choice plus these 19 make 20, five full rounds of 4. rest[0] is the second
        // choice, hence the offset: i = 0 reads order[1], and i = 3 comes back to order[0].
        const std::vector<std::int32_t> rest = Choose(state, rules, 19);
        for (std::size_t i = 0; i < rest.size(); ++i)
            EXPECT_EQ(rest[i], order[(i + 1) % 4]) << "choice " << i + 1;
    }
}

TEST(ItemSequencer, IntroItemIsNeverChosenInAnyOrder)
{
    for (std::int32_t order : {kSequential, kRandom, kShuffle, 7}) {
        for (std::uint32_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(testing::Message() << "order " << order << " seed " << seed);
            RandomSeed(seed);
            SequencerState state;
            state.NextItemIndex = 0;  // the show start puts the intro item on screen
            const SequencerRules rules{4, order, true};
            const std::vector<std::int32_t> chosen = Choose(state, rules, 30);
            EXPECT_EQ(std::count(chosen.begin(), chosen.end(), 0), 0);
            // The count above would also pass if some item were never shown, so the set proves
            // that items 1, 2 and 3 all come up within 30 choices.
            EXPECT_EQ(std::set<std::int32_t>(chosen.begin(), chosen.end()), (std::set<std::int32_t>{1, 2, 3}));
        }
    }
}

TEST(ItemSequencer, EffectListIsEmptiedOnceOnlyOneItemIsLeft)
{
    struct Case {
        std::int32_t count;
        bool intro;
        std::int32_t onScreen;
        EffectListVerdict expected;
    };
    // An on-screen index of -1 stands for nothing shown yet. The verdict concerns the changes
    // still to come: with 2 items and an intro, going from 0 to 1 is a real change, but after that
    // item 1 can only follow itself.
    const Case cases[] = {
        {0, false, -1, EffectListVerdict::Empty},
        {1, false, -1, EffectListVerdict::Empty},
        {1, false, 0, EffectListVerdict::Empty},
        {2, false, 1, EffectListVerdict::Keep},
        {2, true, 0, EffectListVerdict::Keep},   // leaving the intro: one more real change
        {2, true, 1, EffectListVerdict::Empty},  // from now on item 1 follows item 1
        {3, true, 1, EffectListVerdict::Keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " intro " << c.intro << " on " << c.onScreen);
        SequencerState state;
        // A forward choice starts from NextItemIndex, which holds the item on screen until the
        // call replaces it.
        state.NextItemIndex = c.onScreen;
        EXPECT_EQ(ChooseNextCounter(state, {c.count, kSequential, c.intro}), c.expected);
    }
}

TEST(ItemSequencer, IntroWithTwoItemsRepeatsTheSecondItem)
{
    SequencerState state;
    state.NextItemIndex = 0;
    // With the intro left out only item 1 can be chosen, so the random order has one possible
    // outcome and no seed is needed.
    const SequencerRules rules{2, kRandom, true};
    EXPECT_EQ(ChooseNextCounter(state, rules), EffectListVerdict::Keep);
    EXPECT_EQ(state.NextItemIndex, 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ChooseNextCounter(state, rules), EffectListVerdict::Empty);
        EXPECT_EQ(state.NextItemIndex, 1);
    }
}

TEST(ItemSequencer, WithoutItemsTheIndexStaysAndTheStepBackIsCleared)
{
    SequencerState state;
    state.StepBack = true;
    EXPECT_EQ(ChooseNextCounter(state, {0, kShuffle, true}), EffectListVerdict::Empty);
    // The index keeps the -1 of a fresh state. The step-back request must still be cleared, or it
    // would act on a later choice.
    EXPECT_EQ(state.NextItemIndex, -1);
    EXPECT_FALSE(state.StepBack);
    EXPECT_TRUE(state.OrderList.empty());
}

TEST(ItemSequencer, RandomAndShuffleIgnoreTheStepBack)
{
    for (std::int32_t order : {kRandom, kShuffle}) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        RandomSeed(3);
        SequencerState plain;
        const SequencerRules rules{5, order, false};
        Choose(plain, rules, 2);
        // The copy is taken after 2 of 5 choices, in the middle of a cycle, so both states go on
        // from the same dealt order and differ only in the step back.
        SequencerState stepped = plain;
        ChooseNextCounter(plain, rules);
        StepBackAndChoose(stepped, rules);
        // Back restarts the choice from the item on screen; the order itself goes on.
        EXPECT_EQ(stepped.NextItemIndex, plain.NextItemIndex);
        EXPECT_FALSE(stepped.StepBack);
    }
}

TEST(ItemSequencer, UnknownOrderPlaysSequentially)
{
    SequencerState state;
    EXPECT_EQ(Choose(state, {3, 9, false}, 4), (std::vector<std::int32_t>{0, 1, 2, 0}));
}

TEST(ItemSequencer, ShuffleDealsAgainWhenAnItemIsAdded)
{
    RandomSeed(11);
    SequencerState state;
    Choose(state, {3, kShuffle, false}, 5);
    // The old deal covered items 0 to 2, and five choices end inside its second round. Only a
    // fresh deal over 4 items can give item 3 and each other item once in the next four choices.
    const std::vector<std::int32_t> chosen = Choose(state, {4, kShuffle, false}, 4);
    EXPECT_TRUE(IsPermutationOf(chosen, {0, 1, 2, 3}));
}

TEST(ItemSequencer, SingleItemIsAlwaysChosen)
{
    for (std::int32_t order : {kSequential, kRandom, kShuffle}) {
        SequencerState state;
        EXPECT_EQ(Choose(state, {1, order, false}, 3), (std::vector<std::int32_t>{0, 0, 0})) << "order " << order;
    }
}

}  // namespace
}  // namespace lumivane
