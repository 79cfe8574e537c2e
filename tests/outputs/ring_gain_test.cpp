#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "outputs/gain_ramp.h"
#include "outputs/ring_volume.h"

namespace tockwell {
namespace {

// A small rate keeps a second short; the ramp is counted in frames, whatever the rate.
constexpr int kRate = 1000;
constexpr int kChannels = 2;
constexpr std::int16_t kLevel = 20000;

// Feeds `frames` frames of a constant sample through the ramp in buffers of `buffer` frames, as
// the mixer hands them over, and gives back the gain each frame got (from its left channel;
// every channel of a frame must agree).
std::vector<double> Gains(GainRamp& ramp, double asked, std::size_t frames,
                          std::size_t buffer = 37) {
  std::vector<double> gains;
  for (std::size_t done = 0; done < frames; done += buffer) {
    const std::size_t count = std::min(buffer, frames - done) * kChannels;
    std::vector<std::int16_t> samples(count, kLevel);
    ramp.Apply(asked, samples.data(), samples.size());
    for (std::size_t at = 0; at < count; at += kChannels) {
      EXPECT_EQ(samples[at], samples[at + 1]) << "the channels of a frame differ";
      gains.push_back(samples[at] / double{kLevel});
    }
  }
  return gains;
}

// The gain that reaches `to` from `from` in a straight line over one second, at frame `frame`
// of the ramp.
double OnTheLine(double from, double to, std::size_t frame) {
  return from + (to - from) * std::min(1.0, static_cast<double>(frame + 1) / kRate);
}

// One 16-bit step of rounding.
constexpr double kSampleStep = 1.0 / kLevel;

class GainRampTest : public ::testing::Test {
 protected:
  GainRampTest() { ramp_.SetDevice(kRate, kChannels); }

  GainRamp ramp_;
};

TEST_F(GainRampTest, AtTheSoundsOwnLevelEverySampleIsLeftAsItIs) {
  std::vector<std::int16_t> samples = {32767, -32768, 1, -1, 0, 12345, -23456, 7};
  const std::vector<std::int16_t> mixed = samples;
  ramp_.Apply(1.0, samples.data(), samples.size());
  EXPECT_EQ(samples, mixed);

  GainRamp unknown_device;
  unknown_device.SetDevice(0, 0);
  unknown_device.Apply(0.2, samples.data(), samples.size());
  EXPECT_EQ(samples, mixed) << "a device of no known layout";
}

TEST_F(GainRampTest, ALevelAskedIsReachedInAStraightLineOverOneSecondWhateverTheBuffers) {
  for (const std::size_t buffer : {std::size_t{1}, std::size_t{37}, std::size_t{2048}}) {
    SCOPED_TRACE(buffer);
    GainRamp ramp;
    ramp.SetDevice(kRate, kChannels);
    Gains(ramp, 1.0, 10, buffer);
    const std::vector<double> gains = Gains(ramp, 0.25, kRate * 3 / 2, buffer);
    for (std::size_t frame = 0; frame < gains.size(); ++frame) {
      ASSERT_NEAR(gains[frame], OnTheLine(1.0, 0.25, frame), kSampleStep) << "frame " << frame;
    }
  }
}

TEST_F(GainRampTest, ALevelAskedMidwayStartsAFreshSecondFromTheGainReached) {
  Gains(ramp_, 0.2, 10);
  const std::vector<double> rising = Gains(ramp_, 0.8, kRate / 2, 1);
  const double reached = OnTheLine(0.2, 0.8, kRate / 2 - 1);
  EXPECT_NEAR(rising.back(), reached, kSampleStep);
  const std::vector<double> falling = Gains(ramp_, 0.4, kRate + 100, 1);
  for (std::size_t frame = 0; frame < falling.size(); ++frame) {
    ASSERT_NEAR(falling[frame], OnTheLine(reached, 0.4, frame), kSampleStep) << "frame " << frame;
  }
}

TEST_F(GainRampTest, ANewRingStartsAtTheLevelAskedAndAStreamOpenedAgainGoesOnFromTheGainReached) {
  Gains(ramp_, 0.3, 10);
  const double reached = OnTheLine(0.3, 0.9, kRate / 4 - 1);
  Gains(ramp_, 0.9, kRate / 4, 1);

  // The stream was lost and opened again, with the same level asked and then another.
  GainRamp reopened = ramp_;
  reopened.SetDevice(kRate, kChannels);
  EXPECT_NEAR(Gains(reopened, 0.9, 1).front(), OnTheLine(0.3, 0.9, kRate / 4), kSampleStep);
  GainRamp reopened_later = ramp_;
  reopened_later.SetDevice(kRate, kChannels);
  EXPECT_NEAR(Gains(reopened_later, 0.5, 1).front(), OnTheLine(reached, 0.5, 0), kSampleStep);

  // A new ring: no ramp from where the last one ended.
  ramp_.StartAtLevelAsked();
  const std::vector<double> gains = Gains(ramp_, 0.1, kRate / 10);
  for (const double gain : gains) {
    ASSERT_NEAR(gain, 0.1, kSampleStep);
  }
}

TEST_F(GainRampTest, SilenceIsExactZeros) {
  Gains(ramp_, 1.0, 10);
  std::vector<std::int16_t> samples(2 * kRate * kChannels, -32768);
  ramp_.Apply(0.0, samples.data(), samples.size());
  EXPECT_EQ(samples[(kRate / 2 - 1) * kChannels], -16384) << "halfway down";
  for (std::size_t at = kRate * kChannels; at < samples.size(); ++at) {
    ASSERT_EQ(samples[at], 0) << "sample " << at;
  }
}

TEST(RingVolumeTest, LevelsAreKeptWithinSilenceAndTheSoundsOwnLevel) {
  const struct {
    const char* what;
    double set;
    double kept;
  } cases[] = {
      {"a level within", 0.25, 0.25},
      {"silence", 0.0, 0.0},
      {"below silence", -0.5, 0.0},
      {"above the sound's own level", 1.5, 1.0},
      {"infinite", std::numeric_limits<double>::infinity(), 1.0},
      {"no number: the level before", std::numeric_limits<double>::quiet_NaN(), 0.6},
  };
  for (const auto& level : cases) {
    SCOPED_TRACE(level.what);
    RingVolume volume;
    EXPECT_EQ(volume.Get(), 1.0) << "until set";
    volume.Set(0.6);
    volume.Set(level.set);
    EXPECT_EQ(volume.Get(), level.kept);
  }
}

}  // namespace
}  // namespace tockwell
