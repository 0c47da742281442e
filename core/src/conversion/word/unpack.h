#pragma once
// A DOCX package taken out of its ZIP archive under two limits, so that a small file cannot
// unpack into an unbounded amount of data: the number of entries, and the bytes actually
// inflated (never the sizes the archive declares, which a crafted file understates).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "error/result.h"

namespace kimbet::conversion::word {

inline constexpr std::uint64_t kArchiveEntries = 2048;
inline constexpr std::uint64_t kArchiveBytes = 104'857'600;

// The package's entries by name.
using Entries = std::map<std::string, std::string, std::less<>>;

// Every entry of the archive, inflated in index order. `inflated` counts the bytes
// inflated so far and is left at the count where unpacking stopped, also on failure; an
// entry is never inflated further than one byte past what the total limit leaves. Fails
// with "backend.failed" (subject "DOCX", detail the archive library's text) for bytes that
// are not a ZIP archive or an entry that does not inflate; with "backend.limit" (label
// subject "backend.archiveItems", value limit "2048") for more than 2048 entries, and
// (label subject "backend.archiveSize", value limit "100 MiB") as soon as more than
// 104,857,600 bytes were inflated.
Result<Entries> unpack(std::string_view archive, std::uint64_t& inflated);

}  // namespace kimbet::conversion::word
