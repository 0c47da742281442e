/*
 * Runs one text search over a folder tree and streams the hits over a channel. The calling thread
 * pulls entries from the walker one at a time and hands each suitable file to the line searcher,
 * which calls back with matching lines. The callback and the loop share one SearchState, holding
 * the current path, the counters and the unsent hits. A refused request sends nothing; otherwise
 * the done event comes last.
 */
#include "search/workspace_search.h"

#include <fmt/format.h>

#include "filesystem/names.h"
#include "search/pattern.h"
#include "search/walker.h"
#include "support/utf8.h"

namespace kimbet::search {
namespace {

using support::regex::CompileError;
using support::regex::Regex;

constexpr std::size_t kMostPatternBytes = 4096;
constexpr std::uint64_t kMostHits = 2000;
constexpr std::size_t kBatch = 64;
constexpr std::size_t kHitCharacters = 500;

// Asked before each walked entry and again for a matching line, so a cancel takes effect in the
// middle of a file. The flag carries no other data with it, hence the relaxed load.
bool stopped(const SearchState& state) {
  return state.cancel->load(std::memory_order_relaxed) || state.hits >= kMostHits;
}

// The first 500 characters of a line of valid UTF-8.
std::string_view cut(std::string_view line) {
  std::size_t at = 0;
  for (std::size_t count = 0; count < kHitCharacters && at < line.size(); ++count)
    support::utf8::next(line, at);
  return line.substr(0, at);
}

// Sends the batch and starts a new one; false when the channel refused it.
bool send_batch(SearchState& state) {
  SearchEvent event{SearchEvent::Batch{std::move(state.batch)}};
  // Moving leaves the vector in an unspecified state, so it is cleared before reuse.
  state.batch.clear();
  state.batch.reserve(kBatch);
  return event.serialize(state.channel);
}

}  // namespace

SearchState::SearchState(platform::Channel& channel, CancelFlag cancel)
    : channel(channel), cancel(std::move(cancel)) {
  batch.reserve(kBatch);
}

Result<Verdict> matched_line(SearchState& state, std::uint64_t line, std::string_view bytes) {
  if (!support::utf8::valid(bytes))
    return error::Error::io(fmt::format("line {} is not valid UTF-8", line));
  if (stopped(state)) return Verdict::Stop;
  if (state.words) {
    // Only the line feed is cut off, so no match can take it in; a carriage return before it
    // stays.
    const std::string_view content =
        bytes.ends_with('\n') ? bytes.substr(0, bytes.size() - 1) : bytes;
    Matches matches = words(*state.words, content, state.cancel.get());
    switch (matches.next()) {
      case Matches::Next::Match:
        break;
      case Matches::Next::End:
        return Verdict::Continue;
      case Matches::Next::Cancelled:
        return Verdict::Stop;
      case Matches::Next::Failed:
        return error::Error::io(matches.error_text());
    }
  }
  state.batch.push_back(Hit{state.path, line, std::string(cut(bytes))});
  ++state.hits;
  // A search that reaches 2,000 hits sends 31 full batches (1,984 hits) from here; the last 16
  // wait for the caller's final send.
  if (state.batch.size() == kBatch && !send_batch(state)) {
    state.cancel->store(true, std::memory_order_relaxed);
    return Verdict::Stop;
  }
  return Verdict::Continue;
}

Status search_workspace(const std::filesystem::path& root, const Query& query, bool include_text,
                        const CancelFlag& cancel, platform::Channel& channel) {
  if (query.pattern.empty() || query.pattern.size() > kMostPatternBytes)
    return messages::Message("backend.searchLength");
  auto compiled = Regex::compile(pattern(query), {.caseless = !query.case_sensitive});
  if (auto* failure = std::get_if<CompileError>(&compiled))
    return error::Error::invalid(failure->text);
  // Refers into `compiled`, which is declared first and so destroyed after the matcher and the
  // searcher built from it.
  const Regex& expression = std::get<Regex>(compiled);
  SearchState state(channel, cancel);
  // The words of a matching line are found by a matcher of their own over the same
  // expression.
  if (query.whole_word) state.words.emplace(expression);
  // An escaped literal sees nothing past a line's ends: it may look through many lines at
  // once for the next one worth matching.
  LineSearcher searcher(expression, !query.regex);
  const LineConsumer consumer = [&state](std::uint64_t line, std::string_view bytes) {
    return matched_line(state, line, bytes);
  };
  Walker walker(root);
  while (!stopped(state)) {
    const std::optional<WalkItem> item = walker.next();
    if (!item) break;
    const auto* entry = std::get_if<WalkEntry>(&*item);
    if (!entry) {
      ++state.errors;
      continue;
    }
    if (entry->type != WalkEntry::Type::File || !filesystem::listed_path(entry->path, include_text))
      continue;
    state.path = support::utf8::path_text(entry->path);
    // A file counts as one error however it fails, and the hits found before the failure stay.
    if (!searcher.search(entry->path, consumer).ok()) ++state.errors;
  }
  if (!state.batch.empty()) send_batch(state);
  // `cancel` and `state.cancel` share one atomic, so a batch refused in `matched_line` is reported
  // here as cancelled.
  SearchEvent{SearchEvent::Done{state.hits, cancel->load(std::memory_order_relaxed),
                                state.hits >= kMostHits, state.errors}}
      .serialize(channel);
  return {};
}

}  // namespace kimbet::search
