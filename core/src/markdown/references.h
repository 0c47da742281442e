#pragma once
// Local links and images of a Markdown text that point at files that do not exist, for
// telling the writer which links a move to another folder broke.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace kimbet::markdown {

// The 1-based line of every link or image (every extension on: inline, reference,
// autolink and wiki links alike) whose destination, cut before its first "?" or "#",
// percent-decoded and joined to `folder`, names nothing the file system can report on.
// Empty destinations, absolute paths ("/..."), destinations with a URI scheme
// ("https:", "mailto:", "C:") and e-mail autolinks are never reported. One entry per
// broken reference, in document order. Nothing fails.
std::vector<std::uint64_t> broken_references(std::string_view text,
                                             const std::filesystem::path& folder);

}  // namespace kimbet::markdown
