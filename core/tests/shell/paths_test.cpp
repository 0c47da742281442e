/*
 * Runs the path commands through the router and compares each answer's envelope text. Apart from
 * resolve_directory, the cases work on the text of the path alone: none of the paths has to exist.
 * The base folders come from a lookup function handed to add_path_commands, which the test
 * replaces with fixed answers so that the result does not depend on the machine.
 */
#include "main/paths.h"

#include <gtest/gtest.h>

#include "fake_app.h"
#include "support/pool.h"

namespace kimbet::main {
namespace {

using testing::Answer;

std::optional<std::filesystem::path> desktop(std::string_view name) {
  if (name == "home") return "/home/u";
  if (name == "data") return "/home/u/.local/share";
  if (name == "config") return "/home/u/.config";
  if (name == "cache") return "/home/u/.cache";
  // An empty answer means the desktop has no folder of that name.
  return std::nullopt;
}

// basename drops ext only if something remains, so ".md" stays ".md". extname gives the last
// extension without its dot: "gz" for notes.tar.gz. normalize works step by step: in
// "/a//b/./c/../d/" the empty part and the dot go, c and .. cancel out, and the closing slash is
// dropped, leaving /a/b/d. The app's folders are the base folder plus app.kimbet.desktop, with
// logs placed under data.
TEST(Paths, CommandsAnswerTheirTable) {
  testing::FakeApp app;
  support::Pool pool;
  Router router(app, pool);
  add_path_commands(router, desktop);
  struct Case {
    std::string command, arguments, answer;
  };
  const Case cases[] = {
      {"basename", R"({"path":"/a/b/notes.md"})", R"({"ok":"notes.md"})"},
      {"basename", R"({"path":"/a/b/notes.md","ext":".md"})", R"({"ok":"notes"})"},
      {"basename", R"({"path":"/a/b/"})", R"({"ok":"b"})"},
      {"basename", R"({"path":".md","ext":".md"})", R"({"ok":".md"})"},
      {"dirname", R"({"path":"/a/b/notes.md"})", R"({"ok":"/a/b"})"},
      {"dirname", R"({"path":"notes.md"})", R"({"ok":"."})"},
      {"extname", R"({"path":"/a/notes.tar.gz"})", R"({"ok":"gz"})"},
      {"extname", R"({"path":"/a/README"})", R"({"ok":""})"},
      {"is_absolute", R"({"path":"/a"})", R"({"ok":true})"},
      {"is_absolute", R"({"path":"a/b"})", R"({"ok":false})"},
      {"normalize", R"({"path":"/a//b/./c/../d/"})", R"({"ok":"/a/b/d"})"},
      {"normalize", R"({"path":""})", R"({"ok":"."})"},
      {"join", R"({"paths":["/a","b/../c","d.md"]})", R"({"ok":"/a/c/d.md"})"},
      {"join", R"({"paths":["/a",7]})",
       R"({"err":"invalid args `paths` for command `plugin:path|join`: expected a list of texts"})"},
      {"basename", R"({})",
       R"({"err":"invalid args `path` for command `plugin:path|basename`: expected a text"})"},
      {"resolve_directory", R"({"directory":"home"})", R"({"ok":"/home/u"})"},
      {"resolve_directory", R"({"directory":"appData","path":"themes"})",
       R"({"ok":"/home/u/.local/share/app.kimbet.desktop/themes"})"},
      {"resolve_directory", R"({"directory":"appConfig"})",
       R"({"ok":"/home/u/.config/app.kimbet.desktop"})"},
      {"resolve_directory", R"({"directory":"appLog"})",
       R"({"ok":"/home/u/.local/share/app.kimbet.desktop/logs"})"},
      {"resolve_directory", R"({"directory":"video"})", R"({"err":"unknown directory video"})"},
  };
  for (const Case& c : cases) {
    Answer answer;
    router.route(Invoke{"plugin:path|" + c.command, "main",
                        std::move(json::parse(c.arguments)).value(), answer.resolver});
    EXPECT_EQ(*answer.text, c.answer) << c.command << " " << c.arguments;
  }
}

}  // namespace
}  // namespace kimbet::main
