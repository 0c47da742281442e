#pragma once
// document::DocumentInfo: how a document is described to the front end in the reply of
// every request that opens, edits, saves, renames or recovers it.

#include <cstdint>
#include <optional>
#include <string>

namespace kimbet::document {

// Texts above this many UTF-8 bytes are paged: the front end loads and edits them in
// chunks, without the writing view, the AI assistant or authorship.
inline constexpr std::uint64_t kPagedBytes = 33'554'432;

// The name of a document without a path, or whose path ends in no plain name.
inline constexpr const char* kUntitledName = "未命名.md";

struct DocumentInfo {
  std::string id;
  std::optional<std::string> path;  // the file's path as text (invalid UTF-8 as U+FFFD)
  std::string name;                 // the path's last name, or kUntitledName
  std::uint64_t revision = 0;
  std::uint64_t saved_revision = 0;
  std::uint64_t chars = 0;  // UTF-16 code units
  std::uint64_t words = 0;  // CJK characters plus other words
  std::uint64_t reading_minutes = 0;
  std::optional<std::string> language;
  std::uint64_t bytes = 0;  // UTF-8 bytes of the text as held (Document::text)
  std::uint64_t lines = 0;  // line breaks plus one
  std::string eol;          // "LF" or "CRLF"
  bool paged = false;
  bool dirty = false;
  std::string kind;  // "markdown" or "text"
  std::string encoding;

  bool operator==(const DocumentInfo&) const = default;
};

// 0 for an empty text; otherwise at least 1: the ceiling of cjk / 400 + other / 230.
std::uint64_t reading_minutes(std::uint64_t bytes, std::uint64_t cjk, std::uint64_t other);

}  // namespace kimbet::document
