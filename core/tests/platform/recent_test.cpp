// The seam of the system's recent-documents list.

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

TEST(RecentDocuments, NotesReachTheListAsUtf8WithoutNulBytes) {
  Nowhere nowhere;  // a desktop without a list: nothing happens
  note(nowhere, "/nobody/listens.md");
  nowhere.clear();
  Calls list;
  note(list, "/notes/a.md");
  note(list, std::filesystem::path("/notes/\xff.md"));
  note(list, std::filesystem::path(std::string("/notes/a\0b.md", 14)));  // skipped
  list.clear();
  EXPECT_EQ(list.calls,
            (std::vector<std::string>{"note /notes/a.md", "note /notes/\xEF\xBF\xBD.md", "clear"}));
}

}  // namespace
}  // namespace kimbet::platform::recent
