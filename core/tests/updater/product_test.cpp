// The updater's compiled-in endpoint and key.

#include "updater/product.h"

#include <gtest/gtest.h>

#include "support/base64.h"
#include "updater/minisign.h"

namespace kimbet::updater {
namespace {

// Pins the built-in update settings to exact values, and decodes the key from base64 to its key id
// to show that it parses.
TEST(UpdaterProduct, TrustsOneWellFormedKeyAndAsksOneReleaseIndex) {
  const auto config = product();
  EXPECT_EQ(config.endpoint.size(), 32u);
  EXPECT_TRUE(config.endpoint.starts_with("https://"));
  EXPECT_TRUE(config.endpoint.ends_with("/latest.json"));
  EXPECT_EQ(config.current_version, "0.5.1");
  EXPECT_EQ(config.public_key.size(), 152u);
  const auto text = support::base64_decode(config.public_key);
  // Has to be an ASSERT, because the next line dereferences text and an EXPECT would carry on.
  ASSERT_TRUE(text);
  const auto key = minisign::read_public_key(*text);
  ASSERT_TRUE(key.ok()) << key.error().debug();
  EXPECT_EQ(minisign::key_id_text(key->key_id), "34BAA43E6BF37E12");
}

}  // namespace
}  // namespace kimbet::updater
