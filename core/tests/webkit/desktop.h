#pragma once
// The suite's thread plays the desktop's main thread: it runs GLib's default main context
// while a worker thread calls the blocking operation, as the desktop's main thread runs
// while a conversion job's thread waits for a print job.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kimbet::tests {

// Runs the main loop until `work`, on a thread of its own, has returned.
void run_main_loop_during(const std::function<void()>& work);

// The same, answering the value of `work`.
template <class Work>
auto while_the_main_loop_runs(Work work) -> decltype(work()) {
  std::optional<decltype(work())> answer;
  run_main_loop_during([&] { answer.emplace(work()); });
  return std::move(*answer);
}

// Runs the main loop until `done` is true, looking again after every event.
void run_main_loop_until(const std::function<bool()>& done);

// The page of Markdown text as an export makes it: typeset, with the default palette.
std::string page_of_markdown(std::string_view markdown);

// A page with the base sheet whose article holds `content` (HTML with inline styles).
std::string page_with_article(std::string_view content, bool vertical = false);

// A folder of its own for each test, and where pictures for a person to look at go.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // KIMBET_GUI_OUTPUT (the build folder under ctest), else the test's folder.
  std::filesystem::path shown(std::string_view name) const;

  std::filesystem::path folder_;
};

}  // namespace kimbet::tests
