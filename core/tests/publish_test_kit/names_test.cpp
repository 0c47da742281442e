/*
 * Checks the names shown for preset ids. An id without a name of its own comes back unchanged, and
 * case matters: `WeChat` is not `wechat`.
 */
#include <gtest/gtest.h>

#include "publish/test_kit/names.h"

namespace kimbet::publish::test_kit {
namespace {

TEST(TestKitNames, DestinationsByPresetId) {
  EXPECT_EQ(destination_name("wechat"), "微信公眾號");
  EXPECT_EQ(destination_name("zhihu"), "知乎");
  EXPECT_EQ(destination_name("gdocs"), "Google Docs");
  EXPECT_EQ(destination_name("notion"), "Notion");
  EXPECT_EQ(destination_name("word-mail"), "Word・郵件");
  EXPECT_EQ(destination_name("long-image"), "long-image");
  EXPECT_EQ(destination_name("static-site"), "static-site");
  EXPECT_EQ(destination_name("WeChat"), "WeChat");
}

}  // namespace
}  // namespace kimbet::publish::test_kit
