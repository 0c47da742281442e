#pragma once
// The git review: the difference from a document's file as committed at HEAD to the
// editor's text, with what git's short status says of the file. Made on a copy of the
// document, with the system's git (git.h); a repository's own filter commands never run.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "document/document.h"
#include "error/result.h"

namespace kimbet::git {

struct Review {
  bool available = false;  // the comparison was made
  std::string status;      // git's porcelain status line of the file; empty when nothing
  // Why there is no comparison ("backend.saveFirst", "backend.gitMissing",
  // "backend.gitNotRepo"), or "backend.gitClean" when git sees no change in the file.
  std::optional<messages::Message> message;
  std::string diff;  // from the text at HEAD to the editor's text
  std::uint64_t revision = 0;
  bool truncated = false;
};

struct Repository {
  std::filesystem::path root;  // the top-level folder
  std::string prefix;          // the folder asked about, relative to the root ("" or "a/b/")
};

// Reads what `rev-parse --show-toplevel --show-prefix` printed: the first line (carriage
// returns at its end dropped) is the root, the second (likewise, empty when missing) the
// prefix. None when the first line is empty.
std::optional<Repository> root_and_prefix(std::string_view printed);

// Compares a copy of an open document with its file at HEAD. A document without a file,
// a missing git and a folder outside any repository are answers (available false), not
// failures. Before asking for the status, the repository's filter drivers are listed and
// each is switched off for that run (clean and process empty, required false), so a file
// with a filter may show as modified. Fails with "backend.limit" (values "subject" = "Git",
// "limit" = "20 MiB") for an editor text over 20 MiB; "backend.invalid" (label "subject" =
// "backend.path") for a path without a folder or name; the errors of the git runner.
Result<Review> review(const document::Document& copy);

}  // namespace kimbet::git
