// The dispatcher's table: one arm per kind, the ownership check on exactly sixteen kinds,
// the answer of kinds this build does not serve, and the reply text.

#include <cmath>
#include <limits>
#include <sstream>
#include <type_traits>
#include <utility>
#include <variant>

#include "commands/fixture.h"

namespace kimbet::commands::testing {
namespace {

// The names of a text of names separated by spaces.
std::vector<std::string> names(std::string_view text) {
  std::vector<std::string> all;
  std::istringstream words{std::string(text)};
  for (std::string name; words >> name;) all.push_back(name);
  return all;
}

// Every kind with its fields at their defaults and, where it has one, "id" set to `id`.
template <std::size_t... I>
std::vector<Request> every_kind(const std::string& id, std::index_sequence<I...>) {
  std::vector<Request> all;
  const auto add = [&]<class Kind>(std::type_identity<Kind>) {
    Kind& kind = all.emplace_back().value.template emplace<Kind>();
    if constexpr (requires { kind.id = id; }) kind.id = id;
  };
  (add(std::type_identity<std::variant_alternative_t<I, Request::Kinds>>{}), ...);
  return all;
}

std::vector<Request> every_kind(const std::string& id) {
  return every_kind(id, std::make_index_sequence<std::variant_size_v<Request::Kinds>>());
}

// The names of the kinds whose answer from `window` satisfies `pick`.
template <class Pick>
std::vector<std::string> kinds_where(const std::shared_ptr<Engine>& engine, std::string_view window,
                                     const std::string& id, Pick pick) {
  std::vector<std::string> picked;
  for (Request& request : every_kind(id)) {
    const std::string name(request.kind());
    if (pick(execute(engine, window, std::move(request)), name)) picked.push_back(name);
  }
  return picked;
}

using Dispatcher = EngineTest;

TEST_F(Dispatcher, NoKindAnswersThatItIsUnavailable) {
  const auto unavailable =
      kinds_where(engine, "main", "no-such-id", [](const auto& result, const std::string&) {
        return !result.ok() && result.error().message() &&
               result.error().message()->key() == "backend.unavailable";
      });
  EXPECT_EQ(unavailable, std::vector<std::string>{});
}

TEST_F(Dispatcher, ExactlySixteenKindsCheckOwnershipBeforeTheirArm) {
  // Owned by "main" but not open: only the check can refuse it.
  ASSERT_TRUE(engine->coordinator.with(
      [&](auto& locked) { return locked.claim("doc-1", "main", std::nullopt).ok(); }));
  const auto refused =
      kinds_where(engine, "window-2", "doc-1", [](const auto& result, const std::string&) {
        if (result.ok() || !result.error().is(error::Kind::OtherWindow)) return false;
        EXPECT_EQ(result.error().text(), "main");
        return true;
      });
  // "publishPresets" and "clipboardImage" are refused too, by the same check inside their
  // document snapshot.
  const std::vector<std::string> expected = names(
      "prepareDisk adoptDisk keepMine assetImport prepareAssets edit authorship save rename "
      "close publishPresets clipboardImage historyList historyCompare historyRestore "
      "historyRestoreBlock "
      "historyForget historySeal");
  EXPECT_EQ(refused, expected);
}

TEST_F(Dispatcher, CheckPassesForTheOwnerAndForDocumentsNobodyOwns) {
  const std::string id = untitled("main", "ab");
  const std::string edit = text_of({{"type", "edit"},
                                    {"id", id},
                                    {"revision", 0},
                                    {"changes", {{{"from", 0}, {"to", 0}, {"insert", "x"}}}}});
  EXPECT_EQ(answer("window-2", edit), R"({"code":"OtherWindow","message":"main"})");
  EXPECT_EQ(reply("main", edit)["revision"], 1);

  engine->coordinator.with([&](auto& locked) { return locked.release(id); });
  const std::string next = text_of(
      {{"type", "edit"}, {"id", id}, {"revision", 1}, {"changes", nlohmann::json::array()}});
  EXPECT_EQ(reply("window-2", next)["revision"], 2);

  // A checked kind naming no open document passes the check and fails in its arm.
  EXPECT_EQ(answer("window-2", R"({"type":"close","id":"gone","discard":true})"),
            R"({"code":"Localized","message":{"key":"backend.closed"}})");
}

TEST(ReplyText, MembersInByteOrderAndNonFiniteFloatsAsNull) {
  const nlohmann::json reply = {
      {"b", 1},
      {"Z", {{"y", std::numeric_limits<double>::quiet_NaN()}, {"x", 0.5}}},
      {"a", {std::numeric_limits<double>::infinity(), 1500.0}}};
  EXPECT_EQ(reply_text(reply), R"({"Z":{"x":0.5,"y":null},"a":[null,1500.0],"b":1})");
  EXPECT_EQ(reply_text(nlohmann::json("a\xff")), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace kimbet::commands::testing
