#pragma once
// The paste-test kit: a new folder holding the fixture document and its picture, what each
// copy destination's paste of that fixture carries, and the checklist to fill in while
// pasting by hand.

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "error/result.h"
#include "publish/options.h"

namespace kimbet::publish::test_kit {

// The kit written: its folder and the names of its files, in the order written.
struct Kit {
  std::filesystem::path folder;
  std::vector<std::string> files;
  bool operator==(const Kit&) const = default;
};

// "kimbet-paste-test-" followed by the day's date as eight digits, year, month and day.
std::string folder_name(const std::tm& day);

// Writes the kit into a new folder inside `folder`, named by folder_name of today in the
// computer's time zone (by the engine's clock), or the first free "name 2", "name 3"...:
// "matrix.md", "matrix.png", then for every ready preset of output html its ".html" (the
// charset element and the body fragment) and ".txt" (the Markdown text), for output
// markdown its ".txt" (the Notion text), each named by the preset id, and "CHECKLIST.md".
// The fixture is read back from the kit as a document of its own, which no window opens,
// and built with `options` for each preset. Every file goes through the safe writer.
//
// Fails with "backend.pathMissing" (value "path") when `folder` cannot be resolved (the path
// as given) or is not a folder (the resolved path), writing nothing; with the errors of
// filesystem::create_directory; with Io when a file cannot be written; and as the reading
// of the fixture and the builds fail, the files written so far staying in the kit.
Result<Kit> write(Engine& engine, const Options& options, const std::filesystem::path& folder);

}  // namespace kimbet::publish::test_kit
