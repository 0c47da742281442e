/*
 * Checks how reported losses fold into one entry per kind, with a count and a bounded list of
 * details, and how the entries turn into JSON.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "publish/losses.h"

namespace kimbet::publish {
namespace {

TEST(Losses, KindsInFirstReportedOrderWithAtMostSixDetails) {
  Losses losses;
  losses.add(LossKind::ImagesMissing, "a.png");
  losses.add(LossKind::StyleDropped);
  losses.add(LossKind::ImagesMissing, "a.png");
  // Eight distinct details come in, a.png and b to h; g and h find no room but still count, as
  // does the final call without detail: 2 + 7 + 1 = 10.
  for (const char* name : {"b", "c", "d", "e", "f", "g", "h"}) {
    losses.add(LossKind::ImagesMissing, name);
  }
  losses.add(LossKind::ImagesMissing);
  EXPECT_EQ(losses.to_value(), nlohmann::json::parse(R"([
    {"kind": "imagesMissing", "count": 10, "detail": "a.png, b, c, d, e, f"},
    {"kind": "styleDropped", "count": 1, "detail": null}])"));
}

TEST(Losses, EmptyDetailsCountAsOnePiece) {
  Losses losses;
  losses.add(LossKind::CodeMono, "");
  losses.add(LossKind::CodeMono, "");
  losses.add(LossKind::CodeMono, "x");
  ASSERT_EQ(losses.entries().size(), 1u);
  EXPECT_EQ(losses.entries()[0], (Loss{"x", 3, LossKind::CodeMono}));
  EXPECT_EQ(Losses().to_value(), nlohmann::json::array());
  EXPECT_EQ(kLossNames[static_cast<std::size_t>(LossKind::ImagesMissing)], "imagesMissing");
  EXPECT_EQ(kLossNames[static_cast<std::size_t>(LossKind::FootnotesEndnotes)], "footnotesEndnotes");
}

}  // namespace
}  // namespace kimbet::publish
