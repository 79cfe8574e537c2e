#pragma once

#include <string>

#include "outputs/alarm_player.h"
#include "tests/outputs/eventually.h"

namespace tockwell::testing {

// The player's status once its start has settled, as the clock's ticks learn it.
inline PlayerStatus Settled(const AlarmPlayer& player) {
  Eventually([&] { return player.Status() != PlayerStatus::kStarting; });
  return player.Status();
}

// Starts the file and waits for the outcome: true when it plays.
inline bool StartPlaying(AlarmPlayer& player, const std::u16string& path) {
  return player.Start(path) && Settled(player) == PlayerStatus::kPlaying;
}

}  // namespace tockwell::testing
