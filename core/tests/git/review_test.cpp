/*
 * Checks how review() compares an editor's text with the version committed in Git. root_and_prefix
 * is first tried alone on printed text; the GitReview tests then build a real repository through
 * the shell and pass review() a Document that need not match the file on disk. Three texts have to
 * be kept apart: the committed one and the editor's make the diff, while the status follows the
 * file on disk.
 */
#include "git/review.h"

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/scratch.h"

namespace kimbet::git {
namespace {

using ::testing::HasSubstr;

TEST(RootAndPrefix, ReadsTheTwoLinesRevParsePrints) {
  struct Case {
    std::string printed;
    std::optional<std::pair<std::string, std::string>> found;
  };
  // Carriage returns before a line feed are dropped, however many, and both the last line feed and
  // the whole second line may be missing. Without a root on the first line there is no result,
  // even when a prefix follows.
  const Case cases[] = {
      {"/repo\nsub/dir/\n", std::pair{"/repo", "sub/dir/"}},
      {"/repo\n\n", std::pair{"/repo", ""}},
      {"/repo\r\r\nsub/\r\n", std::pair{"/repo", "sub/"}},
      {"/repo", std::pair{"/repo", ""}},
      {"/repo\nsub/", std::pair{"/repo", "sub/"}},
      {"", std::nullopt},
      {"\nsub/\n", std::nullopt},
      {"\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = root_and_prefix(c.printed);
    ASSERT_EQ(found.has_value(), c.found.has_value()) << c.printed;
    if (!found) continue;
    EXPECT_EQ(found->root, c.found->first) << c.printed;
    EXPECT_EQ(found->prefix, c.found->second) << c.printed;
  }
}

// A repository of the test's own in a scratch folder, worked on with the system's git.
class GitReview : public ::testing::Test {
 protected:
  void SetUp() override {
    // The identity goes into the repository's own configuration, so commits work on a machine that
    // has none set.
    sh("git init -q . && git config user.email t@example.com && git config user.name T");
  }
  void sh(const std::string& script) {
    // The parentheses keep a script with `|| true` from hiding a failed cd. The single quotes mean
    // that the folder's path must hold none itself.
    const std::string command = "cd '" + scratch.root().string() + "' && (" + script + ")";
    const int status = std::system(command.c_str());
    // A failed ASSERT leaves only sh, not the test that called it; the failure is recorded and the
    // test goes on.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
  }
  void commit(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories((scratch / name).parent_path());
    kimbet::testing::put(scratch / name, bytes);
    // Without --literal-pathspecs, adding `*.md` would stage every matching file, and
    // `:(glob)b.md` would mean b.md.
    sh("git --literal-pathspecs add -- '" + name + "' && git commit -q -m c");
  }
  // A copy of an open document of the file `name` whose editor text is `text`.
  document::Document editing(const std::string& name, const std::string& text) {
    // Nothing is written to disk here, so a test decides separately what the file holds.
    document::Document document;
    document.path = scratch / name;
    document.text = support::Rope(text);
    document.revision = 4;
    return document;
  }
  Review reviewed(const document::Document& document) {
    auto found = review(document);
    EXPECT_TRUE(found.ok()) << found.error().debug();
    // After a failure an empty Review is returned, so that the caller's checks go on without
    // reading the value of an error.
    return found.ok() ? *found : Review{};
  }

  kimbet::testing::Scratch scratch;
};

TEST_F(GitReview, AnswersWhyThereIsNoComparison) {
  document::Document untitled;
  untitled.revision = 2;
  const Review unsaved = reviewed(untitled);
  EXPECT_FALSE(unsaved.available);
  EXPECT_EQ(unsaved.message, messages::Message("backend.saveFirst"));
  EXPECT_EQ(unsaved.revision, 2u);
  EXPECT_EQ(unsaved.diff, "");
  EXPECT_EQ(unsaved.status, "");
  EXPECT_FALSE(unsaved.truncated);

  // A second scratch folder, beside the repository rather than in it; Git searches parent folders,
  // so neither may lie inside another repository.
  kimbet::testing::Scratch outside;
  document::Document elsewhere;
  elsewhere.path = outside / "a.md";
  EXPECT_EQ(reviewed(elsewhere).message, messages::Message("backend.gitNotRepo"));

  const char* path = std::getenv("PATH");
  // Copied before setenv, which may invalidate the pointer that getenv gave.
  const std::string saved = path ? path : "";
  ::setenv("PATH", (scratch / "nowhere").c_str(), 1);
  const Review missing = reviewed(editing("a.md", "x"));
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(missing.available);
  EXPECT_EQ(missing.message, messages::Message("backend.gitMissing"));

  // One byte over 20 * 1,048,576. Nothing is committed in this test, so it is the editor's text
  // itself that exceeds the limit.
  document::Document large = editing("a.md", std::string(20'971'521, 'a'));
  EXPECT_EQ(
      review(large).error(),
      error::Error(
          messages::Message("backend.limit").value("subject", "Git").value("limit", "20 MiB")));
}

TEST_F(GitReview, ComparesWithTheCommittedText) {
  commit("sub/a.md", "one\ntwo\n");
  // The file on disk still equals the commit, so the message is gitClean even though the editor's
  // text gives a diff.
  const Review clean = reviewed(editing("sub/a.md", "one\nTWO\n"));
  EXPECT_TRUE(clean.available);
  EXPECT_EQ(clean.status, "");
  EXPECT_EQ(clean.message, messages::Message("backend.gitClean"));
  EXPECT_EQ(clean.diff, "--- disk / HEAD\n+++ Kimbet\n@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n");
  EXPECT_EQ(clean.revision, 4u);

  kimbet::testing::put(scratch / "sub/a.md", "one\nTWO\n");
  // Disk and editor now agree and both differ from the commit. In the status the blank first
  // column means nothing is staged, and M in the second means the file was modified.
  const Review modified = reviewed(editing("sub/a.md", "one\nTWO\n"));
  EXPECT_EQ(modified.status, " M sub/a.md\n");
  EXPECT_FALSE(modified.message);

  kimbet::testing::put(scratch / "new.md", "fresh\n");
  const Review untracked = reviewed(editing("new.md", "fresh\n"));
  EXPECT_EQ(untracked.status, "?? new.md\n");
  // With no committed text the old side is 0,0. The new side spells out its count as 1,1, where
  // git's own diff would shorten it to 1.
  EXPECT_EQ(untracked.diff, "--- disk / HEAD\n+++ Kimbet\n@@ -0,0 +1,1 @@\n+fresh\n");

  // A file committed with CR LF compares with the editor's line feeds.
  commit("crlf.md", "a\r\nb\r\n");
  document::Document crlf = editing("crlf.md", "a\nb\n");
  crlf.eol = "CRLF";
  EXPECT_EQ(reviewed(crlf).diff, "");
}

TEST_F(GitReview, NamesArePathsNotPatterns) {
  commit("*.md", "star\n");
  commit(":(glob)b.md", "magic\n");
  commit("b.md", "plain\n");
  // If either name below were read as a pattern, it would match this modified b.md and the status
  // would list it.
  kimbet::testing::put(scratch / "b.md", "changed\n");
  for (const std::string name : {"*.md", ":(glob)b.md"}) {
    const Review found = reviewed(editing(name, "x\n"));
    EXPECT_EQ(found.status, "") << name;
    // The removed line must come from the file with exactly that name: star or magic, not the
    // plain of b.md.
    EXPECT_THAT(found.diff, HasSubstr("-" + std::string(name == "*.md" ? "star" : "magic")))
        << name;
  }
}

TEST_F(GitReview, RunsNoCommandTheRepositoryChose) {
  commit("a.md", "one\n");
  commit("b.txt", "two\n");
  // The second filter has a dot in its name: in the key filter.a.b.clean, the name is all that
  // stands between the first and the last dot.
  commit(".gitattributes", "*.md filter=evil\n*.txt filter=a.b\n");
  // Set after the last commit of the test's own, whose git would run them; the files'
  // times are made stale so that a status would hash them through their filters.
  const std::string marker = (scratch / "marker").string();
  // Each command would leave a file whose suffix tells which setting ran. With required set, a
  // filter that fails is an error for git rather than being passed over.
  sh("git config filter.evil.clean 'touch " + marker +
     "-clean; cat'"
     " && git config filter.evil.process 'touch " +
     marker +
     "-process'"
     " && git config filter.evil.required true"
     " && git config 'filter.a.b.clean' 'touch " +
     marker +
     "-dotted; cat'"
     " && git config core.fsmonitor 'touch " +
     marker +
     "-fsmonitor; false'"
     " && touch -d '2001-02-03 04:05:06' a.md b.txt");
  // One file for each filter; the review must still be available with the filters left out.
  for (const std::string name : {"a.md", "b.txt"}) {
    const Review found = reviewed(editing(name, "one\n"));
    EXPECT_TRUE(found.available) << name;
  }
  // A marker file would show up here as an additional name.
  EXPECT_THAT(kimbet::testing::names_in(scratch.root()),
              ::testing::ElementsAre(".git", ".gitattributes", "a.md", "b.txt"));
  // The same status without those settings does run them: the trap was set.
  sh("git status --porcelain > /dev/null 2>&1 || true");
  // Git prefers a process filter to a clean one, so this is the marker to expect for a.md. The
  // touch doesn't speak the filter protocol, which is why the script above tolerates a failing
  // status.
  EXPECT_TRUE(std::filesystem::exists(marker + "-process"));
}

TEST_F(GitReview, RefusesOutputOverTwentyMebibytes) {
  // Here the committed file is one byte over and the editor's text a single letter, so the limit
  // is met on what git prints.
  commit("big.md", std::string(20'971'521, 'a'));
  EXPECT_EQ(
      review(editing("big.md", "a")).error(),
      error::Error(
          messages::Message("backend.limit").value("subject", "Git").value("limit", "20 MiB")));
}

}  // namespace
}  // namespace kimbet::git
