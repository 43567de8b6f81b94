#include "engine/ChannelEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<ChannelEngine> makePreparedEngine (int oversamplingOff, float rate = 48000.0f, int blockSize = 512)
{
    auto engine = std::make_unique<ChannelEngine>();
    engine->profile = makeTransformerProfile (0);
    engine->oversamplingOff = oversamplingOff;
    engine->prepare (rate, blockSize);
    return engine;
}
} // namespace

TEST (ChannelEngine, FreshEngineTurnsSilenceIntoExactSilence)
{
    for (int off : { 0, 1 })
    {
        auto engine = makePreparedEngine (off);
        std::vector<float> block (512, 0.0f);
        for (int b = 0; b < 20; ++b)
        {
            engine->process (block.data(), block.data(), (int) block.size());
            for (float v : block)
                ASSERT_EQ (v, 0.0f) << "oversamplingOff " << off;
        }
    }
}
