/*
 * Gathers what a destination changes, one entry per kind, and writes the list as JSON. add()
 * searches the entries in order and appends a missing kind, and the count rises even when the
 * detail is dropped as a repeat or because the entry is full.
 */
#include "publish/losses.h"

#include <algorithm>

namespace kimbet::publish {
namespace {

constexpr std::string_view kSeparator = ", ";
constexpr std::size_t kMostDetails = 6;

// Whether `details` (pieces joined by ", ") is full or holds `detail` already.
bool keeps_out(std::string_view details, std::string_view detail) {
  std::size_t pieces = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = details.find(kSeparator, start);
    // Whole pieces are compared, so "h1" is not taken as present when only "h1::before" is listed.
    if (details.substr(start, end == std::string_view::npos ? end : end - start) == detail)
      return true;
    ++pieces;
    if (end == std::string_view::npos) break;
    start = end + kSeparator.size();
  }
  return pieces >= kMostDetails;
}

}  // namespace

void Losses::add(LossKind kind, std::optional<std::string_view> detail) {
  auto entry = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Loss& loss) { return loss.kind == kind; });
  if (entry == entries_.end()) {
    entries_.push_back({std::nullopt, 0, kind});
    // push_back() may move the entries, so the iterator is taken anew.
    entry = entries_.end() - 1;
  }
  ++entry->count;
  if (!detail) return;
  std::string& details = entry->detail ? *entry->detail : entry->detail.emplace();
  if (keeps_out(details, *detail)) return;
  if (!details.empty()) details += kSeparator;
  details += *detail;
}

nlohmann::json Losses::to_value() const {
  nlohmann::json out = nlohmann::json::array();
  for (const Loss& loss : entries_) {
    // The kind's number indexes kLossNames, so the enum and the table must keep the same order.
    out.push_back({{"count", loss.count},
                   {"detail", loss.detail ? nlohmann::json(*loss.detail) : nlohmann::json()},
                   {"kind", kLossNames[static_cast<std::size_t>(loss.kind)]}});
  }
  return out;
}

}  // namespace kimbet::publish
