// The in-document search requests and cancelSearch through the dispatcher.

#include <string>

#include <gtest/gtest.h>

#include "commands/fixture.h"

namespace kimbet::commands::testing {
namespace {

// Sends textSearch, fileSearch and cancelSearch as JSON through `answer` and compares most replies
// as exact text, so member order counts too. `text_search` and `file_search` supply the members
// peculiar to their kind, and `ask` adds the shared ones. A plan carries changes, matches, the
// revision and a truncated mark; a refusal carries an error code instead. A document from
// `untitled` starts at revision 0, which the textSearch calls must name.
class SearchRequests : public EngineTest {
 protected:
  // A request of `kind` for the document `id`: its own `fields`, the query and replacement.
  std::string ask(std::string_view kind, const std::string& id, nlohmann::json fields,
                  const nlohmann::json& query, const nlohmann::json& replacement) {
    fields["type"] = kind;
    fields["id"] = id;
    fields["query"] = query;
    // Without a replacement this sends an explicit null, which plans matches but no changes. The
    // window-2 request below leaves the member out altogether and is accepted as well.
    fields["replacement"] = replacement;
    return answer("main", text_of(fields));
  }
  std::string text_search(const std::string& id, std::uint64_t revision,
                          const nlohmann::json& segments, const nlohmann::json& query,
                          const nlohmann::json& replacement = nullptr) {
    return ask("textSearch", id, {{"revision", revision}, {"segments", segments}}, query,
               replacement);
  }
  std::string file_search(const std::string& id, std::uint64_t from, std::uint64_t to,
                          const nlohmann::json& query,
                          const nlohmann::json& replacement = nullptr) {
    return ask("fileSearch", id, {{"from", from}, {"to", to}}, query, replacement);
  }
  static nlohmann::json query(std::string pattern, bool regex = false) {
    return {{"pattern", pattern}, {"regex", regex}, {"caseSensitive", true}, {"wholeWord", false}};
  }
};

TEST_F(SearchRequests, TextSearchPlansTheViewsSegmentsAtTheDocumentsRevision) {
  const std::string id = untitled("main", "ab");
  // Neither segment's text occurs in the document "ab", so the matches below can come only from
  // the segments sent. The document contributes its existence and its revision.
  const nlohmann::json segments = {{{"text", "ac"}, {"from", 1}}, {{"text", "bc"}, {"from", 5}}};
  // Each offset is the segment's `from` plus the place in its text: "ac" matches at 0 to 2, and
  // from 1 that gives 1 to 3. `$2$1` swaps the groups, so "ac" becomes "ca".
  EXPECT_EQ(
      text_search(id, 0, segments, query("(a|b)(c)", true), "$2$1"),
      R"({"changes":[{"from":1,"insert":"ca","to":3},{"from":5,"insert":"cb","to":7}],"matches":[{"from":1,"to":3},{"from":5,"to":7}],"revision":0,"truncated":false})");
  EXPECT_EQ(text_search(id, 1, segments, query("a")), R"({"code":"Revision"})");
  EXPECT_EQ(text_search("gone", 0, segments, query("a")),
            R"({"code":"Localized","message":{"key":"backend.closed"}})");
  // Another window may search a document it does not own.
  EXPECT_EQ(answer("window-2", text_of({{"type", "textSearch"},
                                        {"id", id},
                                        {"revision", 0},
                                        {"segments", segments},
                                        {"query", query("zz")}})),
            R"({"changes":[],"matches":[],"revision":0,"truncated":false})");
}

TEST_F(SearchRequests, FileSearchPlansTheDocumentsTextInWholeTextOffsets) {
  // Offsets count UTF-16 units, so the emoji takes two: the first "ab" lies at 3 to 5, the newline
  // at 5, the second "ab" at 6 to 8.
  const std::string id = untitled("main", "a😀ab\nab");
  EXPECT_EQ(
      file_search(id, 0, 8, query("ab")),
      R"({"changes":[],"matches":[{"from":3,"to":5},{"from":6,"to":8}],"revision":0,"truncated":false})");
  // Starting at 4 cuts the first "ab" in half, so only the second matches. It is still reported at
  // 6, not at 2 relative to the range.
  EXPECT_EQ(
      file_search(id, 4, 8, query("ab"), "X"),
      R"({"changes":[{"from":6,"insert":"X","to":8}],"matches":[{"from":6,"to":8}],"revision":0,"truncated":false})");
  // The end is exclusive: 7 leaves out the last "b", and a match must lie wholly inside the range.
  EXPECT_EQ(file_search(id, 0, 7, query("ab")),
            R"({"changes":[],"matches":[{"from":3,"to":5}],"revision":0,"truncated":false})");
  EXPECT_EQ(
      file_search(id, 10, 5, query("a")),
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"backend.editRange"}}})");
  EXPECT_EQ(file_search(id, 0, 8, query("")),
            R"({"code":"Localized","message":{"key":"backend.searchLength"}})");
  EXPECT_EQ(file_search("gone", 0, 0, query("a")),
            R"({"code":"Localized","message":{"key":"backend.closed"}})");
}

TEST_F(SearchRequests, FileSearchBoundsItsReplacements) {
  const std::string id = untitled("main", std::string(2000, 'a'));
  // One byte over 1 MiB for a single replacement, refused under a different key than the size of
  // the resulting text below.
  EXPECT_EQ(file_search(id, 0, 2000, query("a"), std::string(1'048'577, 'b')),
            R"({"code":"Localized","message":{"key":"backend.searchRangeLimit"}})");
  // All 2000 letters match, so the result would be 2000 × 2098 = 4,196,000 bytes, just over 4 MiB
  // (4,194,304). With 2097 it would be 4,194,000 and fit.
  EXPECT_EQ(
      file_search(id, 0, 2000, query("a"), std::string(2098, 'b')),
      R"({"code":"Localized","message":{"key":"backend.limit","values":{"limit":"4 MiB","subject":"Markdown"}}})");
}

TEST_F(SearchRequests, CancelSearchRaisesOnlyTheFlagUnderItsId) {
  // Cancelling an id that is not registered is no error, so a cancel that arrives after its search
  // has ended does no harm.
  EXPECT_EQ(answer("main", R"({"type":"cancelSearch","id":"unknown"})"), "null");
  EXPECT_EQ(answer("main", R"({"type":"cancelSearch","id":"unknown"})"), "null");
  const auto flag = engine->searches.start("s-1");
  const auto other = engine->searches.start("s-2");
  // The flag is found by id alone: `start` was given no window, and a cancel from another window
  // still raises it.
  EXPECT_EQ(answer("window-2", R"({"type":"cancelSearch","id":"s-1"})"), "null");
  EXPECT_TRUE(flag->load());
  EXPECT_FALSE(other->load());
}

}  // namespace
}  // namespace kimbet::commands::testing
