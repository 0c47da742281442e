// The freedesktop Trash through GIO, under the Trash folder of the suite's own desktop.

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "gio/desktop.h"
#include "platform/gio/trash.h"
#include "print_error.h"

namespace kimbet::platform::gio {
namespace {

TEST(GioTrash, MovesTheFileIntoTheUserTrashAndRefusesAMissingOne) {
  // The user's Trash of the suite lives beside the test's files, on the same file system.
  const auto data = testing::Desktop::get().data_home();
  kimbet::testing::Scratch scratch;
  const auto file = scratch / "a.md";
  kimbet::testing::put(file, "a");

  Trash trash;
  ASSERT_TRUE(trash.trash(file).ok());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(kimbet::testing::take(data / "Trash" / "files" / "a.md"), "a");
  EXPECT_TRUE(std::filesystem::exists(data / "Trash" / "info" / "a.md.trashinfo"));

  const auto missing = scratch / "missing.md";
  const auto failed = trash.trash(missing);
  ASSERT_FALSE(failed.ok());
  const auto* message = failed.error().message();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->key(), "backend.ioFailure");
  EXPECT_EQ(message->labels().at("operation"), "ui.delete");
  EXPECT_EQ(message->values().at("path"), missing.string());
  EXPECT_FALSE(message->values().at("detail").empty());
}

}  // namespace
}  // namespace kimbet::platform::gio
