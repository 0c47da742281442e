#include "publish/inline/wechat.h"

#include <gtest/gtest.h>

namespace kimbet::publish::inline_::wechat {
namespace {

TEST(LinkHost, HttpAndHttpsOnly) {
  const struct {
    const char* href;
    std::optional<std::string> host;
  } cases[] = {
      {"https://Example.ORG/path", "example.org"},
      {"http://user:pw@host.example:8080?q", "host.example"},
      {"https://a.example#frag", "a.example"},
      {"HTTPS://a.example", std::nullopt},
      {"ftp://a.example", std::nullopt},
      {"mailto:a@b.example", std::nullopt},
      {"https:///path", std::nullopt},
      {"/relative", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(link_host(c.href), c.host) << c.href;
}

TEST(BecomesNote, KeptHostsTheirSubdomainsAndBareAddresses) {
  const std::vector<std::string> kept = {"MP.Weixin.qq.com"};
  EXPECT_FALSE(becomes_note("https://mp.weixin.qq.com/s/1", "article", kept));
  EXPECT_FALSE(becomes_note("https://x.mp.weixin.qq.com/", "article", kept));
  EXPECT_TRUE(becomes_note("https://mp.weixin.qq.com.evil.example/", "article", kept));
  EXPECT_TRUE(becomes_note("https://xmp.weixin.qq.com/", "article", kept));
  EXPECT_FALSE(becomes_note("https://a.example/", "  https://a.example/ ", kept));
  EXPECT_TRUE(becomes_note("https://a.example/", "https://a.example", kept));
  EXPECT_FALSE(becomes_note("#part", "part", kept));
}

}  // namespace
}  // namespace kimbet::publish::inline_::wechat
