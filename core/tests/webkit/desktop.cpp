/*
 * Prepares the process and a folder for tests that draw pages with WebKit, and builds the HTML
 * they load. GTK is set up once for the whole run, the folder anew for each test.
 */
#include "webkit/desktop.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <vector>

#include "conversion/html/page.h"
#include "conversion/html/sheet.h"
#include "conversion/parse/parse.h"
#include "platform/webkit/fonts.h"

namespace kimbet::tests {
namespace {

// The font aliases go in first, as the desktop installs them before anything draws.
class Gtk final : public ::testing::Environment {
 public:
  void SetUp() override {
    const Status aliased = platform::webkit::install_font_aliases(fonts_);
    ASSERT_TRUE(aliased.ok()) << aliased.error().debug();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  }
  void TearDown() override { std::filesystem::remove_all(fonts_); }

 private:
  // The process id keeps test programs running at the same time from sharing, and removing, one
  // folder.
  const std::filesystem::path fonts_ =
      std::filesystem::temp_directory_path() / ("kimbet-fonts-" + std::to_string(::getpid()));
};

// Registered during static initialization, before the tests run; googletest takes ownership and
// deletes it.
[[maybe_unused]] ::testing::Environment* const gtk = ::testing::AddGlobalTestEnvironment(new Gtk);

}  // namespace

std::string page_of_markdown(std::string_view markdown) {
  std::vector<messages::Message> notices;
  auto nodes = conversion::model::parse(markdown, notices);
  EXPECT_TRUE(nodes.ok());
  return conversion::html::print_page(nodes.value(), 2, true, "", "en");
}

std::string page_with_article(std::string_view content, bool vertical) {
  return std::string("<!doctype html><html ") + (vertical ? "data-vertical " : "") +
         "lang=\"ja\"><style>" + conversion::html::stylesheet({}, 2, "") +
         "</style><body><article>" + std::string(content) + "</article></body></html>";
}

void DesktopTest::SetUp() {
  // mkdtemp replaces the X's in place, so afterwards pattern holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "kimbet-webkit-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
}

void DesktopTest::TearDown() {
  std::filesystem::remove_all(folder_);
}

std::filesystem::path DesktopTest::shown(std::string_view name) const {
  // With the variable set, files land outside folder_ and so outlast TearDown.
  const char* output = std::getenv("KIMBET_GUI_OUTPUT");
  return (output ? std::filesystem::path(output) : folder_) / name;
}

}  // namespace kimbet::tests
