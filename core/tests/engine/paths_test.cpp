// Renaming, moving and trashing paths of a workspace on real folders, with open documents,
// the recent list and the version history following them.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "document/edit.h"
#include "engine/documents.h"
#include "engine/paths.h"
#include "engine/watching.h"
#include "engine_fixture.h"
#include "history/operations.h"
#include "recent/recent.h"

namespace kimbet::engine {
namespace {

namespace fs = std::filesystem;
using testing::take;

// Runs renames, moves and trashing against a real workspace folder bound to the window "main",
// then checks that the disk, the paths of open documents and the database agree. A test typically
// makes files, opens some of them, performs an operation and reads the results back; refusals are
// told apart by message key and, where one key covers several causes, by the message's labels. The
// trash is a recording fake, except in the last suite, which puts in one that really removes files
// while another thread swaps folders underneath.
class Paths : public testing::EngineFolder {
 protected:
  void SetUp() override {
    // The base goes first: it makes the engine and turns `workspace` into its canonical path,
    // which the expectations below compare with.
    EngineFolder::SetUp();
    engine->workspaces.set_folder("main", workspace);
  }

  document::DocumentInfo opened(const fs::path& path) {
    auto info = open(*engine, path);
    EXPECT_TRUE(info) << info.error().debug();
    return info ? *info : document::DocumentInfo{};
  }

  // Needs the id of an open document that has a path: the value() fails for a closed one, and the
  // outer `*` has nothing to read for an untitled one.
  fs::path path_of(const std::string& id) {
    return *engine->document(id).value()->with([&](auto& locked) { return locked.path; });
  }

  // An error without a message answers its debug text, so a failed comparison still prints what
  // went wrong.
  static std::string key_of(const error::Error& error) {
    return error.message() ? error.message()->key() : error.debug();
  }
};

// Sets or clears the immutable flag, which makes every rename of the file fail, even for
// root. False when the file system has no such flag.
bool set_immutable(const fs::path& path, bool on) {
  // Reading and setting the flags works through a read-only descriptor, so the file need not be
  // writable.
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  int flags = 0;
  // The present flags are read first so that only the immutable bit changes and the file's other
  // flags survive.
  bool done = ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  // After a failed read nothing is written, as `flags` would not hold the file's real flags.
  // Setting this bit also takes a privilege ordinary users lack, which ends in false too.
  done = done && ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(file);
  return done;
}

TEST_F(Paths, RenameTable) {
  struct Case {
    const char* item;    // a file, or a folder when it ends in "/"
    const char* name;    // as typed
    const char* answer;  // the new name, or the error key
  };
  // A file's new name without an extension takes the old one: "notes" for a.md gives notes.md, and
  // ".hidden" counts as having none, so it gives .hidden.md. Makefile has no extension to pass on,
  // and a folder's name is taken as typed, so folder.d becomes "other" and not "other.d". The
  // clash is judged on the completed name, which is why "taken" collides with taken.md.
  const Case cases[] = {
      {"a.md", "notes", "notes.md"},
      {"a.md", "notes.txt", "notes.txt"},
      {"a.md", ".hidden", ".hidden.md"},
      {"a.md", "  spaced \t", "spaced.md"},
      {"a.md", "A.md", "A.md"},
      {"a.md", "a", "a.md"},
      {"a.md", "taken", "backend.nameTaken"},
      {"a.md", "taken.md", "backend.nameTaken"},
      {"a.md", "", "backend.invalidName"},
      {"a.md", "x/y", "backend.invalidName"},
      {"a.md", "..", "backend.invalidName"},
      {"Makefile", "GNUmakefile", "GNUmakefile"},
      {"folder.d/", "other", "other"},
      {"folder.d/", "taken.md", "backend.nameTaken"},
  };
  int number = 0;
  for (const Case& c : cases) {
    // A folder for each row keeps the result of one rename from clashing with the next.
    const std::string folder = "case" + std::to_string(number++) + "/";
    std::string item = c.item;
    const bool directory = item.back() == '/';
    // The slash only marks a folder in the table; left on, the path would end in an empty file
    // name.
    if (directory) item.pop_back();
    const fs::path path = workspace / folder / item;
    if (directory)
      fs::create_directories(path / "inner");
    else
      file(folder + item, "bytes");
    // Its bytes differ from the item's, so a refused rename that had overwritten it would show.
    file(folder + "taken.md", "other");
    SCOPED_TRACE(std::string(c.item) + " -> " + c.name);

    const auto renamed = rename_path(*engine, "main", path, c.name);
    if (std::string(c.answer).starts_with("backend.")) {
      ASSERT_FALSE(renamed);
      EXPECT_EQ(key_of(renamed.error()), c.answer);
      EXPECT_TRUE(fs::exists(path));
      EXPECT_EQ(take(workspace / folder / "taken.md"), "other");
      continue;
    }
    ASSERT_TRUE(renamed) << renamed.error().debug();
    EXPECT_EQ(*renamed, workspace / folder / c.answer);
    EXPECT_TRUE(fs::exists(*renamed));
    // "a" typed for a.md completes to the name it has already, so the old path rightly still
    // exists.
    if (*renamed != path) {
      EXPECT_FALSE(fs::exists(path));
    }
  }
  // Row 6, counted from 0, is a.md to "taken"; its refusal left a.md in place, so the same call
  // can be made again. The message names the completed "taken.md", not the typed text.
  const auto taken = rename_path(*engine, "main", workspace / "case6" / "a.md", "taken");
  EXPECT_EQ(taken.error().message()->values().at("name"), "taken.md");
}

TEST_F(Paths, RenameRefusesPathsOutsideAndMissing) {
  const fs::path outside = scratch / "outside.md";
  testing::put(outside, "x");
  fs::create_symlink(outside, workspace / "link.md");
  const auto refused = rename_path(*engine, "main", outside, "b");
  EXPECT_EQ(key_of(refused.error()), "backend.invalid");
  // The key "backend.invalid" is shared by several refusals; the subject label shows that this one
  // is about the workspace.
  EXPECT_EQ(refused.error().message()->labels().at("subject"), "ui.workspace");
  // A link inside that leads outside is renamed itself; what it leads to stays.
  EXPECT_EQ(rename_path(*engine, "main", workspace / "link.md", "b").value(), workspace / "b.md");
  EXPECT_TRUE(fs::is_symlink(workspace / "b.md"));
  EXPECT_EQ(take(outside), "x");
  // No folder was set for this window, so even a file within main's workspace is refused.
  EXPECT_EQ(key_of(rename_path(*engine, "other-window", file("a.md"), "b").error()),
            "backend.invalid");
  const auto missing = rename_path(*engine, "main", workspace / "gone.md", "b");
  EXPECT_EQ(key_of(missing.error()), "backend.pathMissing");
  EXPECT_TRUE(fs::exists(outside));
}

TEST_F(Paths, RenamingAFolderCarriesItsOpenDocuments) {
  const auto top = opened(file("dir/a.md", "one"));
  const auto nested = opened(file("dir/sub/b.md", "two"));
  // "dirt" begins with the letters of "dir" without lying inside it; comparing paths as plain text
  // would carry this document along by mistake.
  const auto elsewhere = opened(file("dirt/c.md", "three"));
  // Shows there is history under the old path beforehand, or finding none there after the rename
  // would prove nothing.
  ASSERT_FALSE(history::list(engine->database, workspace / "dir/sub/b.md").value().empty());

  const auto renamed = rename_path(*engine, "main", workspace / "dir", "moved");
  ASSERT_TRUE(renamed) << renamed.error().debug();
  EXPECT_EQ(path_of(top.id), workspace / "moved/a.md");
  EXPECT_EQ(path_of(nested.id), workspace / "moved/sub/b.md");
  EXPECT_EQ(path_of(elsewhere.id), workspace / "dirt/c.md");
  // The registry's lookup by file has to follow as well as the path in the document, or the file
  // could no longer be matched to its open document.
  EXPECT_EQ(engine->documents.with_file(workspace / "moved/sub/b.md")->id, nested.id);
  EXPECT_FALSE(engine->documents.with_file(workspace / "dir/sub/b.md"));
  EXPECT_TRUE(
      engine->document(nested.id).value()->with([&](auto& locked) { return locked.stamp; }));
  EXPECT_FALSE(history::list(engine->database, workspace / "moved/sub/b.md").value().empty());
  EXPECT_TRUE(history::list(engine->database, workspace / "dir/sub/b.md").value().empty());
  std::vector<fs::path> recent;
  const auto entries = recent::list(engine->database).value();
  for (const auto& entry : entries) recent.push_back(entry.path);
  EXPECT_NE(std::find(recent.begin(), recent.end(), workspace / "moved/sub/b.md"), recent.end());
  EXPECT_EQ(std::find(recent.begin(), recent.end(), workspace / "dir/sub/b.md"), recent.end());
}

TEST_F(Paths, RenamingAnOpenDocument) {
  const auto info = opened(file("a.md", "text"));
  // "a" completes to a.md, the present name, which is a success that changes nothing and not a
  // clash with itself.
  const auto same = rename_document(*engine, info.id, "a");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->path, info.path);

  const auto renamed = rename_document(*engine, info.id, "b");
  ASSERT_TRUE(renamed) << renamed.error().debug();
  EXPECT_EQ(path_of(info.id), workspace / "b.md");
  EXPECT_EQ(renamed->name, "b.md");
  EXPECT_EQ(take(workspace / "b.md"), "text");
  // Through its path, the tree renames the document.
  EXPECT_EQ(rename_path(*engine, "main", workspace / "b.md", "c").value(), workspace / "c.md");
  EXPECT_EQ(path_of(info.id), workspace / "c.md");

  // An untitled document has no file to rename, and its error differs from that of an unknown id.
  const auto untitled = open(*engine, std::nullopt).value();
  EXPECT_EQ(key_of(rename_document(*engine, untitled.id, "x").error()), "backend.saveFirst");
  EXPECT_EQ(key_of(rename_document(*engine, "no-such-id", "x").error()), "backend.closed");
}

TEST_F(Paths, MoveRefusals) {
  file("dir/sub/a.md");
  file("other/a.md");
  struct Case {
    fs::path from, to;
    const char* key;
  };
  // In order: a folder into itself, a folder into its own subfolder, a file as its own target, a
  // missing source, a missing target, a clash of names, a target outside the workspace and two
  // sources outside it.
  const Case cases[] = {
      {workspace / "dir", workspace / "dir", "backend.invalid"},
      {workspace / "dir", workspace / "dir/sub", "backend.invalid"},
      {workspace / "dir/sub/a.md", workspace / "dir/sub/a.md", "backend.invalid"},
      {workspace / "missing", workspace / "dir", "backend.pathMissing"},
      {workspace / "dir", workspace / "missing", "backend.pathMissing"},
      {workspace / "dir/sub/a.md", workspace / "other", "backend.nameTaken"},
      {workspace / "dir", scratch.root(), "backend.invalid"},
      {scratch / "data", workspace, "backend.invalid"},
      {"/", workspace, "backend.invalid"},
  };
  for (const Case& c : cases) {
    // Without a collision choice a taken name is refused, which the other/a.md row relies on.
    const auto moved = move_path(*engine, "main", c.from, c.to, std::nullopt);
    ASSERT_FALSE(moved) << c.from << " -> " << c.to;
    EXPECT_EQ(key_of(moved.error()), c.key) << c.from << " -> " << c.to;
  }
  EXPECT_TRUE(fs::exists(workspace / "dir/sub/a.md"));
  EXPECT_TRUE(fs::exists(workspace / "other/a.md"));
  // Into the folder it is in already: nothing moves.
  const auto stays = move_path(*engine, "main", workspace / "dir/sub", workspace / "dir", {});
  ASSERT_TRUE(stays);
  EXPECT_EQ(stays->path, workspace / "dir/sub");
  EXPECT_FALSE(stays->replaced);
  // Replacing an item that holds the source.
  file("x/x/a.md");
  // Moving x/x up to the workspace would land on the name x, the very folder that holds the
  // source; setting x aside would take the source with it.
  EXPECT_EQ(key_of(move_path(*engine, "main", workspace / "x/x", workspace,
                             filesystem::Collision::Replace)
                       .error()),
            "backend.invalid");
}

TEST_F(Paths, KeepBothReplaceAndItsUndo) {
  file("src/a.md", "moving");
  file("dest/a.md", "standing");
  const auto both = move_path(*engine, "main", workspace / "src/a.md", workspace / "dest",
                              filesystem::Collision::KeepBoth);
  ASSERT_TRUE(both) << both.error().debug();
  EXPECT_EQ(both->path, workspace / "dest/a 2.md");
  // Puts the source back under its first name for the replacing part below. The plain rename after
  // it bypasses the engine, which is harmless here as no document is open on the file.
  ASSERT_TRUE(move_path(*engine, "main", both->path, workspace / "src", {}));
  fs::rename(workspace / "src/a 2.md", workspace / "src/a.md");

  const auto open_standing = opened(workspace / "dest/a.md");
  const auto replaced = move_path(*engine, "main", workspace / "src/a.md", workspace / "dest",
                                  filesystem::Collision::Replace);
  ASSERT_TRUE(replaced) << replaced.error().debug();
  EXPECT_EQ(replaced->path, workspace / "dest/a.md");
  ASSERT_TRUE(replaced->replaced);
  // The replaced file is kept as dest/.kimbet-replaced-…/a.md: a holder folder beside the target
  // lets it keep its own name.
  const fs::path holder = replaced->replaced->parent_path();
  EXPECT_EQ(holder.parent_path(), workspace / "dest");
  EXPECT_TRUE(holder.filename().string().starts_with(".kimbet-replaced-"));
  EXPECT_EQ(take(*replaced->replaced), "standing");
  EXPECT_EQ(take(workspace / "dest/a.md"), "moving");
  // The open document stays with the file it was opened on, now set aside, and does not take on
  // the new one at its former path.
  EXPECT_EQ(path_of(open_standing.id), *replaced->replaced);

  // The undo: the moved item goes back, the set-aside one returns and its holder goes.
  ASSERT_TRUE(move_path(*engine, "main", workspace / "dest/a.md", workspace / "src", {}));
  const auto back = move_path(*engine, "main", *replaced->replaced, workspace / "dest", {});
  ASSERT_TRUE(back) << back.error().debug();
  EXPECT_EQ(take(workspace / "dest/a.md"), "standing");
  EXPECT_EQ(take(workspace / "src/a.md"), "moving");
  // The move back out of the holder also removes the emptied holder, so an undo leaves no hidden
  // folder behind.
  EXPECT_FALSE(fs::exists(holder));
  EXPECT_EQ(path_of(open_standing.id), workspace / "dest/a.md");
}

TEST_F(Paths, AFailedReplacingMovePutsTheOtherItemBack) {
  const fs::path stuck = file("src/a.md", "moving");
  file("dest/a.md", "standing");
  // The flag makes the rename of the source fail while the folder "dest" stays writable, so the
  // standing file can still be set aside and put back.
  if (!set_immutable(stuck, true)) GTEST_SKIP() << "no immutable flag here";
  const auto moved =
      move_path(*engine, "main", stuck, workspace / "dest", filesystem::Collision::Replace);
  // Cleared before the assertions: a failing ASSERT leaves the test at once, and an immutable file
  // could not be removed with the scratch folder.
  set_immutable(stuck, false);
  ASSERT_FALSE(moved);
  EXPECT_EQ(key_of(moved.error()), "backend.ioFailure");
  EXPECT_EQ(moved.error().message()->labels().at("operation"), "ui.move");
  EXPECT_EQ(take(workspace / "dest/a.md"), "standing");
  // Exactly one name shows that no holder folder was left next to the restored file.
  EXPECT_EQ(testing::names_in(workspace / "dest"), std::vector<std::string>{"a.md"});
}

TEST_F(Paths, BrokenLinksOfAMovedMarkdownFile) {
  file("notes/picture.png", "png");
  const std::string linked = "# Title\n\n![p](picture.png)\n\n[web](https://example.com)\n";
  file("notes/a.md", linked);
  file("notes/b.txt", "![p](picture.png)\n");
  // Makes the folder "away" exist, since a move into a missing folder is refused.
  file("away/.keep");
  const auto moved = move_path(*engine, "main", workspace / "notes/a.md", workspace / "away", {});
  ASSERT_TRUE(moved) << moved.error().debug();
  EXPECT_EQ(moved->broken, (std::vector<std::uint64_t>{3}));
  // The same link in a .txt file is not reported, as the check is for Markdown files.
  const auto text = move_path(*engine, "main", workspace / "notes/b.txt", workspace / "away", {});
  EXPECT_TRUE(text->broken.empty());

  // An open document's current text decides, not the file's.
  const auto info = opened(workspace / "away/a.md");
  ASSERT_TRUE(engine->document(info.id).value()->with([&](auto& open) {
    return document::apply(open, engine->database, 0, {{0, linked.size(), "fine\n"}});
  }));
  const auto back = move_path(*engine, "main", workspace / "away/a.md", workspace / "notes", {});
  EXPECT_TRUE(back->broken.empty());
}

TEST_F(Paths, TrashTable) {
  const fs::path first = file("one.md");
  const fs::path third = file("three.md");
  const fs::path outside = scratch / "outside.md";
  testing::put(outside, "x");
  fs::create_symlink(outside, workspace / "link.md");
  file("held/.kimbet-replaced-0/a.md");
  const std::vector<fs::path> paths{first,   workspace / "two.md",
                                    third,   workspace / "link.md",
                                    outside, workspace / "held/.kimbet-replaced-0/a.md"};
  // The fake is told to fail for this path, between two that succeed, to show that one failure
  // does not stop the rest.
  trash->fail(workspace / "two.md");
  const auto failures = engine::trash(*engine, "main", paths);
  // Failures come in the order of the paths given. The outside file is refused before it reaches
  // the trash, so it is missing from the trashed list below as well.
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].path, workspace / "two.md");
  EXPECT_EQ(key_of(failures[0].error), "backend.ioFailure");
  EXPECT_EQ(failures[1].path, outside);
  EXPECT_EQ(failures[1].error.message()->labels().at("subject"), "ui.workspace");
  // The link itself goes, not what it leads to.
  EXPECT_EQ(trash->trashed(), (std::vector<fs::path>{first, third, workspace / "link.md",
                                                     workspace / "held/.kimbet-replaced-0/a.md"}));
  EXPECT_TRUE(engine::trash(*engine, "main", {}).empty());
}

TEST_F(Paths, OnlyItemsStrictlyInsideTheWorkspaceAreActedOn) {
  file("sub/a.md");
  file("dest/.keep");
  // Each names the workspace itself or its parent, whichever way the system would read it.
  const fs::path forms[] = {workspace,
                            workspace / ".",
                            workspace / "..",
                            workspace / "sub" / "..",
                            workspace / "sub" / ".." / "..",
                            workspace / "sub" / ".",
                            fs::path(workspace.string() + "/")};
  // Each form is tried with all three operations, since a check made on the text of a path could
  // let one through, such as sub/.. or a trailing slash with its empty file name.
  for (const fs::path& form : forms) {
    SCOPED_TRACE(form.string());
    const auto failures = engine::trash(*engine, "main", {form});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error.message()->labels().at("subject"), "ui.workspace");
    const auto renamed = rename_path(*engine, "main", form, "renamed");
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().message()->labels().at("subject"), "ui.workspace");
    // "dest" exists and lies inside the workspace, so the refusal can only concern the source.
    const auto moved = move_path(*engine, "main", form, workspace / "dest", std::nullopt);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message()->labels().at("subject"), "ui.workspace");
  }
  EXPECT_TRUE(trash->trashed().empty());
  EXPECT_TRUE(fs::exists(workspace / "sub/a.md"));
  EXPECT_EQ(testing::names_in(workspace), (std::vector<std::string>{"dest", "sub"}));
}

// A Trash that takes the item away through the folder it was handed, as the desktop's does.
class TakingTrash final : public platform::Trash {
 public:
  Status trash(const platform::TrashItem& item) override {
    // Works from the folder's descriptor and a bare name, so swapping a parent folder by path has
    // no effect here. With flags 0 it removes files and links but not folders.
    if (::unlinkat(item.folder, item.name.c_str(), 0) != 0)
      return error::Error::io_at("ui.delete", item.path, "gone");
    return {};
  }
};

class SwappedPaths : public Paths {
 protected:
  // Set in the constructor because SetUp, which runs after it, hands the trash over to the engine.
  SwappedPaths() { desktop_trash = std::make_shared<TakingTrash>(); }
};

TEST_F(SwappedPaths, AFolderSwappedForALinkMeanwhileNeverLeadsOutside) {
  // Another process keeps swapping the folder "sub" for a link to an outside folder that
  // holds items of the same names; whichever way each operation falls, the outside stays.
  const fs::path outside = scratch / "outside";
  fs::create_directories(outside / "away");
  // The names mirror those used below, so an operation led through the link would find a source to
  // take and a file to overwrite.
  for (const char* name : {"a.md", "b.md", "away/.keep"}) testing::put(outside / name, "outside");
  file("sub/away/.keep");
  file("dest/.keep");
  // The descriptor stays with the real folder whatever it is called at the moment, so files can be
  // placed and cleared while its name changes.
  const int real = ::open((workspace / "sub").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(real, 0);
  const auto place = [&](const char* name) {
    ::close(::openat(real, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  };
  std::atomic<bool> done{false};
  // Each turn ends with the real folder back under "sub". Removing the link takes away just the
  // link, not the outside folder, and the yield gives the other thread a chance to run while the
  // link is in place.
  std::thread swapper([&] {
    while (!done) {
      fs::rename(workspace / "sub", workspace / "sub-real");
      fs::create_symlink(outside, workspace / "sub");
      std::this_thread::yield();
      fs::remove(workspace / "sub");
      fs::rename(workspace / "sub-real", workspace / "sub");
    }
  });
  // Results are ignored on purpose: a call may meet the real folder, the link or no "sub" at all,
  // and may succeed or fail. Many rounds let the swap fall at different points of each operation.
  for (int round = 0; round < 1500; ++round) {
    place("a.md");
    (void)rename_path(*engine, "main", workspace / "sub/a.md", "b");
    ::unlinkat(real, "b.md", 0);
    place("a.md");
    (void)move_path(*engine, "main", workspace / "sub/a.md", workspace / "sub/away", std::nullopt);
    ::unlinkat(real, "away/a.md", 0);
    place("a.md");
    (void)engine::trash(*engine, "main", {workspace / "sub/a.md"});
  }
  done = true;
  // The swapper finishes its turn before it ends, so "sub" is the real folder again and nothing
  // changes during the checks.
  swapper.join();
  ::close(real);
  EXPECT_EQ(testing::names_in(outside), (std::vector<std::string>{"a.md", "away", "b.md"}));
  EXPECT_EQ(testing::names_in(outside / "away"), std::vector<std::string>{".keep"});
  // Files placed by the rounds are empty, so this text also shows that none of them replaced an
  // outside one.
  EXPECT_EQ(take(outside / "a.md"), "outside");
  EXPECT_EQ(take(outside / "b.md"), "outside");
}

}  // namespace
}  // namespace kimbet::engine
