/*
 * Checks that a document has one owning window at a time. claim records the owner, check asks
 * without recording, and a refused claim that carries a path leaves that path in the owner's queue
 * until drain takes it.
 */
#include <gtest/gtest.h>

#include "session/coordinator.h"

namespace kimbet::session {
namespace {

TEST(Coordinator, OwnershipAndQueues) {
  Coordinator c;
  EXPECT_TRUE(c.check("d1", "main"));
  EXPECT_TRUE(c.check("d1", "window-x"));
  ASSERT_TRUE(c.claim("d1", "main", std::filesystem::path("/a.md")));
  EXPECT_TRUE(c.claim("d1", "main", std::nullopt));
  EXPECT_EQ(c.owners.size(), 1u);

  EXPECT_EQ(c.check("d1", "window-x").error(), error::Error::other_window("main"));
  EXPECT_EQ(c.claim("d1", "window-x", std::nullopt).error(), error::Error::other_window("main"));
  // The owner's own claim carried a path and window-x's refused claim had none; neither case
  // queues anything.
  EXPECT_TRUE(c.queues.empty());
  EXPECT_EQ(c.claim("d1", "window-x", std::filesystem::path("/a.md")).error(),
            error::Error::other_window("main"));
  EXPECT_EQ(c.owners.at("d1"), "main");
  EXPECT_TRUE(c.drain("window-x").empty());
  // The path from window-x's refused claim was queued for main, and draining empties the queue.
  EXPECT_EQ(c.drain("main"), std::vector<std::filesystem::path>{"/a.md"});
  EXPECT_TRUE(c.drain("main").empty());
}

TEST(Coordinator, DocumentsReleaseAndFocus) {
  Coordinator c;
  EXPECT_TRUE(c.documents("main").empty());
  ASSERT_TRUE(c.claim("a", "main", std::nullopt));
  ASSERT_TRUE(c.claim("b", "main", std::nullopt));
  ASSERT_TRUE(c.claim("c", "window-1", std::nullopt));
  EXPECT_EQ(c.documents("main"), (std::vector<std::string>{"a", "b"}));
  for (const auto& id : c.documents("main")) c.release(id);
  EXPECT_TRUE(c.documents("main").empty());
  EXPECT_TRUE(c.check("a", "window-1"));

  EXPECT_EQ(c.focused, "main");
  // An overlay label does not take the focus from a document window.
  c.focus("shot-1");
  EXPECT_EQ(c.focused, "main");
  c.focus("window-1");
  EXPECT_EQ(c.focused, "window-1");
}

}  // namespace
}  // namespace kimbet::session
