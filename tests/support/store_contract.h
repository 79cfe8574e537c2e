#pragma once

// What every SettingsStore must do, as the settings passes rely on it, run against each store:
// the one in memory that the other tests trust, the SQLite file, the registry.
//   struct MyStoreTraits { SettingsStore& store(); };  // fresh per test, and cleaned up after
//   INSTANTIATE_TYPED_TEST_SUITE_P(Mine, StoreContract, ::testing::Types<MyStoreTraits>);

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "core/settings_store.h"

namespace tockwell::testing {

// A key of its own, so the contract never touches the clock's settings.
inline constexpr std::u16string_view kContractKey = u"Software\\Quillon\\TockwellContract";
inline constexpr std::u16string_view kContractParent = u"Software\\Quillon";

inline constexpr std::array<std::byte, 4> kSeven = {std::byte{7}, std::byte{0}, std::byte{0},
                                                    std::byte{0}};
inline constexpr std::array<std::byte, 4> kNine = {std::byte{9}, std::byte{0}, std::byte{0},
                                                   std::byte{0}};
inline constexpr std::uint32_t kDwordType = static_cast<std::uint32_t>(ValueType::Dword);
inline constexpr std::uint32_t kStringType = static_cast<std::uint32_t>(ValueType::String);

template <typename Traits>
class StoreContract : public ::testing::Test {
 protected:
  SettingsStore& store() { return traits_.store(); }

  // A key holding "value" = 7, as a REG_DWORD, committed.
  void CreateWithSeven() {
    auto key = store().Create(kContractKey);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->Set(u"value", kDwordType, kSeven));
    ASSERT_TRUE(key->Commit());
  }

  Traits traits_;
};

TYPED_TEST_SUITE_P(StoreContract);

TYPED_TEST_P(StoreContract, OpenNeverCreatesAndCreateMakesTheParentsToo) {
  SettingsStore& store = this->store();
  EXPECT_FALSE(store.Open(kContractKey, StoreMode::Read));
  EXPECT_EQ(store.FailureReason(), "") << "a missing key is no failure of the store";
  EXPECT_FALSE(store.Open(kContractKey, StoreMode::Write));
  EXPECT_FALSE(store.Open(kContractKey, StoreMode::Read)) << "a write open created the key";
  ASSERT_TRUE(store.Create(kContractKey));
  EXPECT_TRUE(store.Open(kContractKey, StoreMode::Read));
  EXPECT_TRUE(store.Open(kContractParent, StoreMode::Read));
  EXPECT_TRUE(store.Create(kContractKey)) << "creating an existing key opens it";
}

TYPED_TEST_P(StoreContract, QueryCopiesOnlyWhatFitsAndTellsMissingFromTooLarge) {
  this->CreateWithSeven();
  auto key = this->store().Open(kContractKey, StoreMode::Read);
  ASSERT_TRUE(key);

  std::array<std::byte, 4> fits{};
  QueryResult result = key->Query(u"VALUE", fits);  // names ignore case
  EXPECT_EQ(result.status, QueryStatus::Ok);
  EXPECT_EQ(result.type, kDwordType);
  EXPECT_EQ(result.size, 4u);
  EXPECT_EQ(fits, kSeven);

  std::array<std::byte, 2> small = {std::byte{0x55}, std::byte{0x55}};
  result = key->Query(u"value", small);
  EXPECT_EQ(result.status, QueryStatus::MoreData);
  EXPECT_EQ(result.type, kDwordType);
  EXPECT_EQ(result.size, 4u);
  EXPECT_EQ(small[0], std::byte{0x55}) << "a query that does not fit copied something";

  EXPECT_EQ(key->Query(u"missing", fits).status, QueryStatus::NotFound);
}

TYPED_TEST_P(StoreContract, ReadHandlesRefuseWritesAndWriteHandlesReplaceValues) {
  this->CreateWithSeven();
  {
    auto reader = this->store().Open(u"SOFTWARE\\quillon\\TOCKWELLCONTRACT", StoreMode::Read);
    ASSERT_TRUE(reader) << "paths ignore case";
    EXPECT_FALSE(reader->Set(u"value", kDwordType, kNine));
  }
  {
    auto writer = this->store().Open(kContractKey, StoreMode::Write);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->Set(u"Value", kStringType, kNine));
    EXPECT_TRUE(writer->Commit());
  }
  auto key = this->store().Open(kContractKey, StoreMode::Read);
  ASSERT_TRUE(key);
  std::array<std::byte, 4> data{};
  const QueryResult result = key->Query(u"value", data);
  EXPECT_EQ(result.status, QueryStatus::Ok);
  EXPECT_EQ(result.type, kStringType);
  EXPECT_EQ(data, kNine);
}

TYPED_TEST_P(StoreContract, EmptyDataStaysEmptyAndAClosedKeyKeepsWhatWasSet) {
  {
    auto key = this->store().Create(kContractKey);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->Set(u"empty", kStringType, {}));
    ASSERT_TRUE(key->Set(u"value", kDwordType, kSeven));
  }  // closed without Commit
  auto key = this->store().Open(kContractKey, StoreMode::Read);
  ASSERT_TRUE(key);
  std::array<std::byte, 4> data{};
  QueryResult result = key->Query(u"empty", data);
  EXPECT_EQ(result.status, QueryStatus::Ok);
  EXPECT_EQ(result.type, kStringType);
  EXPECT_EQ(result.size, 0u);
  EXPECT_EQ(key->Query(u"value", data).status, QueryStatus::Ok);
  EXPECT_EQ(data, kSeven);
}

REGISTER_TYPED_TEST_SUITE_P(StoreContract, OpenNeverCreatesAndCreateMakesTheParentsToo,
                            QueryCopiesOnlyWhatFitsAndTellsMissingFromTooLarge,
                            ReadHandlesRefuseWritesAndWriteHandlesReplaceValues,
                            EmptyDataStaysEmptyAndAClosedKeyKeepsWhatWasSet);

}  // namespace tockwell::testing
