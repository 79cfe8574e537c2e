#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/alarm_options.h"
#include "core/alarm_options_store.h"
#include "core/alarm_settings.h"
#include "core/settings_store.h"

namespace tockwell {

// The settings' and the options' life in the store: read at the start, tried again briefly while
// another clock holds the store; what the start found that the user must learn; what changed
// since; and the save at the close, which never writes defaults over a file it could not read.
class SettingsKeeper {
 public:
  static constexpr int kAttempts = 3;
  static constexpr std::uint32_t kRetryPauseMs = 250;

  using Pause = std::function<void(std::uint32_t milliseconds)>;
  SettingsKeeper(SettingsStore& store, const LocalCalendar& calendar, Pause pause);

  // Fills both records from the store. A store held by another clock throughout gives the box
  // that says so, for the caller to show at once; every other finding waits for TakeStartNotice.
  std::optional<std::u16string> Load(AlarmSettings& settings, AlarmOptions& options);
  // Why what the user changes will not be kept, once; nothing when it will.
  std::optional<std::u16string> TakeUnkeptNotice();
  // Where damaged settings were kept, until the user has closed the box that says so; empty
  // otherwise. Until then the system's start request that the user's last clock left, which holds
  // their alarm, is neither replaced nor withdrawn.
  const std::u16string& unseen_damage() const { return unseen_damage_; }
  std::u16string DamageNotice() const;
  void MarkDamageSeen();

  // The user's edits, before they are taken over.
  void Changing(const AlarmSettings& before, const AlarmSettings& after);
  void Changing(const AlarmOptions& before, const AlarmOptions& after);

  // Saves what is to be saved; the failure's message, or nothing.
  std::optional<std::u16string> Save(const AlarmSettings& settings, const AlarmOptions& options);

 private:
  StoreOutcome LoadOnce(AlarmSettings& settings, AlarmOptions& options);

  SettingsStore& store_;
  const LocalCalendar& calendar_;
  Pause pause_;
  // Set when the stored settings could not be read, or a save could not land: the close then
  // saves only what the user changed, never the defaults over the user's file.
  bool loaded_ = true;
  SettingsFields changed_;
  // The options' key was there at the start; the options that changed since.
  bool options_found_ = false;
  OptionFields options_changed_;
  std::u16string unkept_;
  std::u16string unseen_damage_;
};

}  // namespace tockwell
