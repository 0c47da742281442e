// The seam of the system's recent-documents list.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/recent.h"

namespace kimbet::platform::recent {
namespace {

struct Calls : List {
  void note(std::string_view path) override { calls.push_back("note " + std::string(path)); }
  void clear() override { calls.push_back("clear"); }
  std::vector<std::string> calls;
};

TEST(RecentDocuments, CallsReachTheInstalledListOnly) {
  note("/nobody/listens.md");  // nothing installed: nothing happens
  clear();
  auto list = std::make_shared<Calls>();
  install(list);
  note("/notes/a.md");
  note(std::filesystem::path("/notes/\xff.md"));
  note(std::filesystem::path(std::string("/notes/a\0b.md", 14)));  // skipped
  clear();
  install(nullptr);
  note("/after.md");
  EXPECT_EQ(list->calls, (std::vector<std::string>{"note /notes/a.md", "note /notes/\xEF\xBF\xBD.md", "clear"}));
}

}  // namespace
}  // namespace kimbet::platform::recent
