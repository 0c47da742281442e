// The module check run on small source trees of its own, one case for each kind of fault.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Builds a small source tree and module table in a temporary folder, runs the module check on them
// as a child process, and compares its exit status and text with what is expected. The fixture's
// check() writes the inputs and hands the command line to run(), which returns an Outcome. Layers
// a, b and c form the fault-free base that the fault cases extend or overwrite. Exit status 0
// stands for no faults, 1 for faults found and 2 for arguments that cannot be used.
struct Outcome {
  int status = -1;
  std::string output;
};

class ModuleGraph : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string;
    // root_ takes it only once the folder exists.
    std::string pattern = (fs::temp_directory_path() / "module-graph-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  // Runs even when SetUp fails; root_ is then still empty and nothing is removed.
  void TearDown() override { fs::remove_all(root_); }

  // Writes the files (path below the source root -> text) and the module table, and runs the
  // check with the extra arguments.
  Outcome check(const std::map<std::string, std::string>& files, const std::string& table,
                const std::string& arguments = "") {
    // Only adds or overwrites: files from an earlier call in the same test stay unless the caller
    // removes them.
    for (const auto& [path, text] : files) {
      fs::create_directories((root_ / "src" / path).parent_path());
      // The temporary stream closes at the end of the statement, so the text is on disk before the
      // check starts.
      std::ofstream(root_ / "src" / path) << text;
    }
    std::ofstream(root_ / "modules.cmake") << table;
    return run((root_ / "src").string() + " " + (root_ / "modules.cmake").string() + " " +
               arguments);
  }

  static Outcome run(const std::string& arguments) {
    Outcome result;
    // The shell splits the arguments at spaces, which is how "--forbid b=d,a" becomes two of them.
    // Error output is merged in, so usage messages can be compared too.
    FILE* pipe = ::popen((std::string(MODULE_GRAPH) + " " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    // Reads to the end of the output before pclose, so a long report neither blocks the child nor
    // gets cut off.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      result.output.append(buffer, got);
    const int status = ::pclose(pipe);
    // A child ended by a signal gives -1, which matches no expected status.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  fs::path root_;
};

// Module a below b below c: c reaches a through b.
const std::map<std::string, std::string> kLayers = {
    {"a/a.h", "#pragma once\n"},
    {"a/a.cpp", "#include \"a/a.h\"\n#include <vector>\n"},
    {"b/b.h", "#pragma once\n#include \"a/a.h\"\n"},
    {"c/c.cpp", "#include \"b/b.h\"\n  #  include \"a/a.h\"\n#include \"local.h\"\n"},
};
// The table also tries the parser: fmt::fmt is a dependency outside the modules, the commented-out
// module must not count, and the entry for c runs over two lines with a comment at its end.
const std::string kLayersTable =
    "kimbet_module(a SOURCES a/*.cpp DEPS fmt::fmt)\n"
    "# kimbet_module(old SOURCES old/*.cpp DEPS kimbet::a)\n"
    "kimbet_module(b SOURCES b/*.cpp DEPS kimbet::a)\n"
    "kimbet_module(c SOURCES c/*.cpp\n  DEPS kimbet::b)  # c stands on a through b\n";

TEST_F(ModuleGraph, ModulesThatMatchTheirIncludesPass) {
  const Outcome clean = check(kLayers, kLayersTable);
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.output, "0 faults\n");
}

TEST_F(ModuleGraph, EachFaultIsShownWithALineThatMakesIt) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // beside the layers
    std::string table;                         // after the layers' table
    std::string arguments;
    std::string output;
  };
  const Case cases[] = {
      {"a cycle",
       {{"a/a.cpp", "#include \"a/a.h\"\n\n#include \"c/c.h\"\n"}, {"c/c.h", "#pragma once\n"}},
       "",
       "",
       "include cycle between modules: a b c\n"
       "  a -> c  (a/a.cpp:3)\n"
       "  b -> a  (b/b.h:2)\n"
       "  c -> a  (c/c.cpp:2)\n"
       "  c -> b  (c/c.cpp:1)\n"
       "a includes c, which it does not stand on  (a/a.cpp:3)\n"
       "2 faults\n"},
      {"a missing dependency",
       {{"d/d.cpp", "// d\n#include \"b/b.h\"\n"}},
       "kimbet_module(d SOURCES d/*.cpp DEPS kimbet::a)\n",
       "",
       "d includes b, which it does not stand on  (d/d.cpp:2)\n"
       "d declares a and includes none of its headers\n"
       "2 faults\n"},
      {"a dependency that is no module",
       {{"d/d.cpp", "#include \"a/a.h\"\n"}},
       "kimbet_module(d SOURCES d/*.cpp DEPS kimbet::a kimbet::gone PkgConfig::GONE)\n",
       "",
       "d declares gone, which is no module\n"
       "1 fault\n"},
      {"a folder of no module",
       {{"d/e/e.h", "#pragma once\n"}},
       "",
       "",
       "no module is made of the folder of d/e/e.h\n"
       "1 fault\n"},
      {"a folder of two modules",
       {{"d/d.cpp", "#include \"a/a.h\"\n"}},
       "kimbet_module(d SOURCES d/*.cpp DEPS kimbet::a)\n"
       "kimbet_module(d2 SOURCES d/*.cpp DEPS)\n",
       "",
       "the folder d makes more than one module: d d2\n"
       "1 fault\n"},
      {"an excluded file counts for no module",
       {{"d/d.cpp", "#include \"a/a.h\"\n"}, {"d/main.cpp", "#include \"c/c.h\"\n"}},
       "kimbet_module(d SOURCES d/*.cpp EXCLUDE d/main.cpp DEPS kimbet::a)\n",
       "",
       "0 faults\n"},
      {"a forbidden include",
       {{"d/d.cpp", "#include \"a/a.h\"\n#include \"b/b.h\"\n"}},
       "kimbet_module(d SOURCES d/*.cpp DEPS kimbet::a kimbet::b)\n",
       "--forbid b=d,a",
       "d must not stand on b but includes it  (d/d.cpp:2)\n"
       "1 fault\n"},
      {"a forbidden module reached through declarations",
       {{"d/d.cpp", "#include \"c/c.h\"\n"}, {"c/c.h", "#pragma once\n"}},
       "kimbet_module(d SOURCES d/*.cpp DEPS kimbet::c)\n",
       "--forbid x=d --forbid a=d",
       "d must not stand on a but does: d -> c -> b -> a\n"
       "--forbid names x, which is no module\n"
       "2 faults\n"},
      {"a forbidden rule naming no module",
       {},
       "",
       "--forbid a=c,nothing",
       "c must not stand on a but includes it  (c/c.cpp:2)\n"
       "--forbid names nothing, which is no module\n"
       "2 faults\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, folder d of one case would remain in the next, whose table may have no module
    // for it, and add a fault.
    fs::remove_all(root_ / "src");
    auto files = kLayers;
    // A case's file replaces the layer file of the same path, as a/a.cpp does in the cycle case.
    for (const auto& [path, text] : c.files) files[path] = text;
    const Outcome found = check(files, kLayersTable + c.table, c.arguments);
    EXPECT_EQ(found.output, c.output);
    EXPECT_EQ(found.status, c.output == "0 faults\n" ? 0 : 1);
  }
}

TEST_F(ModuleGraph, ArgumentsItCannotUseStopItBeforeAnyCheck) {
  // The table and an empty source folder exist here, so each refusal comes from the arguments
  // alone.
  std::ofstream(root_ / "modules.cmake") << kLayersTable;
  fs::create_directories(root_ / "src");
  const std::string root = (root_ / "src").string();
  const std::string table = (root_ / "modules.cmake").string();
  // In order: no table, --forbid without a rule, a rule without "=", an unknown option, a table
  // that does not exist, and a source root that does not exist.
  for (const std::string& arguments :
       {root, root + " " + table + " --forbid", root + " " + table + " --forbid a",
        root + " " + table + " --keep a=b", root + " " + (root_ / "none").string(),
        (root_ / "none").string() + " " + table}) {
    const Outcome refused = run(arguments);
    EXPECT_EQ(refused.status, 2) << arguments;
    EXPECT_TRUE(refused.output.starts_with("usage: module_graph") ||
                refused.output.starts_with("module_graph: "))
        << arguments << "\n"
        << refused.output;
  }
}

}  // namespace
