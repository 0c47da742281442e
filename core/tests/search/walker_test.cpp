// The ignore-aware walk, checked against git's own answers in temporary repositories.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "search/ignore.h"
#include "search/walker.h"

namespace kimbet::search {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // relative path -> content
using PathSet = std::set<std::string>;

// Parent folders are made on the way, so a case lists only files. Writing a path again replaces
// its content, which later steps use to change the rules.
void make(const fs::path& root, const Files& files) {
  for (const auto& [relative, content] : files) {
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    testing::put(path, content);
  }
}

// The walk's files and links, relative to the root; errors fail the test.
PathSet walked(const fs::path& root) {
  // Folders are left out because git lists only files, and paths are made relative by text alone,
  // so a link is named by its own path and not by its target.
  PathSet paths;
  Walker walker(root);
  while (auto item = walker.next()) {
    if (const auto* error = std::get_if<WalkError>(&*item)) {
      ADD_FAILURE() << error->path << ": " << error->text;
      // An error is one item among the others; the walk goes on after it, and so does the
      // comparison.
      continue;
    }
    const auto& entry = std::get<WalkEntry>(*item);
    if (entry.type != WalkEntry::Type::Directory)
      paths.insert(entry.path.lexically_relative(root).generic_string());
  }
  return paths;
}

// Returns what the command printed, byte for byte: chunks are appended by length, so the NUL
// separators of git's -z output survive.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[4096];
  while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
  // The exit status is known only once the pipe is closed. A failing git is reported here, since
  // its empty output could otherwise pass for an empty listing.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// What git lists as untracked and not ignored in `folder`, hidden paths left out (the walk
// passes over them; git does not).
PathSet git_listed(const fs::path& folder) {
  PathSet paths;
  // Running inside the folder makes git print paths relative to it, as walked() does. With -z
  // names come unquoted and end in NUL, which keeps a name such as "space " intact.
  const std::string out =
      run("cd '" + folder.string() + "' && git ls-files -z --others --exclude-standard");
  // Each name ends in a NUL, so for "a.md" and "b.md" the position moves from 0 to 5 to 10, the
  // length of the output, and the loop ends.
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\0', at);
    const std::string path = out.substr(at, end - at);
    at = end + 1;
    // A path is hidden when any of its parts begins with a dot: the first part is tested directly
    // and the later ones through "/.".
    const bool hidden = path.front() == '.' || path.find("/.") != std::string::npos;
    if (!hidden) paths.insert(path);
  }
  return paths;
}

// A scratch folder with its own home (no configuration of the user's leaks in).
class Walk : public ::testing::Test {
 protected:
  // Both git and the walk look up the user's settings through the environment. HOME points into
  // the scratch folder, XDG_CONFIG_HOME is cleared so that .config below that home is used, and
  // git is told to skip the system's configuration.
  void SetUp() override {
    fs::create_directories(home());
    saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  }
  void TearDown() override { ::setenv("HOME", saved_home_.c_str(), 1); }

  fs::path home() const { return scratch / "home"; }
  fs::path repository() const { return scratch / "repository"; }
  void git_init(const fs::path& folder) {
    fs::create_directories(folder);
    run("git init -q '" + folder.string() + "'");
  }

  testing::Scratch scratch;

 private:
  std::string saved_home_;
};

TEST(Glob, Patterns) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"*.md", "a.md", true},
      {"*.md", "a/b.md", false},
      {"a?c", "abc", true},
      {"a?c", "a/c", false},
      {"[abc].md", "b.md", true},
      {"[!abc].md", "b.md", false},
      {"[^abc].md", "d.md", true},
      {"[a-c]x", "cx", true},
      {"[a-c]x", "dx", false},
      {"[[:digit:]]*", "7up", true},
      {"[]]", "]", true},
      {"[abc", "a", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"**/tmp", "tmp", true},
      {"**/tmp", "a/b/tmp", true},
      {"a/**/z", "a/z", true},
      {"a/**/z", "a/b/c/z", true},
      {"a/**", "a/b/c", true},
      {"a/**", "a", false},
      {"a**b", "axxb", true},
      {"a**b", "ax/xb", false},
      {"Notes.md", "notes.md", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ignore::glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

// Each case is a repository's files; the walk must keep exactly what git keeps.
TEST_F(Walk, AgreesWithGit) {
  struct Case {
    const char* what;
    Files files;
  };
  const Case cases[] = {
      {"negation",
       {{".gitignore", "*.md\n!keep.md\n"},
        {"a.md", ""},
        {"keep.md", ""},
        {"b/c.md", ""},
        {"b/keep.md", ""},
        {"b/.gitignore", "keep.md\n"}}},
      {"anchored",
       {{".gitignore", "/top.md\ndoc/*.md\n"},
        {"top.md", ""},
        {"sub/top.md", ""},
        {"doc/x.md", ""},
        {"doc/deep/y.md", ""},
        {"sub/doc/x.md", ""}}},
      {"folders",
       {{".gitignore", "build/\nout\n"},
        {"build/a.md", ""},
        {"x/build/b.md", ""},
        {"out", ""},
        {"o/out/c.md", ""},
        {"src/build", ""}}},
      {"double stars",
       {{".gitignore", "**/tmp\na/**/z.md\nlogs/**\n"},
        {"tmp/a.md", ""},
        {"x/tmp/b.md", ""},
        {"a/z.md", ""},
        {"a/b/c/z.md", ""},
        {"logs/l.md", ""},
        {"logs/d/l.md", ""},
        {"b/z.md", ""}}},
      {"sets and escapes",
       {{".gitignore", "[ab].md\n\\#hash.md\nspace\\ \nq?.md\n[!x]y.md\n# comment\n\n"},
        {"a.md", ""},
        {"c.md", ""},
        {"#hash.md", ""},
        {"space ", ""},
        {"space", ""},
        {"q1.md", ""},
        {"q12.md", ""},
        {"zy.md", ""},
        {"xy.md", ""}}},
      {"deeper files decide",
       {{".gitignore", "*.txt\n"},
        {"sub/.gitignore", "!keep.txt\n"},
        {"a.txt", ""},
        {"sub/keep.txt", ""},
        {"sub/other.txt", ""},
        {"keep.txt", ""}}},
      {"trailing spaces", {{".gitignore", "a.md   \n"}, {"a.md", ""}, {"b.md", ""}}},
      {"letter case", {{".gitignore", "README.md\n"}, {"readme.md", ""}, {"README.md", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rules and files of the case before would otherwise stay in the folder and change the answer.
    fs::remove_all(repository());
    git_init(repository());
    make(repository(), c.files);
    EXPECT_EQ(walked(repository()), git_listed(repository()));
  }
}

TEST_F(Walk, ExcludeFileAndGlobalExcludesInsideARepository) {
  git_init(repository());
  make(repository(), {{".git/info/exclude", "ex.md\n"},
                      {"ex.md", ""},
                      {"global.md", ""},
                      {"a.md", ""},
                      {"default.md", ""}});
  // The setting's value tests the configuration reader: a quoted path with a space in it, a
  // leading ~ to expand and a comment after the value. It replaces the default ignore file instead
  // of adding to it.
  make(home(),
       {{".gitconfig", "[user]\n\tname = x\n[core]\n\texcludesFile = \"~/my ignore\" ; c\n"},
        {"my ignore", "global.md\n"},
        {".config/git/ignore", "default.md\n"}});
  EXPECT_EQ(walked(repository()), git_listed(repository()));
  // The literal set guards against both sides agreeing on a wrong answer. default.md is kept
  // because the excludesFile setting takes the place of .config/git/ignore.
  EXPECT_EQ(walked(repository()), (PathSet{"a.md", "default.md"}));

  // Without the setting, the default file of the configuration folder is read.
  fs::remove(home() / ".gitconfig");
  EXPECT_EQ(walked(repository()), git_listed(repository()));
  // The two files trade places: default.md is now ignored, and global.md returns because nothing
  // points to "my ignore" any more.
  EXPECT_EQ(walked(repository()), (PathSet{"a.md", "global.md"}));

  // Outside a repository neither is read.
  make(scratch / "plain", {{"default.md", ""}});
  EXPECT_EQ(walked(scratch / "plain"), (PathSet{"default.md"}));
}

TEST_F(Walk, AWorkspaceInsideARepositoryTakesItsParentsRules) {
  git_init(repository());
  // "ws/skip.md" is tied to the repository's root, so the walk has to match it against the path
  // from there and not from ws, where it starts. ws/sub/skip.md escapes that rule but falls to
  // "sub/", which in turn leaves sub2 alone.
  make(repository(), {{".gitignore", "ws/skip.md\n*.log\n"},
                      {"ws/skip.md", ""},
                      {"ws/keep.md", ""},
                      {"ws/a.log", ""},
                      {"ws/sub/skip.md", ""},
                      {"ws/.gitignore", "sub/\n"},
                      {"ws/sub2/b.md", ""}});
  EXPECT_EQ(walked(repository() / "ws"), git_listed(repository() / "ws"));
  EXPECT_EQ(walked(repository() / "ws"), (PathSet{"keep.md", "sub2/b.md"}));
}

TEST_F(Walk, IgnoreFilesOutsideARepository) {
  const fs::path parent = scratch / "parent";
  make(parent, {{".ignore", "from-parent.md\n"}, {".gitignore", "a.md\n"}});
  make(parent / "ws", {{".gitignore", "b.md\n"},
                       {".ignore", "c.md\n"},
                       {"a.md", ""},
                       {"b.md", ""},
                       {"c.md", ""},
                       {"from-parent.md", ""},
                       {"d.md", ""}});
  // Without a repository both .gitignore files are passed over, so a.md and b.md stay. The .ignore
  // files need no repository and also reach down from the parent, which removes c.md and
  // from-parent.md.
  EXPECT_EQ(walked(parent / "ws"), (PathSet{"a.md", "b.md", "d.md"}));

  // A ".jj" folder makes a repository as ".git" does; the parent's ".gitignore" lies
  // outside it and still counts for nothing.
  fs::create_directory(parent / "ws" / ".jj");
  // Now the .gitignore inside ws counts and b.md goes, while a.md stays, being named only in the
  // parent's file.
  EXPECT_EQ(walked(parent / "ws"), (PathSet{"a.md", "d.md"}));
  // A ".ignore" decides before the ".gitignore" of its folder.
  make(parent / "ws", {{".ignore", "!b.md\n"}});
  // The new content replaces the rule for c.md, so that file returns along with b.md, which
  // .gitignore still names.
  EXPECT_EQ(walked(parent / "ws"), (PathSet{"a.md", "b.md", "c.md", "d.md"}));
}

TEST_F(Walk, HiddenEntriesAndLinks) {
  const fs::path ws = scratch / "ws";
  make(ws, {{"notes.md", ""},
            {".hidden.md", ""},
            {".git/config", ""},
            {"real/inner.md", ""},
            {".hid/x.md", ""}});
  fs::create_symlink(ws / "notes.md", ws / "link.md");
  fs::create_directory_symlink(ws / "real", ws / "linked");
  // This link leads back to the folder being walked; following it would never end.
  fs::create_directory_symlink(ws, ws / "real" / "loop");

  std::map<std::string, WalkEntry::Type> types;
  std::map<std::string, std::optional<std::uint64_t>> sizes;
  testing::put(ws / "notes.md", "12345");
  Walker walker(ws);
  while (auto item = walker.next()) {
    ASSERT_TRUE(std::holds_alternative<WalkEntry>(*item));
    const auto& entry = std::get<WalkEntry>(*item);
    const std::string relative = entry.path.lexically_relative(ws).generic_string();
    types[relative] = entry.type;
    sizes[relative] = entry.bytes;
  }
  using Type = WalkEntry::Type;
  // Links are reported as links and not entered, so nothing appears below linked or real/loop.
  // Hidden entries are missing, and so is the root itself.
  const std::map<std::string, Type> expected{
      {"notes.md", Type::File},  {"link.md", Type::Link},       {"linked", Type::Link},
      {"real", Type::Directory}, {"real/inner.md", Type::File}, {"real/loop", Type::Link}};
  EXPECT_EQ(types, expected);
  EXPECT_EQ(sizes["notes.md"], 5u);
  // A lookup of an absent path would give an empty size as well; the comparison of types above is
  // what shows that the link was visited.
  EXPECT_EQ(sizes["link.md"], std::nullopt);
}

TEST_F(Walk, ListingOrderWithEachFolderFollowedByItsContents) {
  const fs::path ws = scratch / "ws";
  for (int i = 0; i < 40; ++i) make(ws, {{"f" + std::to_string(i) + ".md", ""}});
  make(ws, {{"sub/inner.md", ""}});
  std::vector<std::string> listed;
  // The system lists a folder in no particular order, so the expected order is read from the same
  // folder instead of being sorted. The contents of sub must come right after sub, before its
  // remaining neighbours.
  for (const auto& entry : fs::directory_iterator(ws)) {
    listed.push_back(entry.path().filename().string());
    if (entry.is_directory()) listed.push_back("sub/inner.md");
  }
  std::vector<std::string> order;
  Walker walker(ws);
  while (auto item = walker.next())
    order.push_back(std::get<WalkEntry>(*item).path.lexically_relative(ws).generic_string());
  EXPECT_EQ(order, listed);
}

TEST_F(Walk, FoldersTenThousandDeepAndUnreadableOnes) {
  const fs::path ws = scratch / "ws";
  fs::create_directories(ws);
  // Built through relative steps: the full path is far beyond what one system call takes.
  ASSERT_EQ(::chdir(ws.c_str()), 0);
  // Each call names a single component, so its length does not grow with the depth.
  for (int depth = 0; depth < 10000; ++depth) {
    ASSERT_EQ(::mkdir("d", 0755), 0);
    ASSERT_EQ(::chdir("d"), 0);
  }
  ASSERT_EQ(::chdir(scratch.root().c_str()), 0);
  std::size_t folders = 0;
  std::size_t errors = 0;
  // The walk uses full paths, and each level adds two bytes, "/d". On Linux, where a path may take
  // 4096 bytes, that leaves roughly 2,000 folders within reach.
  Walker walker(ws);
  while (auto item = walker.next()) {
    if (std::holds_alternative<WalkError>(*item))
      ++errors;
    else
      ++folders;
  }
  // The folders the system can still name are walked; the first too deep is one error.
  EXPECT_GT(folders, 1000u);
  // A level holds just one folder, so nothing is left to visit after the first that cannot be
  // read.
  EXPECT_EQ(errors, 1u);
  // Cleaning up the same way: a path this long cannot be removed in one call either.
  for (int depth = 0; depth <= 10000; ++depth) ASSERT_EQ(::chdir(depth == 0 ? ws.c_str() : "d"), 0);
  // Goes up from the deepest folder, removing the one just left, which is empty by then; rmdir
  // refuses a folder with contents.
  for (int depth = 0; depth < 10000; ++depth) {
    ASSERT_EQ(::chdir(".."), 0);
    ASSERT_EQ(::rmdir("d"), 0);
  }
  ASSERT_EQ(::chdir(scratch.root().c_str()), 0);

  make(ws, {{"closed/a.md", ""}, {"open.md", ""}});
  // The parent can still list the folder, so closed itself is seen; only reading its contents
  // fails.
  fs::permissions(ws / "closed", fs::perms::none);
  Walker closed(ws);
  PathSet seen;
  std::size_t failures = 0;
  while (auto item = closed.next()) {
    if (const auto* entry = std::get_if<WalkEntry>(&*item))
      seen.insert(entry->path.filename().string());
    else
      ++failures;
  }
  // Access comes back before the checks, so that the scratch folder can be removed afterwards
  // whatever they say.
  fs::permissions(ws / "closed", fs::perms::owner_all);
  // A user who may read every folder (root) sees inside; anybody else gets one error.
  const bool everything = ::geteuid() == 0;
  EXPECT_EQ(seen,
            everything ? (PathSet{"closed", "a.md", "open.md"}) : (PathSet{"closed", "open.md"}));
  EXPECT_EQ(failures, everything ? 0u : 1u);
}

}  // namespace
}  // namespace kimbet::search
