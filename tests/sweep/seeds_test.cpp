// The cruise seeds of a sweep: one computation per group of records 1-3 even
// when many threads ask at once, every case of the group served the same
// seed, and the seed let go once the group's last expected case has it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sweep/cases.h"
#include "sweep/seeds.h"
#include "tests/support/test_state.h"

namespace quorvel::sweep {
namespace {

using testing::read_file;
using testing::source_path;

TEST(SeedCache, OneComputationPerGroupWhateverTheThreads) {
    const std::string base = read_file(source_path("examples/mission_compute.inp"));
    ASSERT_FALSE(base.empty());
    // Two groups: the base's time cost, and another.
    GeneralText other(base);
    other.put(2, 11, "     2600.");
    const std::string texts[2] = {base, other.str()};
    const int32_t keys[2] = {0, 1};

    SeedCache cache("general.inp", source_path("examples/wind.dat"), source_path("examples/engine.dat"));
    const int per_group = 8;
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < per_group; ++k) cache.expect(keys[g]);
    std::vector<std::shared_ptr<const CruiseSeed>> got(2 * per_group);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2 * per_group; ++i)
        threads.emplace_back([&, i] { got[static_cast<size_t>(i)] = cache.take(keys[i % 2], texts[i % 2]); });
    for (auto& t : threads) t.join();

    EXPECT_EQ(cache.computed(), 2);
    for (int i = 0; i < 2 * per_group; ++i) {
        ASSERT_TRUE(got[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(got[static_cast<size_t>(i)], got[static_cast<size_t>(i % 2)]) << "case " << i << " got another seed";
    }
    EXPECT_EQ(got[0]->record2, GeneralText(texts[0]).record(2));
    EXPECT_EQ(got[1]->record2, GeneralText(texts[1]).record(2));
    // Every expected case of the group has its seed: a new request computes it again.
    cache.take(keys[0], texts[0]);
    EXPECT_EQ(cache.computed(), 3);
}

TEST(SeedCache, AGroupWhoseOptimiserStopsHasNoSeed) {
    // No flyable altitude at any weight: a temperature deviation below absolute zero.
    GeneralText g(read_file(source_path("examples/mission_compute.inp")));
    g.put(2, 21, "     -500.");
    SeedCache cache("general.inp", source_path("examples/wind.dat"), source_path("examples/engine.dat"));
    cache.expect(0);
    EXPECT_FALSE(cache.take(0, g.str()));
    EXPECT_EQ(cache.computed(), 1);
}

}  // namespace
}  // namespace quorvel::sweep
