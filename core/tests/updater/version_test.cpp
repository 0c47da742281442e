// Release versions read and ordered as semantic versions.

#include "updater/version.h"

#include <gtest/gtest.h>

namespace kimbet::updater {
namespace {

// Checks read_version from two sides: texts that must be read and then compare in semantic order,
// and texts that must give no version.
TEST(Version, OrdersAsSemanticVersions) {
  // Each is below the next.
  const char* ascending[] = {"0.5.0",
                             "0.5.1-1",
                             "0.5.1-alpha",
                             "0.5.1-alpha.1",
                             "0.5.1-alpha.2",
                             "0.5.1-alpha.10",
                             "0.5.1-alpha.b",
                             "0.5.1-beta",
                             "0.5.1",
                             "0.5.2",
                             "0.10.0",
                             "1.0.0",
                             "18446744073709551615.0.0"};
  // Comparing neighbours is enough for a transitive order: 13 entries give 12 pairs.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const auto lower = read_version(ascending[i]), higher = read_version(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
  }
  // Build metadata is accepted but plays no part in equality.
  EXPECT_EQ(*read_version("0.5.1+build.7"), *read_version("0.5.1"));
}

// The last text is 2^64, one more than the largest number accepted above, so it must be refused
// and not wrap to 0.
TEST(Version, RefusesWhatIsNotAVersion) {
  for (const char* text :
       {"", "0.5", "0.5.1.2", "v0.5.1", "00.5.1", "0.05.1", "0.5.-1", "0.5.1-", "0.5.1-a..b",
        "0.5.1-01", "0.5.1+", "0.5.1-a_b", " 0.5.1", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(read_version(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace kimbet::updater
