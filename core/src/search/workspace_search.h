#pragma once
// The search of every listed file below a workspace folder, streamed to the page: batches of
// 64 hits while it runs, then one done event, on the search's channel.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "platform/channel.h"
#include "search/events.h"
#include "search/lines.h"
#include "search/query.h"
#include "support/regex.h"

namespace kimbet::search {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// The working state of one search, owned by its worker.
struct SearchState {
  SearchState(platform::Channel& channel, CancelFlag cancel);

  platform::Channel& channel;
  CancelFlag cancel;
  std::uint64_t hits = 0;
  std::uint64_t errors = 0;  // walk errors and files that could not be read or searched
  std::vector<Hit> batch;    // at most 64
  std::string path;          // the text of the file being searched
  // With whole words: the expression that finds the words of a matching line.
  std::optional<support::regex::Matcher> words;
};

// One matching line of the current file: an Io error when it is not UTF-8; stop once the
// search is cancelled or has 2,000 hits; otherwise (with whole words only when one of its
// matches stands alone, within a bounded amount of retrying) one hit, the batch sent when it
// holds 64. A channel that refuses the batch raises the cancel flag.
Result<Verdict> matched_line(SearchState& state, std::uint64_t line, std::string_view bytes);

// Searches every Markdown file (and, with `include_text`, every listed text file) below
// `root` for `query`, walking the folder once on this thread with its ignore rules, hidden
// entries and links passed over. Refuses before sending anything: a pattern of 0 or over
// 4,096 bytes ("backend.searchLength"), an expression that does not compile (Invalid with
// the engine's text). Otherwise sends the batches and the done event (what the channel
// refuses is dropped) and succeeds; files that cannot be read or searched, and a root that
// cannot be listed, count in the done event's "errors".
Status search_workspace(const std::filesystem::path& root, const Query& query, bool include_text,
                        const CancelFlag& cancel, platform::Channel& channel);

}  // namespace kimbet::search
