// Downloading the catalogue document from the loopback server.

#include <string>

#include <gtest/gtest.h>

#include "ai/catalog.h"
#include "http/loopback.h"

namespace kimbet::ai::catalog {
namespace {

using kimbet::testing::Loopback;
using Reply = Loopback::Reply;

constexpr const char* kPath = "/api/ai-catalog.json";

// Fetches kPath with default proxy settings and no password. Each call makes a new request, so a
// test can change the served reply between calls.
Result<std::string> download(Loopback& service) {
  const auto url = support::Url::parse(service.url(kPath));
  EXPECT_TRUE(url);
  return fetch(proxy::Proxy(), nullptr, *url);
}

TEST(AiCatalogFetch, AsksForJsonAndTakesUpToOneMebibyte) {
  Loopback service;
  // The body comes in two chunks split inside the JSON, so the expected text shows that the pieces
  // are joined in order.
  Reply chunked("");
  chunked.pieces = {"{\"a\":", "1}"};
  chunked.chunked = true;
  service.serve(kPath, chunked);
  const auto text = download(service);
  ASSERT_TRUE(text.ok()) << text.error().debug();
  EXPECT_EQ(text.value(), "{\"a\":1}");
  const auto asked = service.requests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].line, "GET /api/ai-catalog.json HTTP/1.1");
  EXPECT_EQ(asked[0].header("Accept"), "application/json");

  // 1'048'576 is 1024 * 1024 bytes, the largest body taken; one byte more is refused. The text of
  // x's is no JSON, so fetch leaves reading the document to its caller.
  service.serve(kPath, Reply(std::string(1'048'576, 'x')));
  EXPECT_EQ(download(service).value().size(), 1'048'576u);
  service.serve(kPath, Reply(std::string(1'048'577, 'x')));
  EXPECT_FALSE(download(service).ok());
}

TEST(AiCatalogFetch, RefusalsAreTheCatalogueError) {
  const std::string kInvalid = R"({"code":"Invalid","message":"AI model catalogue"})";
  Loopback service;
  Reply moved("moved", 302);
  moved.headers = {{"Location", "/elsewhere"}};
  Reply half("{\"half");
  half.chunked = true;
  half.ending = Loopback::Ending::Cut;
  // In turn a missing page, a redirect, bytes that are not UTF-8 under a good status, and a
  // chunked body cut off before its end.
  const Reply refused[] = {Reply("missing", 404), moved, Reply("\xff\xfe"), half};
  for (const Reply& reply : refused) {
    service.serve(kPath, reply);
    const auto text = download(service);
    ASSERT_FALSE(text.ok()) << reply.status;
    EXPECT_EQ(text.error().to_value().dump(), kInvalid) << reply.status;
  }
  // The redirect was not followed.
  EXPECT_EQ(service.asked(), std::vector<std::string>(4, kPath));
}

}  // namespace
}  // namespace kimbet::ai::catalog
