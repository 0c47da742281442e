/*
 * Checks conflicts::status(), which compares an open document with its file and reports a state, a
 * token and, after a rename was followed, the new path. Apart from the untitled case, the tests
 * open a document from a scratch file, let a shell command alter the folder and then ask for the
 * status. The call also updates the document's `missing`, `path` and `stamp`, so one check affects
 * the next and their number and order matter.
 */
#include "conflicts/status.h"

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "outside.h"

namespace kimbet::conflicts {
namespace {

using kimbet::testing::outside;
using kimbet::testing::put;

// Each test gets its own fixture and so its own scratch folder, in which the scripts run and can
// use bare file names.
class Status : public ::testing::Test {
 protected:
  // A document opened from a new file `name` holding `bytes`.
  document::Document opened(const std::string& name, const std::string& bytes) {
    put(scratch / name, bytes);
    auto made = document::Document::create(scratch / name);
    // The ASSERT macros return without a value, so a function that returns a document has to use
    // EXPECT.
    EXPECT_TRUE(made.ok()) << made.error().debug();
    return std::move(made).value();
  }
  void change(const std::string& script) { outside(scratch.root(), script); }

  kimbet::testing::Scratch scratch;
};

TEST_F(Status, AnUntitledDocumentIsReadyAndUnsaved) {
  document::Document untitled;
  const FileStatus status = conflicts::status(untitled);
  EXPECT_FALSE(status.external);
  EXPECT_EQ(status.state, "ready");
  EXPECT_EQ(status.token, "unsaved");
  EXPECT_FALSE(status.message);
  EXPECT_FALSE(status.info);
}

TEST_F(Status, SaysWhatAnotherProgramDidToTheFile) {
  struct Case {
    std::string script;
    std::string state;
    bool external;
  };
  // State and `external` are separate answers: a read-only file with other bytes is "readonly",
  // not "changed", but still external. A new time with the same bytes is no change.
  const Case cases[] = {
      {"true", "ready", false},
      {"printf 'first\\n' > a.md", "ready", false},  // the same bytes written again
      {"printf 'other\\n' > a.md", "changed", true},
      {"touch -d '2001-02-03 04:05:06' a.md", "ready", false},
      {"chmod 0444 a.md", "readonly", false},
      {"printf 'other\\n' > a.md && chmod 0444 a.md", "readonly", true},
      {"chmod 0600 a.md", "ready", false},  // the owner alone may write
      {"rm a.md", "missing", true},
  };
  for (const Case& c : cases) {
    document::Document document = opened("a.md", "first\n");
    change(c.script);
    const FileStatus status = conflicts::status(document);
    EXPECT_EQ(status.state, c.state) << c.script;
    EXPECT_EQ(status.external, c.external) << c.script;
    EXPECT_FALSE(status.info) << c.script;
    // Clears the file for the next case. The semicolon matters: after "rm a.md" the chmod fails,
    // and rm -f must still run and give exit status 0.
    change("chmod 0644 a.md 2>/dev/null; rm -f a.md");
  }
}

TEST_F(Status, AMissingFileNamesItsPath) {
  document::Document document = opened("a.md", "first\n");
  change("rm a.md");
  const FileStatus status = conflicts::status(document);
  EXPECT_EQ(status.token, "missing");
  EXPECT_TRUE(document.missing);
  ASSERT_TRUE(status.message);
  // The nested braces build JSON objects from key and value pairs. The message carries the full
  // path, not just the name.
  EXPECT_EQ(status.message->to_value(),
            (nlohmann::json{{"code", "Localized"},
                            {"message",
                             {{"key", "backend.unavailableFile"},
                              {"values", {{"path", (scratch / "a.md").string()}}}}}}));
  // Putting the file back is enough: the document kept its path, and the next check clears
  // `missing`.
  change("printf 'first\\n' > a.md");
  EXPECT_EQ(conflicts::status(document).state, "ready");
  EXPECT_FALSE(document.missing);
}

TEST_F(Status, TheTokenChangesWithSizeTimeAndInodeOnly) {
  document::Document document = opened("a.md", "first\n");
  const std::string token = conflicts::status(document).token;
  // Asking again without a change must not give a new token.
  EXPECT_EQ(conflicts::status(document).token, token);
  // The first script makes the file 7 bytes instead of 6. In the last, cp -p keeps size and time
  // while mv puts a different file under the name, which leaves the inode to tell them apart.
  const std::string scripts[] = {
      "printf 'first!\\n' > a.md",            // size
      "touch -d '2001-02-03 04:05:06' a.md",  // time
      "cp -p a.md b.tmp && mv b.tmp a.md",    // inode
  };
  // Moves on with each script, so a token is compared with the one just before its change.
  std::string before = token;
  for (const std::string& script : scripts) {
    change(script);
    const std::string now = conflicts::status(document).token;
    EXPECT_NE(now, before) << script;
    EXPECT_EQ(conflicts::status(document).token, now) << script;
    before = now;
  }
}

TEST_F(Status, FollowsAFileRenamedInItsFolderAtOnce) {
  struct Case {
    std::string script;
    std::string state;  // of the file under its new name
  };
  // mv keeps the inode, so the file is recognised at the first check even after more bytes were
  // added. The added bytes then show as "changed".
  const Case cases[] = {
      {"mv a.md b.markdown", "ready"},
      {"mv a.md b.markdown && printf 'more\\n' >> b.markdown", "changed"},
  };
  for (const Case& c : cases) {
    document::Document document = opened("a.md", "first\n");
    change(c.script);
    const FileStatus status = conflicts::status(document);
    ASSERT_TRUE(status.info) << c.script;
    EXPECT_EQ(status.info->path, (scratch / "b.markdown").string());
    EXPECT_EQ(status.info->name, "b.markdown");
    EXPECT_EQ(status.state, c.state) << c.script;
    // The document itself takes the new path, so the next check finds the file there and has
    // nothing to report in `info`.
    EXPECT_EQ(document.path, scratch / "b.markdown");
    EXPECT_FALSE(document.missing);
    EXPECT_FALSE(conflicts::status(document).info);  // "info" only after following
    change("rm b.markdown");
  }
}

TEST_F(Status, FollowsARewriteUnderANewNameAtTheSecondCheckAlone) {
  document::Document document = opened("a.md", "first\n");
  // The copy has another inode, so only its contents can link it to the document. The first check
  // reports the file missing and the second follows it. The extension is accepted in upper case.
  change("cp a.md b.TXT && rm a.md");
  const FileStatus first = conflicts::status(document);
  EXPECT_EQ(first.state, "missing");
  EXPECT_EQ(first.token, "missing");
  EXPECT_TRUE(document.missing);
  const FileStatus second = conflicts::status(document);
  ASSERT_TRUE(second.info);
  EXPECT_EQ(second.info->path, (scratch / "b.TXT").string());
  EXPECT_EQ(second.state, "ready");
  // Following also takes over the stamp of the new file.
  EXPECT_EQ(document.stamp, *filesystem::stamp(scratch / "b.TXT"));
}

TEST_F(Status, NeverFollowsAmbiguousOrForeignFiles) {
  // Each script leaves nothing that may be followed. The added "x" makes the copy 7 bytes where
  // the document's file had 6.
  const std::string scripts[] = {
      "cp a.md b.md && cp a.md c.mkd && rm a.md",       // two candidates
      "cp a.md b.text && rm a.md",                      // not a document name
      "mv a.md b.html",                                 // not even by inode
      "mv a.md .md",                                    // a hidden name, no extension
      "cp a.md b.md && rm a.md && printf 'x' >> b.md",  // another size
      "mkdir sub && mv a.md sub/a.md",                  // another folder
  };
  for (const std::string& script : scripts) {
    // A folder for each script, so files left by one cannot become candidates for the next.
    kimbet::testing::Scratch folder;
    put(folder / "a.md", "first\n");
    document::Document document = *document::Document::create(folder / "a.md");
    outside(folder.root(), script);
    // Two checks, because a copy under a new name is followed only at the second.
    for (int check = 0; check < 2; ++check) {
      const FileStatus status = conflicts::status(document);
      EXPECT_EQ(status.state, "missing") << script;
      EXPECT_FALSE(status.info) << script;
    }
    EXPECT_EQ(document.path, folder / "a.md") << script;
  }
}

TEST_F(Status, AFolderThatIsGoneLeavesTheDocumentWhereItWas) {
  std::filesystem::create_directory(scratch / "sub");
  put(scratch / "sub" / "a.md", "first\n");
  document::Document document = *document::Document::create(scratch / "sub" / "a.md");
  // Removes the folder in which a renamed file would be looked for. Both checks must still answer
  // "missing" and leave the path as it was.
  change("rm -r sub");
  for (int check = 0; check < 2; ++check) EXPECT_EQ(conflicts::status(document).state, "missing");
  EXPECT_EQ(document.path, scratch / "sub" / "a.md");
}

}  // namespace
}  // namespace kimbet::conflicts
