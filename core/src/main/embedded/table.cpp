/*
 * Reads a packed asset index in place. Opening works out where the four record arrays lie, checks
 * that they fit, and then checks the records themselves; the lookups rely on those checks and do
 * not repeat them. Lookups by path are binary searches over records sorted by path, and a page's
 * record leads to its run of hashes in an array shared by the pages. Results hold views into the
 * blob, so they are valid as long as it is.
 */
#include "main/embedded/table.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

namespace kimbet::main::embedded {
namespace {

using layout::read_u32;

error::Error damaged(std::string_view what) {
  return error::Error::io(fmt::format("damaged asset table: {}", what));
}

bool is_digest(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

Result<Table> Table::open(std::string_view blob) {
  if (blob.size() < layout::kHeaderSize || !blob.starts_with(layout::kMagic)) {
    return damaged("no header");
  }
  Table table;
  // Set before the checks, because span reads through blob_ while the order of the paths is
  // tested.
  table.blob_ = blob;
  // The order here is the order of the counts in the header and of the record arrays behind it.
  const std::array<std::pair<Records*, std::size_t>, 4> kinds = {{
      {&table.assets_, layout::kAssetSize},
      {&table.script_hashes_, layout::kScriptHashSize},
      {&table.pages_, layout::kPageSize},
      {&table.page_hashes_, layout::kPageHashSize},
  }};
  // Four counts below 2^32 of records below 2^8 bytes: the sum cannot overflow.
  std::uint64_t end = layout::kHeaderSize;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const auto [records, size] = kinds[i];
    records->count = read_u32(blob.data() + layout::kMagic.size() + 4 * i);
    records->size = size;
    end += std::uint64_t{records->count} * size;
  }
  // Must come before the loops below, which read records through pointers that stay in the blob
  // only if this holds.
  if (end > blob.size()) return damaged("the index runs past the end");
  const char* first = blob.data() + layout::kHeaderSize;
  for (const auto& [records, size] : kinds) {
    records->first = first;
    first += records->count * size;
  }

  const auto inside = [&](const char* at) {
    // Offset and length are added in 64 bits, as a 32-bit sum could wrap to a small value and
    // pass.
    return std::uint64_t{read_u32(at)} + read_u32(at + 4) <= blob.size();
  };
  for (std::size_t i = 0; i < table.assets_.count; ++i) {
    const char* record = table.assets_[i];
    if (!inside(record + layout::kAssetPath) || !inside(record + layout::kAssetStored)) {
      return damaged("an asset lies outside the table");
    }
    // Equal neighbours are refused as well, so a path has one record and find_record one possible
    // answer.
    if (i > 0 && table.span(record) <= table.span(table.assets_[i - 1])) {
      return damaged("asset paths are out of order");
    }
    if (!is_digest({record + layout::kAssetDigest, layout::kDigestLength})) {
      return damaged("an asset has no digest");
    }
  }
  for (std::size_t i = 0; i < table.script_hashes_.count; ++i) {
    if (!inside(table.script_hashes_[i])) return damaged("a script hash lies outside the table");
  }
  for (std::size_t i = 0; i < table.pages_.count; ++i) {
    const char* record = table.pages_[i];
    if (!inside(record + layout::kPagePath)) return damaged("a page lies outside the table");
    if (i > 0 && table.span(record) <= table.span(table.pages_[i - 1])) {
      return damaged("page paths are out of order");
    }
    // A page with first hash 3 and count 2 uses entries 3 and 4, so the array must hold at least
    // 5.
    if (std::uint64_t{read_u32(record + layout::kPageFirstHash)} +
            read_u32(record + layout::kPageHashCount) >
        table.page_hashes_.count) {
      return damaged("a page names hashes the table lacks");
    }
  }
  for (std::size_t i = 0; i < table.page_hashes_.count; ++i) {
    const char* record = table.page_hashes_[i];
    // page_hashes casts this number to HashKind without a test, so larger values must stop here.
    if (read_u32(record + layout::kPageHashKind) > static_cast<std::uint32_t>(HashKind::Style)) {
      return damaged("a page hash is of no known kind");
    }
    if (!inside(record + layout::kPageHashText)) {
      return damaged("a page hash lies outside the table");
    }
  }
  return table;
}

std::optional<Asset> Table::find(std::string_view path) const {
  const std::optional<std::size_t> index = find_record(assets_, path);
  if (!index) return std::nullopt;
  const char* record = assets_[*index];
  return Asset{span(record + layout::kAssetPath), span(record + layout::kAssetStored),
               read_u32(record + layout::kAssetLength),
               std::string_view(record + layout::kAssetDigest, layout::kDigestLength)};
}

std::vector<Hash> Table::page_hashes(std::string_view path) const {
  std::vector<Hash> hashes;
  const std::optional<std::size_t> page = find_record(pages_, path);
  // A path without a page record leaves own at 0, and the result then holds the script hashes
  // alone.
  const std::size_t own = page ? read_u32(pages_[*page] + layout::kPageHashCount) : 0;
  hashes.reserve(script_hashes_.count + own);
  for (std::size_t i = 0; i < script_hashes_.count; ++i) {
    hashes.push_back({HashKind::Script, span(script_hashes_[i])});
  }
  const std::size_t first = page ? read_u32(pages_[*page] + layout::kPageFirstHash) : 0;
  for (std::size_t i = first; i < first + own; ++i) {
    const char* record = page_hashes_[i];
    hashes.push_back({static_cast<HashKind>(read_u32(record + layout::kPageHashKind)),
                      span(record + layout::kPageHashText)});
  }
  return hashes;
}

std::string_view Table::span(const char* at) const {
  return blob_.substr(read_u32(at), read_u32(at + 4));
}

// Searches the half-open range [low, high). With 5 records the first probe is 2; a smaller path
// there moves low to 3, a larger one moves high to 2, and the search fails once the range is
// empty.
std::optional<std::size_t> Table::find_record(const Records& records, std::string_view path) const {
  std::size_t low = 0, high = records.count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const int order = span(records[middle]).compare(path);
    if (order == 0) return middle;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::nullopt;
}

}  // namespace kimbet::main::embedded
