// Without libFuzzer: a bounded loop over seeded random JSON values shaped like panel answers,
// and over mutated JSON texts, fed through the same entry point.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "panel_readers_target.h"

// Defined in panel_readers_fuzz.cpp and declared here by hand, so the signature and the C linkage
// must stay the same in both places or the program will not link. Other fuzz targets define a
// function of this name too, so exactly one of them can be linked with this main.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Field names drawn by index for the root object and for nested ones. Snake-case and camel-case
// spellings stand side by side because the readers fed from here do not share one naming style. A
// name missing from the list is not drawn, so a new reader field needs its key added here to be
// exercised. The list must not be empty, since the draws use size() - 1 as their upper end. Adding
// or reordering entries changes the values a given seed produces.
const std::vector<std::string> kKeys = {"id",
                                        "email",
                                        "transfer_enable",
                                        "last_login_at",
                                        "created_at",
                                        "updated_at",
                                        "banned",
                                        "remind_expire",
                                        "remind_traffic",
                                        "expired_at",
                                        "balance",
                                        "commission_balance",
                                        "plan_id",
                                        "discount",
                                        "commission_rate",
                                        "telegram_id",
                                        "uuid",
                                        "avatar_url",
                                        "group_id",
                                        "name",
                                        "tags",
                                        "speed_limit",
                                        "show",
                                        "content",
                                        "onetime_price",
                                        "month_price",
                                        "sell",
                                        "renew",
                                        "capacity_limit",
                                        "device_limit",
                                        "subscribe_url",
                                        "plan",
                                        "token",
                                        "u",
                                        "d",
                                        "auth_data",
                                        "user",
                                        "success",
                                        "message",
                                        "trade_no",
                                        "total_amount",
                                        "period",
                                        "status",
                                        "payment_id",
                                        "data",
                                        "total",
                                        "type",
                                        "handling_fee_percent",
                                        "fee_percent",
                                        "handling_fee_fixed",
                                        "is_available",
                                        "config",
                                        "min_amount",
                                        "max_amount",
                                        "code",
                                        "value",
                                        "limit_plan_ids",
                                        "limitPeriod",
                                        "started_at",
                                        "ended_at",
                                        "is_email_verify",
                                        "email_whitelist_suffix",
                                        "recaptcha_v3_score_threshold",
                                        "level",
                                        "reply_status",
                                        "subject",
                                        "user_id",
                                        "ticket_id",
                                        "is_me",
                                        "messages",
                                        "codes",
                                        "stat",
                                        "register_count",
                                        "commission_total",
                                        "commission_pending_balance",
                                        "order_amount",
                                        "get_amount",
                                        "commission_status",
                                        "subscribeUrl",
                                        "planId",
                                        "transferLimit",
                                        "uploadedBytes",
                                        "downloadedBytes",
                                        "balanceInCents",
                                        "commissionBalanceInCents",
                                        "hasUsageData",
                                        "expiredAt",
                                        "metadata",
                                        "panel_type",
                                        "provider",
                                        "api_prefix",
                                        "remote_config",
                                        "sources",
                                        "max_retries",
                                        "timeout_seconds",
                                        "url",
                                        "headers",
                                        "pv",
                                        "img_url"};

// Builds one JSON value by drawing a kind and then its content, recursing for arrays and objects
// with depth + 1. All randomness comes from the shared engine, so the number and order of draws
// are part of what a seed reproduces.
vusk::Json randomValue(std::mt19937_64& rng, int depth) {
  // Kinds 7 and 8 are the containers, and leaving them out past depth 3 is what ends the
  // recursion. main starts at depth 1, so containers can appear at depths 1, 2 and 3 while depth 4
  // yields scalars only. With the root that makes at most four nested levels, far below the 64 the
  // entry point lets through.
  std::uniform_int_distribution<int> kind(0, depth > 3 ? 6 : 8);
  switch (kind(rng)) {
    case 0:
      return nullptr;
    case 1:
      // The comparison turns the draw into a bool, so the result is a JSON boolean and not the
      // number 0 or 1.
      return std::uniform_int_distribution<int>(0, 1)(rng) == 1;
    case 2: {
      // Small values, both signs and both ends of the signed 64-bit range. The lowest value is
      // written as -9223372036854775807LL - 1 because 9223372036854775808 does not fit a long long
      // before the minus is applied.
      static const std::int64_t kInts[] = {0,
                                           1,
                                           -1,
                                           2,
                                           3,
                                           100,
                                           999,
                                           1700000000,
                                           1700000000000LL,
                                           9223372036854775807LL,
                                           -9223372036854775807LL - 1,
                                           8640000000000000LL,
                                           1000000000000LL};
      // Both ends of the distribution are inclusive, hence the size minus one.
      return kInts[std::uniform_int_distribution<std::size_t>(0, std::size(kInts) - 1)(rng)];
    }
    case 3: {
      // Negative zero, whole numbers held as reals, and magnitudes on both sides of the 64-bit
      // integer limit: 2.5e18 still fits a signed one, 1e300 does not, so a reader that turns
      // reals into integers meets both cases.
      static const double kReals[] = {0.0, -0.0, 0.5, 12.5, 1e300, -1e300, 1.0, 2.5e18, 9.99};
      return kReals[std::uniform_int_distribution<std::size_t>(0, std::size(kReals) - 1)(rng)];
    }
    case 4:
      // Covers the full unsigned range, so about half of the draws are larger than a signed 64-bit
      // integer can hold.
      return std::uniform_int_distribution<std::uint64_t>()(rng);
    // Two case labels give strings twice the weight of the other kinds: 2 in 9 normally, 2 in 7
    // once containers are excluded.
    case 5:
    case 6: {
      // Texts a lenient number, flag, list or date reader might accept or trip over.
      // 9999999999999999999 is above the signed 64-bit maximum but within the unsigned one, 1e400
      // is above the largest double, and the bytes ff fe are not valid UTF-8.
      static const char* kTexts[] = {"",
                                     "1",
                                     "true",
                                     "TRUE",
                                     "abc",
                                     "12.5",
                                     " 3 ",
                                     "1, 2,,3",
                                     "2024-01-01T00:00:00Z",
                                     "9999999999999999999",
                                     "-",
                                     "https://x.example/s?token=t",
                                     "\xff\xfe",
                                     "1e400",
                                     "NaN"};
      return kTexts[std::uniform_int_distribution<std::size_t>(0, std::size(kTexts) - 1)(rng)];
    }
    case 7: {
      // Made an array explicitly, because a default-constructed value is null and would stay null
      // when n is 0.
      vusk::Json a = vusk::Json::array();
      const int n = std::uniform_int_distribution<int>(0, 5)(rng);
      for (int i = 0; i < n; ++i) a.push_back(randomValue(rng, depth + 1));
      return a;
    }
    default: {
      vusk::Json o = vusk::Json::object();
      const int n = std::uniform_int_distribution<int>(0, 12)(rng);
      // The right side of an assignment is evaluated first, so the nested value takes its draws
      // before the key does. Splitting this into a key draw followed by a value draw would change
      // what every seed produces. A key drawn twice overwrites its earlier value, so the object
      // may end up with fewer than n members.
      for (int i = 0; i < n; ++i)
        o[kKeys[std::uniform_int_distribution<std::size_t>(0, kKeys.size() - 1)(rng)]] =
            randomValue(rng, depth + 1);
      return o;
    }
  }
}

}  // namespace

// Takes an iteration count and a seed, both optional and decimal. Text that is not a number reads
// as 0, which for the count means no iterations.
int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 4000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261231;
  // One engine serves the whole run, so an input depends on all draws before it: to repeat a
  // crash, run again with the same seed and at least as many iterations. The standard fixes the
  // engine's output but not the distributions', so another standard library may give other inputs
  // for the same seed.
  std::mt19937_64 rng(seed);
  for (long i = 0; i < iterations; ++i) {
    vusk::Json root = vusk::Json::object();
    const int n = std::uniform_int_distribution<int>(0, 20)(rng);
    for (int k = 0; k < n; ++k)
      root[kKeys[std::uniform_int_distribution<std::size_t>(0, kKeys.size() - 1)(rng)]] =
          randomValue(rng, 1);
    // Passing the value directly lets it reach the readers whatever the text path does with it. A
    // string holding ff fe, for instance, would be refused by the JSON parser as invalid UTF-8.
    vusk::fuzz::readEverything(root);
    // The text path, with a few bytes flipped.
    std::string text = vusk::dumpJson(root);
    // With an empty text, size() - 1 would wrap to the largest size_t and the index would fall
    // outside the string.
    if (!text.empty()) {
      // Zero flips leave the text whole, so about a quarter of the rounds take the undamaged path.
      // Positions may repeat and a new byte may equal the old one, so the count is an upper limit
      // on the bytes changed.
      const int flips = std::uniform_int_distribution<int>(0, 3)(rng);
      for (int f = 0; f < flips; ++f)
        text[std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng)] =
            static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    }
    // Text that no longer parses is still used: the entry point hands it to readPanelBody before
    // parsing and returns early only afterwards.
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  // Reached only when no input ended the process, so this line and the zero exit status are the
  // success signal. The cast matches %llu on platforms where uint64_t is unsigned long.
  std::printf("panel readers: %ld inputs, seed %llu, no crash\n", iterations,
              static_cast<unsigned long long>(seed));
  return 0;
}
