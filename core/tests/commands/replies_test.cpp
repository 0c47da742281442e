// The reply texts the page receives, written through the declared replies (commands/
// replies.h) as the dispatcher writes them: members in byte order of their names, absent
// values as null, invalid UTF-8 as U+FFFD, whole numbers to the last digit.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/replies.h"
#include "commands/request_task.h"

namespace kimbet::commands::replies {
namespace {

// The text of `value` written by the reply codec C.
template <class C>
std::string text_of(const typename C::type& value) {
  // Each test compares the finished text and not the value tree, so member order, null and
  // escaping are checked together with the values.
  return reply_text(C::value(value));
}

// A new document without a path already has one line and the kind markdown, though it holds no
// bytes. Its id is made on creation, so the expected text is put together around the id it got.
TEST(Replies, DocumentInfoAndChunk) {
  document::Document untitled = document::Document::create(std::nullopt).value();
  EXPECT_EQ(
      text_of<Info>(untitled.info()),
      R"({"bytes":0,"chars":0,"dirty":false,"encoding":"UTF-8","eol":"LF","id":")" + untitled.id +
          R"(","kind":"markdown","language":null,"lines":1,"name":"未命名.md","paged":false,"path":null,)"
          R"("readingMinutes":0,"revision":0,"savedRevision":0,"words":0})");

  // The fields are given as text, from, to, total, start line and revision: 10 to 13 covers the
  // three characters of "abc", out of 600000.
  EXPECT_EQ(text_of<Chunk>(document::Chunk{"abc", 10, 13, 600000, 2, 7}),
            R"({"from":10,"revision":7,"startLine":2,"text":"abc","to":13,"total":600000})");
  // Four bytes go in: a letter, an invalid byte, a quote and a line break. The invalid byte comes
  // out as the three bytes of U+FFFD, yet "to" stays 4, since the offsets are written as given and
  // not counted again from the repaired text.
  EXPECT_EQ(text_of<Chunk>(document::Chunk{"a\xff\"\n", 0, 4, 4, 1, 0}),
            R"({"from":0,"revision":0,"startLine":1,"text":"a)"
            "\xEF\xBF\xBD"
            R"(\"\n","to":4,"total":4})");
}

TEST(Replies, FileStatusAndTheDiskConflictSteps) {
  // Both last fields are absent but are written differently: the message becomes null, while
  // "info" is left out of the reply altogether.
  conflicts::FileStatus status{false, "ready", "unsaved", std::nullopt, std::nullopt};
  EXPECT_EQ(text_of<FileStatus>(status),
            R"({"external":false,"message":null,"state":"ready","token":"unsaved"})");

  // Only some fields are set. The others show their defaults, such as zero lines, unlike a
  // document made by create.
  document::DocumentInfo info;
  info.id = "d";
  info.name = "b.md";
  info.path = "/f/b.md";
  info.eol = "CRLF";
  info.kind = "text";
  info.encoding = "UTF-16LE";
  info.language = "ja";
  // The largest 64-bit value, 18446744073709551615, must pass as an integer; as a double it would
  // round up to the next power of two.
  info.revision = std::numeric_limits<std::uint64_t>::max();
  const std::string info_text =
      R"({"bytes":0,"chars":0,"dirty":false,"encoding":"UTF-16LE","eol":"CRLF","id":"d",)"
      R"("kind":"text","language":"ja","lines":0,"name":"b.md","paged":false,"path":"/f/b.md",)"
      R"("readingMinutes":0,"revision":18446744073709551615,"savedRevision":0,"words":0})";
  // With a message and an info present, the message is nested as a whole error object, and its
  // path is kept as a value beside the key.
  status = {true, "missing", "missing",
            error::Error(messages::Message("backend.unavailableFile").value("path", "/f/a.md")),
            info};
  EXPECT_EQ(text_of<FileStatus>(status),
            R"({"external":true,"info":)" + info_text +
                R"(,"message":{"code":"Localized","message":{"key":"backend.unavailableFile",)"
                R"("values":{"path":"/f/a.md"}}},"state":"missing","token":"missing"})");

  // Here the missing backup is written as null and not left out, unlike the info of a file status.
  EXPECT_EQ(text_of<Prepared>(conflicts::Prepared{"1:2:3", info, std::nullopt}),
            R"({"backup":null,"info":)" + info_text + R"(,"token":"1:2:3"})");
  // A file name may hold bytes that are not UTF-8. The path is repaired in the reply as any text
  // is.
  EXPECT_EQ(text_of<Kept>(conflicts::Kept{info, std::filesystem::path("/f/b.mine\xff.md")}),
            R"({"backup":"/f/b.mine)"
            "\xEF\xBF\xBD"
            R"(.md","info":)" +
                info_text + "}");
}

TEST(Replies, GitReviewOfAnUntitledDocument) {
  // A document without a path has nothing to compare in git. The review still succeeds, with
  // "available" false and a message, and carries the document's revision 2.
  document::Document untitled;
  untitled.revision = 2;
  const auto reviewed = git::review(untitled);
  ASSERT_TRUE(reviewed.ok()) << reviewed.error().debug();
  EXPECT_EQ(text_of<GitReview>(*reviewed),
            R"({"available":false,"diff":"","message":{"key":"backend.saveFirst"},"revision":2,)"
            R"("status":"","truncated":false})");
}

TEST(Replies, HistoryComparisonVersionAndStats) {
  // The first text is the old one. B stands at offset 3 in it and C at 6; without B and its blank
  // line, C moves to 3 in the new text.
  const auto comparison = std::make_shared<const history::diff::Comparison>(
      history::diff::compare("A\n\nB\n\nC", "A\n\nC"));
  // Parsing and dumping again turns this readable layout into the compact text with sorted
  // members. Only the removed block carries its text; the unchanged ones have ranges on both
  // sides.
  EXPECT_EQ(text_of<Comparison>(comparison), nlohmann::json::parse(R"({
    "blocks": [
      {"status": "same", "oldRange": [0, 1], "newRange": [0, 1], "text": "", "removedChars": []},
      {"status": "removed", "oldRange": [3, 4], "newRange": null, "text": "B", "removedChars": []},
      {"status": "same", "oldRange": [6, 7], "newRange": [3, 4], "text": "", "removedChars": []}
    ],
    "summary": {"removed": 1, "changed": 0, "added": 0, "same": 2}
  })")
                                                 .dump());

  // Past 2^53, where a double would lose the last digit.
  const std::int64_t id = 9'007'199'254'740'993;
  EXPECT_EQ(text_of<Version>(history::Version{id, 5, 5, "edit", std::nullopt, 4, 0, 0, false}),
            R"({"added":0,"at":5,"cause":"edit","chars":4,"firstAt":5,"id":9007199254740993,)"
            R"("name":null,"removed":0,"sealed":false})");
  // Differing numbers show which field goes where: -1 is "at" and 0 is "firstAt", 2 is added and 3
  // is removed. The case before has equal values there and could not tell them apart.
  EXPECT_EQ(text_of<Version>(history::Version{1, -1, 0, "ai:x", "draft", 0, 2, 3, true}),
            R"({"added":2,"at":-1,"cause":"ai:x","chars":0,"firstAt":0,"id":1,)"
            R"("name":"draft","removed":3,"sealed":true})");
  EXPECT_EQ(text_of<HistoryStats>(history::store::Stats{1, 2, 345}),
            R"({"bytes":345,"files":1,"versions":2})");
}

TEST(Replies, SearchPlan) {
  // The second change keeps its offset 22, although the first one puts four characters in place of
  // two: no offset is shifted by an earlier change.
  search::document::Plan plan;
  plan.revision = 3;
  plan.matches = {{10, 12}, {22, 24}};
  plan.changes = {{10, 12, "[cd]"}, {22, 24, "[cd]"}};
  EXPECT_EQ(
      text_of<Plan>(plan),
      R"({"changes":[{"from":10,"insert":"[cd]","to":12},{"from":22,"insert":"[cd]","to":24}],)"
      R"("matches":[{"from":10,"to":12},{"from":22,"to":24}],"revision":3,"truncated":false})");
}

// The headings are written straight from the outline: they must be what a value tree of
// the same headings dumps to, escapes and all.
TEST(Replies, OutlineHeadingsAreTheTreesText) {
  // In turn: no heading at all, inline markup, characters that need escapes next to an empty
  // heading, and an underlined heading of two lines with an invalid byte, followed by one that
  // ends without a line break.
  const std::string texts[] = {
      "",
      "# One\n\ntext\n\n## Two *words*\n",
      "# a \"q\" \\\\ b `c\\d`\n#\n###### \x01\t\x7F &amp; &#0; \xC3\xA9\n",
      "Set\xFF\nline\n===\n\n" + std::string(200, 'x') + "\n# \xF0\x9F\x98\x80",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const markdown::Outline outline = markdown::outline(text).value();
    // Made an array from the start, since a default value is null and the text without headings
    // must give [].
    nlohmann::json tree = nlohmann::json::array();
    for (const markdown::OutlineHeading& h : outline.headings) {
      tree.push_back({{"from", h.from},
                      {"level", h.level},
                      {"line", h.line},
                      {"text", std::string(outline.text(h))}});
    }
    // Compact output with UTF-8 left unescaped. The replace handler is needed for the \xFF in the
    // last text; the default one would throw.
    EXPECT_EQ(text_of<OutlineReply>(Outline{outline, 9}),
              R"({"headings":)" +
                  tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                  R"(,"revision":9})");
  }
  EXPECT_EQ(text_of<OutlineReply>(Outline{markdown::outline("# A\n\nB\n-\n").value(), 0}),
            R"({"headings":[{"from":0,"level":1,"line":1,"text":"A"},)"
            R"({"from":5,"level":2,"line":3,"text":"B"}],"revision":0})");
}

TEST(Replies, AiSettingsNameProvidersWithKeysAndNoIds) {
  // The stored credentials pair a provider with an id. The reply keeps the provider's name with
  // true and drops the id.
  ai::config::Stored stored;
  stored.credentials = {{"openai", "id-openai"}, {"custom", "id-custom"}};
  EXPECT_EQ(text_of<AiSettings>(ai::config::Public::from_stored(stored)),
            R"({"actions":[],"barLimit":4,"customBaseUrl":"","enabled":false,)"
            R"("hasKey":{"custom":true,"openai":true},"hasProxyPassword":false,"model":"",)"
            R"("provider":"openai","proxy":{"host":"","mode":"system","port":0,"scheme":"http",)"
            R"("username":""},"showAuthorship":true})");
  stored.proxy_credential = "id-proxy";
  EXPECT_TRUE(AiSettings::value(ai::config::Public::from_stored(stored))["hasProxyPassword"]);
}

}  // namespace
}  // namespace kimbet::commands::replies
