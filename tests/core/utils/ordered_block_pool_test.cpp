#include "core/utils/ordered_block_pool.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

struct NumberBlock {
    std::vector<int> numbers;
    void clear() { numbers.clear(); }
};

// Blocks finish out of order (later ones are quicker) yet are handed on in the order filled,
// far more of them than the ring holds.
TEST(OrderedBlockPool, HandsBlocksOnInTheOrderFilled) {
    std::vector<int> handed;
    OrderedBlockPool<NumberBlock> pool(
        4, 2,
        [](NumberBlock& block) {
            if (block.numbers.front() % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (int& n : block.numbers) n *= 2;
        },
        [&handed](NumberBlock& block) { handed.insert(handed.end(), block.numbers.begin(), block.numbers.end()); });
    for (int b = 0; b < 200; ++b) {
        for (int i = 0; i < 3; ++i) pool.filling().numbers.push_back(b * 3 + i);
        pool.post();
    }
    pool.finish();
    ASSERT_EQ(handed.size(), 600u);
    for (int i = 0; i < 600; ++i) ASSERT_EQ(handed[static_cast<std::size_t>(i)], i * 2) << i;
}

// What the step throws for one block comes out where that block is handed on: the blocks before it
// are handed on, none after it, and the pool can be filled again.
TEST(OrderedBlockPool, AFailedBlockStopsTheHandingOnAtItsPlace) {
    std::vector<int> handed;
    OrderedBlockPool<NumberBlock> pool(
        3, 2,
        [](NumberBlock& block) {
            if (block.numbers.front() == 7) throw std::runtime_error("block 7 failed");
        },
        [&handed](NumberBlock& block) { handed.push_back(block.numbers.front()); });
    std::string error;
    try {
        for (int b = 0; b < 40; ++b) {
            pool.filling().numbers.push_back(b);
            pool.post();
        }
        pool.finish();
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "block 7 failed");
    EXPECT_EQ(handed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(pool.filling().numbers.empty());
    pool.filling().numbers.push_back(100);
    pool.post();
    pool.finish();
    EXPECT_EQ(handed.back(), 100);
}

}  // namespace
}  // namespace fernhollow
