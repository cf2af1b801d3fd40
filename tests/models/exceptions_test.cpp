/*
 * Pins equality, hashing and text of the exception types, and the text of the result records. The
 * exact strings matter, since a change of wording or field order breaks these tests. Records that
 * carry keys or decrypted content must show a placeholder for them.
 */
#include "models/exceptions.h"

#include <gtest/gtest.h>

#include "models/result_records.h"

namespace vusk {
namespace {

TEST(Exceptions, PanelFamilySharesEqualityOnCodeAndMessage) {
  const BoardStorageException storage("E", "m", "read", "k1");
  // A different class with the same code and message still compares equal, so the hash may depend
  // on those two alone; mixing in the operation or key would break the rule that equal objects
  // hash alike.
  const BoardConfigException config("E", "m");
  const BoardStorageException otherKey("E", "m", "write", "k2");
  EXPECT_TRUE(storage == config);
  EXPECT_TRUE(storage == otherKey);
  EXPECT_EQ(storage.hash(), config.hash());
  EXPECT_FALSE(storage == BoardConfigException("E", "n"));
  EXPECT_EQ(storage.toString(), "BoardStorageException(E: m)\n  Operation: read\n  Key: k1");
  EXPECT_EQ(BoardParseException("P", "m", "DomainUser").toString(),
            "BoardParseException(P: m)\n  DataType: DomainUser");
  EXPECT_EQ(config.toString(), "BoardConfigException(E: m)");
}

TEST(Exceptions, TextForms) {
  EXPECT_EQ(CoreSetupException().toString(), "CoreSetupException(unknown)");
  EXPECT_EQ(UpdateCheckException(UpdateCheckFailure::noPlatformInfo, "x").toString(),
            "UpdateCheckException(UpdateCheckFailure.noPlatformInfo: x)");
  // Code 2 has its own word; the others shown, 0 included, are written as a number after win32_.
  EXPECT_EQ(PipeWorkerError("open", 2).toString(), "pipe_open_not_found");
  EXPECT_EQ(PipeWorkerError("write", 3).toString(), "pipe_write_win32_3");
  EXPECT_EQ(PipeWorkerError("spawn", 0).toString(), "pipe_spawn_win32_0");
}

TEST(ResultRecords, TextFormsHideKeys) {
  const DecryptResult r{true, "secret yaml", std::string("xor-key"), "ok"};
  EXPECT_EQ(toString(r),
            "DecryptResult(success: true, content: <set>, keyUsed: <set>, message: ok)");
  SubscriptionResult fetched;
  fetched.success = true;
  fetched.content = "nodes";
  fetched.keyUsed = "xor-key";
  EXPECT_EQ(toString(fetched).find("xor-key"), std::string::npos) << toString(fetched);
  // Empty optionals are printed as null, so each field keeps its place in the text.
  EXPECT_EQ(toString(UnlockResult{UnlockService::netflix, UnlockStatus::failed, std::nullopt,
                                  UnlockReason::timeout, std::nullopt}),
            "UnlockResult(netflix, failed, region=null, reason=timeout, detail=null)");
}

}  // namespace
}  // namespace vusk
