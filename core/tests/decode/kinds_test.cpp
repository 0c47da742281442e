#include <set>

#include <gtest/gtest.h>

#include "kinds.h"

namespace kimbet::commands {
namespace {

// Each name decodes into its own alternative, so two kinds cannot trade names unnoticed;
// together the cases reach every alternative once.
TEST(RequestKinds, EveryKindLandsInItsOwnAlternative) {
  std::set<std::size_t> reached;
  for (const KindCase& kind : kKindCases) {
    auto decoded = decode_request_text(kind.request());
    ASSERT_TRUE(decoded.ok()) << kind.request() << ": " << decoded.error().text();
    EXPECT_TRUE(kind.lands(*decoded)) << kind.name;
    EXPECT_EQ(decoded->kind(), kind.name);
    EXPECT_TRUE(reached.insert(decoded->value.index()).second) << kind.name;
  }
  EXPECT_EQ(reached.size(), std::variant_size_v<Request::Kinds>);
}

// The kinds whose document the dispatcher checks before their arm.
TEST(RequestKinds, SixteenKindsAreOwned) {
  std::set<std::string_view> owned;
  for (const KindCase& kind : kKindCases) {
    auto decoded = decode_request_text(kind.request());
    ASSERT_TRUE(decoded.ok()) << kind.name;
    std::visit(
        [&](const auto& fields) {
          if constexpr (Owned<std::decay_t<decltype(fields)>>) owned.insert(kind.name);
        },
        decoded->value);
  }
  EXPECT_EQ(owned,
            (std::set<std::string_view>{
                "adoptDisk", "assetImport", "authorship", "close", "edit", "historyCompare",
                "historyForget", "historyList", "historyRestore", "historyRestoreBlock",
                "historySeal", "keepMine", "prepareAssets", "prepareDisk", "rename", "save"}));
}

}  // namespace
}  // namespace kimbet::commands
