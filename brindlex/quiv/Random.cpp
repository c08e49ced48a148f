/*
 * Runs the generator behind quicksort pivots: Next adds two state entries whose indexes wrap at
 * 256, stores the sum back and returns it halved, so below 2^31.
 */
#include "quiv/Random.h"

#include <cassert>

namespace QUIV {

constinit Random randomGenerator(true);

void InitRandomGenerator()
{
    randomGenerator = Random(true);
}

std::uint32_t Random::Next()
{
    const std::uint32_t r = state[i] + state[j];
    j = (j + 1) & 255;
    state[i] = r;
    i = (i + 1) & 255;
    return r >> 1;
}

std::int32_t Random::Range(std::int32_t lo, std::int32_t hi)
{
    assert(hi > lo);
    const std::uint32_t span = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo);
    // Next() % span lies in 0..span-1, so the result runs from lo to hi-1: for 3..7, from 3 to 6.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + Next() % span);
}

} // namespace QUIV
