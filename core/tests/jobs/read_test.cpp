// The bounded reader of imported files and the data-URL decoder of exported pictures, at
// their limits; and the order of a finished job's warnings.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/jobs/job.h"
#include "conversion/jobs/output.h"
#include "filesystem/scratch.h"

namespace kimbet::conversion::jobs {
namespace {

// An error that carries a message is compared by its key. One without a message gives its debug
// text, so an unexpected kind of failure shows up in the comparison instead of a null dereference.
std::string key_of(const error::Error& error) {
  return error.message() ? error.message()->key() : error.debug();
}

TEST(ReadLimited, ReadsUpToTheLimitAndRefusesOneByteMore) {
  kimbet::testing::Scratch scratch;
  // Each boundary is taken from both sides: 10'485'760 bytes pass a limit of 10'485'760 and
  // 10'485'761 do not. The limit's text is rounded down, so 1'500'000 / 1'048'576 = 1.43 reads "1
  // MiB".
  const struct Case {
    std::size_t size;
    std::size_t limit;
    const char* refused;  // the limit's text, or empty when the file is read
  } cases[] = {
      {10'485'760, 10'485'760, ""}, {10'485'761, 10'485'760, "10 MiB"},
      {0, 52'428'800, ""},          {1'048'577, 1'048'576, "1 MiB"},
      {1'500'000, 1'500'000, ""},   {1'500'001, 1'500'000, "1 MiB"},  // whole mebibytes only
  };
  for (const Case& c : cases) {
    // The sizes in the table all differ, so a name made from the size gives each case its own
    // file.
    const auto path = scratch / ("file-" + std::to_string(c.size));
    kimbet::testing::put(path, std::string(c.size, 'x'));
    const auto read = read_limited(path, c.limit);
    if (*c.refused == '\0') {
      ASSERT_TRUE(read.ok()) << c.size << ": " << read.error().debug();
      EXPECT_EQ(read->size(), c.size);
      continue;
    }
    ASSERT_FALSE(read.ok()) << c.size;
    const messages::Message* message = read.error().message();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->key(), "backend.limit");
    // The subject is a label, itself a message key, while the limit is finished text among the
    // values.
    EXPECT_EQ(message->labels().at("subject"), "backend.fileSize");
    EXPECT_EQ(message->values().at("limit"), c.refused);
  }
  // A file that cannot be opened is an Io error, distinct from the refusal for size.
  const auto missing = read_limited(scratch / "missing", 10);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), error::Kind::Io);
}

// Four characters decode to three bytes, so 12'582'912 characters give 9'437'184 bytes, all zero
// because 'A' stands for six zero bits. One character more is refused for its size, although that
// length is not a multiple of four either.
TEST(DataUrlBytes, DecodesBase64AfterTheMarkerOnly) {
  const struct Case {
    std::string url;
    const char* error;  // the refusal's key, or empty
    std::string bytes;
  } cases[] = {
      {"data:image/png;base64,aGk=", "", "hi"},
      {"data:;base64,aGk=", "", "hi"},  // what stands before the marker is not read
      {"data:image/svg+xml,<svg/>", "backend.invalid", ""},
      {"data:image/png;base64,***", "backend.invalid", ""},
      {"data:image/png;base64," + std::string(12'582'912, 'A'), "", std::string(9'437'184, '\0')},
      {"data:image/png;base64," + std::string(12'582'913, 'A'), "ui.imageLimit", ""},
  };
  for (const Case& c : cases) {
    // The longest URLs run to twelve million characters, so the trace shows only the start.
    SCOPED_TRACE(c.url.substr(0, 40));
    const auto bytes = data_url_bytes(c.url);
    if (*c.error == '\0') {
      ASSERT_TRUE(bytes.ok()) << bytes.error().debug();
      EXPECT_EQ(*bytes, c.bytes);
    } else {
      ASSERT_FALSE(bytes.ok());
      EXPECT_EQ(key_of(bytes.error()), c.error);
    }
  }
}

TEST(SortedWarnings, KeyThenValuesEachOnce) {
  using messages::Message;
  // The alternative text is a value and the cause a nested message, so two warnings can share key
  // and value and still differ in their details.
  const auto picture = [](std::string alt, std::string cause) {
    return Message("backend.exportImage").value("alt", std::move(alt)).details(Message(cause));
  };
  // The three equal warnings for "b" are not neighbours here, so they can only collapse into one
  // if sorting brings them together or equal ones are sought throughout. Both warnings for "a"
  // stay, ordered by cause: "backend.imageMissing" before "ui.imageLimit".
  const std::vector<Message> sorted = sorted_warnings({
      picture("b", "backend.imageFormats"),
      Message("backend.notice"),
      picture("a", "ui.imageLimit"),
      picture("b", "backend.imageFormats"),
      picture("a", "backend.imageMissing"),
      picture("b", "backend.imageFormats"),
  });
  const std::vector<Message> expected = {
      picture("a", "backend.imageMissing"),
      picture("a", "ui.imageLimit"),
      picture("b", "backend.imageFormats"),
      Message("backend.notice"),
  };
  EXPECT_EQ(sorted, expected);
}

}  // namespace
}  // namespace kimbet::conversion::jobs
