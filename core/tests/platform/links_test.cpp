// The check of links before the desktop opens them.

#include <string>

#include <gtest/gtest.h>

#include "platform/links.h"
#include "platform/opener.h"

namespace kimbet::platform {
namespace {

TEST(ExternalUrl, AcceptsWebAndMailLinksUnchanged) {
  for (const char* link :
       {"http://a", "https://example.org/a?b=c#d", "HTTPS://EXAMPLE.ORG", "hTtP://x",
        "mailto:someone@example.org", "MailTo:x", "https://例え.jp/パス"}) {
    const auto accepted = external_url(link);
    ASSERT_TRUE(accepted.ok()) << link;
    EXPECT_EQ(*accepted, link);
  }
}

TEST(ExternalUrl, RefusesEverythingElse) {
  const std::string links[] = {"",
                               "-https://a",
                               "https://",
                               "http:/a",
                               "https:a",
                               "mailto:",
                               "file:///etc/passwd",
                               "javascript:alert(1)",
                               "ftp://example.org",
                               "example.org",
                               ":https://a",
                               "https://a b",
                               "https://a\tb",
                               "https://a\nb",
                               "https://a\xC2\xA0"
                               "b",
                               "https://a\xE3\x80\x80"
                               "b",
                               std::string("https://a\0b", 11),
                               "https://a\x7F"
                               "b",
                               "https://a\xC2\x85"
                               "b",
                               "https://a\xFF"
                               "b"};
  for (const auto& link : links) {
    const auto refused = external_url(link);
    ASSERT_FALSE(refused.ok()) << link;
    ASSERT_NE(refused.error().message(), nullptr) << link;
    EXPECT_EQ(refused.error().message()->key(), "backend.linkRefused") << link;
  }
}

TEST(Opener, TheStandInCannotOpenLinksAndTheFakeRecords) {
  NoOpener none;
  EXPECT_TRUE(none.reveal_file("/notes/a.md").ok());
  none.reveal("/notes");
  EXPECT_TRUE(none.open_external("https://example.org").error().is(error::Kind::Io));

  FakeOpener fake;
  fake.fail("https://broken.example");
  fake.fail("/notes/broken.png");
  EXPECT_TRUE(fake.reveal_file("/notes/a.md").ok());
  EXPECT_TRUE(fake.reveal_file("/notes/broken.png").error().is(error::Kind::Io));
  fake.reveal("/notes");
  EXPECT_TRUE(fake.open_external("https://example.org").ok());
  EXPECT_FALSE(fake.open_external("https://broken.example").ok());
  EXPECT_EQ(fake.calls(),
            (std::vector<std::string>{"reveal_file /notes/a.md", "reveal_file /notes/broken.png",
                                      "reveal /notes", "open_external https://example.org",
                                      "open_external https://broken.example"}));
}

}  // namespace
}  // namespace kimbet::platform
