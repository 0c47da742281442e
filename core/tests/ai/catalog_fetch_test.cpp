// Downloading the catalogue document from the suite's scripted service on 127.0.0.1.

#include <string>

#include <gtest/gtest.h>

#include "ai/catalog.h"
#include "ai/fake_service.h"

namespace kimbet::ai::catalog {
namespace {

using testing::FakeService;
using testing::Reply;

Result<std::string> download(FakeService& service,
                             const std::string& path = "/api/ai-catalog.json") {
  const auto url = support::Url::parse(service.url(path));
  EXPECT_TRUE(url);
  return fetch(proxy::Proxy(), nullptr, *url);
}

TEST(AiCatalogFetch, AsksForJsonAndTakesUpToOneMebibyte) {
  FakeService service;
  service.reply({200, {}, {{"{\"a\":"}, {"1}"}}, Reply::Framing::Chunked});
  const auto text = download(service);
  ASSERT_TRUE(text.ok()) << text.error().debug();
  EXPECT_EQ(text.value(), "{\"a\":1}");
  const auto asked = service.received();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "GET");
  EXPECT_EQ(asked[0].target, "/api/ai-catalog.json");
  EXPECT_EQ(asked[0].header("Accept"), "application/json");

  service.reply({200, {}, {{std::string(1'048'576, 'x')}}, Reply::Framing::Length});
  EXPECT_EQ(download(service).value().size(), 1'048'576u);
  service.reply({200, {}, {{std::string(1'048'577, 'x')}}, Reply::Framing::Length});
  EXPECT_FALSE(download(service).ok());
}

TEST(AiCatalogFetch, RefusalsAreTheCatalogueError) {
  const std::string kInvalid = R"({"code":"Invalid","message":"AI model catalogue"})";
  FakeService service;
  const Reply refused[] = {
      {404, {}, {{"missing"}}, Reply::Framing::Length},
      {302, {{"Location", "/elsewhere"}}, {{"moved"}}, Reply::Framing::Length},
      {200, {}, {{"\xff\xfe"}}, Reply::Framing::Length},
      {200, {}, {{"{\"half"}}, Reply::Framing::Chunked, false, true},
  };
  for (const Reply& reply : refused) {
    service.reply(reply);
    const auto text = download(service);
    ASSERT_FALSE(text.ok()) << reply.status;
    EXPECT_EQ(text.error().to_value().dump(), kInvalid) << reply.status;
  }
  // The redirect was not followed.
  for (const auto& asked : service.received()) EXPECT_EQ(asked.target, "/api/ai-catalog.json");
  EXPECT_EQ(service.received().size(), 4u);
}

}  // namespace
}  // namespace kimbet::ai::catalog
