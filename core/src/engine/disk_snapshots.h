#pragma once
// The disk versions of open documents between preparing and adopting them: the file's
// content read as a complete document, waiting while the front end reads it in chunks.
// At most one per document; a new one replaces the old.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "document/document.h"

namespace kimbet::engine {

struct DiskSnapshot {
  // The file as read, with the open document's id, its revision and saved revision one
  // above `revision`.
  document::Document document;
  std::uint64_t revision = 0;                   // the open document's revision when prepared
  std::optional<std::filesystem::path> backup;  // side copy of the editor's unsaved text
  std::string token;                            // random UUID naming this snapshot
};

// Document id -> its snapshot.
using DiskSnapshots = std::map<std::string, DiskSnapshot, std::less<>>;

}  // namespace kimbet::engine
