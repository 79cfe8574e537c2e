#include "clock/settings_keeper.h"

#include <utility>

#include "core/text.h"
#include "core/text_format.h"
#include "core/translation.h"

namespace tockwell {
namespace {

std::u16string LoadFailedMessage(const std::string& reason) {
  return FormatText(Tr(u"The settings could not be read: %s.\nThe clock runs on its defaults and "
                       "saves only what you change in Settings."),
                    {reason});
}

std::u16string SaveFailedMessage(const std::string& reason) {
  return FormatText(Tr(u"The settings could not be saved: %s."), {reason});
}

std::u16string UnkeptOnDefaultsMessage(const std::string& reason) {
  return FormatText(Tr(u"Your settings cannot be kept: %s.\nThe clock runs on its defaults, and "
                       "what you change in Settings is lost when it closes."),
                    {reason});
}

std::u16string UnkeptChangesMessage(const std::string& reason) {
  return FormatText(
      Tr(u"Your settings cannot be kept: %s.\nWhat you change in Settings is lost when the clock "
         "closes."),
      {reason});
}

}  // namespace

SettingsKeeper::SettingsKeeper(SettingsStore& store, const LocalCalendar& calendar, Pause pause)
    : store_(store), calendar_(calendar), pause_(std::move(pause)) {}

StoreOutcome SettingsKeeper::LoadOnce(AlarmSettings& settings, AlarmOptions& options) {
  StoreOutcome loaded = LoadSettings(store_, calendar_, settings);
  if (loaded.ok) {
    // Found stays the settings' own: options that fail after them leave the settings read.
    const bool found = loaded.found;
    loaded = LoadOptions(store_, options);
    options_found_ = loaded.ok && loaded.found;
    loaded.found = found;
  }
  return loaded;
}

std::optional<std::u16string> SettingsKeeper::Load(AlarmSettings& settings, AlarmOptions& options) {
  // Another instance saving holds the file for a moment; a start must not take that for a
  // missing file and later save the defaults over the user's settings.
  StoreOutcome loaded;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const AlarmSettings before = settings;
    loaded = LoadOnce(settings, options);
    if (loaded.ok || attempt == kAttempts) {
      break;
    }
    settings = before;
    pause_(kRetryPauseMs);
  }
  loaded_ = loaded.ok;
  if (!loaded.ok) {
    if (loaded.busy) {
      return LoadFailedMessage(loaded.reason);
    }
    unkept_ =
        loaded.found ? UnkeptChangesMessage(loaded.reason) : UnkeptOnDefaultsMessage(loaded.reason);
    return std::nullopt;
  }
  unseen_damage_ = UnseenSettingsDamage(store_);
  // Asked now, not at the close: the user must learn it before changing anything. A store held
  // for the moment may be free by then.
  if (const StoreOutcome writable = CanSaveSettings(store_); !writable.ok && !writable.busy) {
    loaded_ = false;
    unkept_ = loaded.found ? UnkeptChangesMessage(writable.reason)
                           : UnkeptOnDefaultsMessage(writable.reason);
  }
  return std::nullopt;
}

std::optional<std::u16string> SettingsKeeper::TakeUnkeptNotice() {
  if (unkept_.empty()) {
    return std::nullopt;
  }
  return std::exchange(unkept_, {});
}

std::u16string SettingsKeeper::DamageNotice() const {
  // TRANSLATORS: %s is the path of the damaged file, kept beside the new one.
  return FormatText(Tr(u"The settings file was damaged and could not be read; it was kept as "
                       "%s.\nThe clock starts on its defaults, so the alarm is off until you set "
                       "it again in Settings."),
                    {unseen_damage_});
}

void SettingsKeeper::MarkDamageSeen() {
  MarkSettingsDamageSeen(store_);
  unseen_damage_.clear();
}

void SettingsKeeper::Changing(const AlarmSettings& before, const AlarmSettings& after) {
  if (!loaded_) {
    changed_ |= SettingsFields::Changed(before, after, calendar_);
  }
}

void SettingsKeeper::Changing(const AlarmOptions& before, const AlarmOptions& after) {
  options_changed_ |= OptionFields::Changed(before, after);
}

std::optional<std::u16string> SettingsKeeper::Save(const AlarmSettings& settings,
                                                   const AlarmOptions& options) {
  const SettingsFields fields = loaded_ ? SettingsFields::All() : changed_;
  // Options that nobody chose stay out of a file that has none, which reads as their defaults.
  OptionFields option_fields = options_changed_;
  if (loaded_ && (options_found_ || options_changed_.Any())) {
    option_fields = OptionFields::All();
  }
  StoreOutcome saved;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    saved = SaveSettings(store_, calendar_, settings, fields);
    // In their own key, after the settings: never where the settings could not be saved.
    if (saved.ok) {
      saved = SaveOptions(store_, options, option_fields);
    }
    if (saved.ok || attempt == kAttempts) {
      break;
    }
    pause_(kRetryPauseMs);
  }
  if (saved.ok) {
    return std::nullopt;
  }
  return SaveFailedMessage(saved.reason);
}

}  // namespace tockwell
