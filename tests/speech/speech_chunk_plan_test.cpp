/*
 * Checks the frame energies, their smoothed envelope and the plan that cuts 16 kHz speech into
 * chunks at quiet places. The input is either pure silence or noise with a pause put into it, so
 * the place of a cut can be worked out by hand. A plan is a list of sample ranges, each starting
 * where the one before it ends.
 */
#include "app/speech/energy_envelope.h"
#include "app/speech/speech_chunk_plan.h"

#include <gtest/gtest.h>

#include <random>

using namespace parlavox::speech;

namespace {

std::vector<float> speechLike(size_t count, unsigned seed)
{
    // A fixed seed keeps the noise the same from run to run, so a failing plan can be repeated.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> out(count);
    for (auto& v : out) v = dist(rng);
    return out;
}

void silence(std::vector<float>& samples, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < samples.size(); ++i) samples[i] = 0.0f;
}

} // namespace

TEST(EnergyEnvelope, MeanSquarePerWholeFrameSmoothedOverFive)
{
    // Frames of 2: energies 1, 4, 0, 0, 9 (the lone last sample is dropped).
    const std::vector<float> samples{1, -1, 2, 2, 0, 0, 0, 0, 3, -3, 5};
    EXPECT_EQ(frameEnergies(samples, 2), (std::vector<double>{1, 4, 0, 0, 9}));
    const auto smoothed = energyEnvelope(samples, 2);
    ASSERT_EQ(smoothed.size(), 5u);
    // The window reaches two frames to either side and is cut short at the ends; the sum is
    // divided by the frames really present, here three, not by five.
    EXPECT_DOUBLE_EQ(smoothed[0], (1 + 4 + 0) / 3.0);
    EXPECT_DOUBLE_EQ(smoothed[1], (1 + 4 + 0 + 0) / 4.0);
    EXPECT_DOUBLE_EQ(smoothed[2], (1 + 4 + 0 + 0 + 9) / 5.0);
    EXPECT_DOUBLE_EQ(smoothed[4], (0 + 0 + 9) / 3.0);
    EXPECT_TRUE(energyEnvelope(std::vector<float>(1), 320).empty());
}

TEST(PlanSpeechChunks, Table)
{
    struct Case {
        const char* why;
        size_t length;
        std::vector<SpeechSegment> plan;
    };
    // A cut is searched for from 64000 to 128000 samples after the chunk's start. With 320000
    // silent samples the cuts fall at 64000, 128000 and 192000; the 128000 left then fit in one
    // last chunk.
    const Case cases[] = {
        {"empty audio is one empty chunk", 0, {{0, 0}}},
        {"exactly 8 s is one chunk", 128000, {{0, 128000}}},
        {"one sample more gives two", 128001, {{0, 64000}, {64000, 128001}}},
        // Equal energies: every cut lands on the first frame of its search span.
        {"20 s of silence", 320000, {{0, 64000}, {64000, 128000}, {128000, 192000}, {192000, 320000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(planSpeechChunks(std::vector<float>(c.length, 0.0f)), c.plan);
    }
}

TEST(PlanSpeechChunks, CutsInTheQuietestFrame)
{
    auto samples = speechLike(30 * 16000, 7);
    // Seven frames are silenced because smoothing takes in two neighbours on each side: only the
    // middle three keep an energy of exactly zero.
    silence(samples, 6 * 16000 + 320 * 5, 6 * 16000 + 320 * 12); // a pause about 6.1 s in
    const auto plan = planSpeechChunks(samples);
    ASSERT_GE(plan.size(), 2u);
    EXPECT_GE(plan[0].end, 6 * 16000 + 320 * 5);
    EXPECT_LE(plan[0].end, 6 * 16000 + 320 * 12);
    // Every chunk follows the last, cuts sit on 20 ms frames, 4..8 s after their chunk starts.
    for (size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(plan[i].toString().toStdString());
        EXPECT_EQ(plan[i].start, i == 0 ? 0 : plan[i - 1].end);
        // The last chunk is exempt: it ends with the audio, wherever that falls.
        if (i + 1 < plan.size()) {
            EXPECT_EQ(plan[i].end % 320, 0);
            EXPECT_GE(plan[i].end - plan[i].start, 64000);
            EXPECT_LE(plan[i].end - plan[i].start, 128000);
        }
    }
    EXPECT_EQ(plan.back().end, std::int64_t(samples.size()));
}

TEST(PlanSpeechChunks, TextForm)
{
    EXPECT_EQ(SpeechSegment(0, 64000).toString(), QStringLiteral("SpeechSegment(0-64000)"));
}
