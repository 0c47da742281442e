// The install identifier and the run record on disk: what counts as valid, what replaces
// what, and that a write leaves either the old file or the whole new one.

#include "telemetry/files.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"

namespace kimbet::telemetry {
namespace {

using kimbet::testing::names_in;
using kimbet::testing::put;
using kimbet::testing::take;

// Checks how the install id and the run record go to disk and come back, with a new scratch folder
// for each test. A test puts raw bytes in place or lets the writers do it, then compares what
// InstallId, State and write_file answer with the bytes found on disk. The data folder does not
// exist when a test begins: tests that place files by hand make it first, the others rely on the
// writers to make it. The id below is well formed: 36 characters, the version 4 at index 14 and
// the variant digit 8 at index 19.
constexpr const char* kId = "0f0e0d0c-0b0a-4908-8706-050403020100";

class Files : public ::testing::Test {
 protected:
  // Has to stay above folder: members are initialized in the order of their declaration, and
  // folder is built from scratch.
  kimbet::testing::Scratch scratch;
  const std::filesystem::path folder = scratch / "data";
};

TEST_F(Files, AnInstallIdIsKeptOnlyInItsExactForm) {
  struct Case {
    const char* name;
    std::string content;
    bool kept;
  };
  // The line feed at the end is optional, but nothing else may differ. The moved hyphen keeps the
  // length at 36, so a check of length and characters without positions would wrongly accept it.
  const Case cases[] = {
      {"with its line feed", std::string(kId) + "\n", true},
      {"without a line feed", kId, true},
      {"in capitals", "0F0E0D0C-0B0A-4908-8706-050403020100\n", false},
      {"with CR LF", std::string(kId) + "\r\n", false},
      {"with two line feeds", std::string(kId) + "\n\n", false},
      {"not UTF-8", "0f0e0d0c-0b0a-4908-8706-05040302\xff\xfe\n", false},
      {"a hyphen moved", "0f0e0d0c0-b0a-4908-8706-050403020100\n", false},
      {"one digit short", "0f0e0d0c-0b0a-4908-8706-05040302010\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, so that an id stored by the case before cannot be
    // taken for this one's.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    put(folder / "install-id", c.content);
    // Reading comes before load, because load replaces an invalid file and would hide what read
    // makes of it. A kept id is answered without its line feed.
    EXPECT_EQ(InstallId::read(folder), c.kept ? std::optional<std::string>(kId) : std::nullopt);
    const auto loaded = InstallId::load(folder);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->created, !c.kept);
    if (c.kept) {
      EXPECT_EQ(loaded->id, kId);
      EXPECT_EQ(take(folder / "install-id"), c.content) << "a valid file is left as it is";
    } else {
      // The replacement is stored with a line feed, and read must accept what load has just
      // written.
      EXPECT_EQ(take(folder / "install-id"), loaded->id + "\n");
      EXPECT_EQ(InstallId::read(folder), loaded->id);
    }
  }
}

TEST_F(Files, ANewInstallIdIsARandomVersionFourUuidInANewFolder) {
  EXPECT_EQ(InstallId::read(folder), std::nullopt);
  const auto first = InstallId::load(folder);
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(first->created);
  const std::string stored = take(folder / "install-id");
  // 36 characters and the line feed. Index 14 holds the version digit, and index 19 the variant,
  // which is one of 8, 9, a or b in a version 4 UUID.
  ASSERT_EQ(stored.size(), 37u);
  EXPECT_EQ(stored[14], '4');
  EXPECT_NE(std::string("89ab").find(stored[19]), std::string::npos);
  const auto again = InstallId::load(folder);
  EXPECT_FALSE(again->created);
  EXPECT_EQ(again->id, first->id);
  // With the file gone nothing remembers the old id, so load has to draw a different one.
  std::filesystem::remove(folder / "install-id");
  EXPECT_NE(InstallId::load(folder)->id, first->id);
}

TEST_F(Files, TheRunRecordIsReadStrictly) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<State> read;
  };
  // Absent keys take their defaults, so {} gives State{}, while one bad value rejects the whole
  // record instead of just its key. The widths are tested at their edges: 4294967295 minutes fit
  // in 32 bits and 4294967296 do not, and the start has the same edge at 64 bits.
  const Case cases[] = {
      {"whole",
       R"({"running":true,"started":1700000000,"minutes":42,"last_version":"1.2.0","install_pending":false})",
       State{true, 1700000000, 42, "1.2.0", false}},
      {"empty object", "{}", State{}},
      {"white space around", " \n{ \"minutes\" : 4294967295 }\n\t",
       State{false, 0, 4294967295u, "", false}},
      {"keys in another order", R"({"install_pending":true,"running":true})",
       State{true, 0, 0, "", true}},
      {"an unknown key", R"({"later":[1,{"x":null}],"minutes":3})", State{false, 0, 3, "", false}},
      {"widest start", R"({"started":18446744073709551615})",
       State{false, 18446744073709551615u, 0, "", false}},
      {"a key twice", R"({"running":true,"running":true})", std::nullopt},
      {"an unknown key twice", R"({"x":1,"x":2})", std::nullopt},
      {"a string for a boolean", R"({"running":"true"})", std::nullopt},
      {"a number for a boolean", R"({"install_pending":1})", std::nullopt},
      {"negative", R"({"started":-1})", std::nullopt},
      {"fractional", R"({"minutes":1.5})", std::nullopt},
      {"an exponent", R"({"minutes":1e2})", std::nullopt},
      {"minutes too wide", R"({"minutes":4294967296})", std::nullopt},
      {"start too wide", R"({"started":18446744073709551616})", std::nullopt},
      {"a number for the version", R"({"last_version":1})", std::nullopt},
      {"trailing text", R"({"minutes":3} x)", std::nullopt},
      {"a second object", R"({}{})", std::nullopt},
      {"an array", "[]", std::nullopt},
      {"malformed", R"({"minutes":)", std::nullopt},
      {"empty", "", std::nullopt},
  };
  std::filesystem::create_directories(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(folder / "telemetry-state.json", c.content);
    EXPECT_EQ(State::read(folder), c.read);
  }
  // A record that is not there reads the same as a damaged one.
  std::filesystem::remove(folder / "telemetry-state.json");
  EXPECT_EQ(State::read(folder), std::nullopt);
}

TEST_F(Files, TheRunRecordIsWrittenCompactInItsOrder) {
  // The quotes in the version show that the writer escapes text.
  const State state{true, 1700000000, 7, "2.0.0-beta.1 \"q\"", true};
  ASSERT_TRUE(state.write(folder).ok());
  EXPECT_EQ(
      take(folder / "telemetry-state.json"),
      R"({"running":true,"started":1700000000,"minutes":7,"last_version":"2.0.0-beta.1 \"q\"","install_pending":true})");
  EXPECT_EQ(State::read(folder), state);
}

TEST_F(Files, AWriteReplacesInOneStepWithOwnerOnlyBits) {
  ASSERT_TRUE(write_file(folder / "deeper", "name", "old").ok()) << "missing folders are made";
  ::chmod((folder / "deeper" / "name").c_str(), 0644);
  // The old file was opened up to 0644 first. Writing into it in place would keep those bits, so
  // the 0600 found below shows that a new file took its place.
  ASSERT_TRUE(write_file(folder / "deeper", "name", "new").ok());
  EXPECT_EQ(take(folder / "deeper" / "name"), "new");
  struct stat status {};
  ASSERT_EQ(::stat((folder / "deeper" / "name").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(names_in(folder / "deeper"), std::vector<std::string>{"name"}) << "no temporary left";
}

TEST_F(Files, AFailedWriteLeavesThePreviousFile) {
  ASSERT_TRUE(write_file(folder, "name", "old").ok());
  std::filesystem::create_directories(folder / "taken");
  // A folder in the target's place: the rename fails after the temporary file was written.
  EXPECT_FALSE(write_file(folder, "taken", "new").ok());
  EXPECT_EQ(take(folder / "name"), "old");
  // The temporary file of the failed rename must be gone as well.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"name", "taken"}));
  // A regular file where a parent folder is needed: the folders cannot be made, and both writers
  // must report that.
  put(scratch / "file", "");
  EXPECT_FALSE(write_file(scratch / "file" / "below", "name", "x").ok());
  EXPECT_FALSE(InstallId::load(scratch / "file" / "below").ok());
}

}  // namespace
}  // namespace kimbet::telemetry
