/*
 * Turns a document into Markdown text for Notion. Runs of top-level details blocks are first
 * swapped for marker words, so that their source comes through unchanged; the rest is typeset,
 * reshaped node by node, written as Markdown, cleaned line by line and given its details back.
 * NotionState carries the losses and the picture lists through the recursion between notion_nodes,
 * convert and alert. When the marker count in the written text does not match, the whole
 * conversion runs again with a longer marker.
 */
#include "publish/text/notion.h"

#include <algorithm>
#include <array>
#include <utility>

#include "config/store.h"
#include "conversion/html/autospace.h"
#include "conversion/jobs/typeset.h"
#include "conversion/languages/languages.h"
#include "conversion/model/alerts.h"
#include "conversion/model/footnotes.h"
#include "conversion/model/markdown.h"
#include "conversion/parse/parse.h"
#include "conversion/ruby/ruby.h"
#include "markdown/parser.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::text {
namespace {

using conversion::model::Alert;
using conversion::model::Kind;
using conversion::model::Node;

// Made of letters alone, so Markdown has nothing in it to escape, and the digits after it can be
// read as the index.
constexpr std::string_view kMarker = "KIMBETDETAILS";

// Compares single bytes, which is enough for UTF-8: the bytes of a longer character are all 0x80
// or above and match none of these.
bool ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

// Counts without overlap. `word` must not be empty, or the search would stay at one place for
// ever.
std::size_t occurrences(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (auto at = text.find(word); at != text.npos; at = text.find(word, at + word.size())) {
    ++count;
  }
  return count;
}

// A marker word the text does not hold, so that a placeholder can only be one of ours.
std::string unused_marker(std::string_view text) {
  std::string marker(kMarker);
  while (text.find(marker) != text.npos) marker += 'X';
  return marker;
}

// The text with its top-level details runs replaced by placeholders, and the runs.
struct Lifted {
  std::string text;
  std::vector<std::string> blocks;  // by placeholder index
};

// The byte ranges of the top-level HTML blocks, in order.
std::vector<markdown::Range> top_level_html(std::string_view text) {
  // The options are the conversion's own, so that the blocks found here are split by the same
  // rules as in the later parse.
  const auto parsed = markdown::parse_view(text, conversion::model::parse_options());
  std::vector<markdown::Range> blocks;
  std::size_t depth = 0;
  bool in_block = false;
  for (const auto& event : parsed.events) {
    if (event.kind == markdown::EventKind::Start) {
      // Depth 0 means that no other element is open. An HTML block inside a list or a quote is
      // passed over here, and convert drops it later.
      if (depth == 0 && event.tag == markdown::TagKind::HtmlBlock) {
        blocks.push_back(event.range);
        in_block = true;
      }
      ++depth;
    } else if (event.kind == markdown::EventKind::End) {
      --depth;
      if (depth == 0) in_block = false;
    } else if (in_block && depth == 1) {
      // Widens the block to the furthest end among the events directly inside it, in case the
      // start event's range stops short.
      blocks.back().end = std::max(blocks.back().end, event.range.end);
    }
  }
  return blocks;
}

// A run begins at a block that opens with "<details" and ends at the block where the closing tags
// catch up, so the Markdown between them is lifted too. With "<details>" in one block, then a
// paragraph, then "</details>" in another, `open` is 1 after the first and the last one closes the
// run. A run still open at the end of the text is left where it is.
Lifted lift_details(std::string_view text, std::string_view marker) {
  std::vector<markdown::Range> runs;
  bool in_run = false;
  std::size_t run_start = 0;
  std::size_t open = 0;
  for (const auto& block : top_level_html(text)) {
    std::string source(text.substr(block.begin, block.end - block.begin));
    // Tags are matched in lower case on this copy. The run itself is cut from the text by its
    // range, so its letter case is kept.
    for (char& c : source) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (!in_run) {
      const auto first = source.find_first_not_of(" \t\n\r\f\v");
      if (first == source.npos || !std::string_view(source).substr(first).starts_with("<details")) {
        continue;
      }
      in_run = true;
      run_start = block.begin;
      open = 0;
    }
    // Nested blocks are counted rather than matched in pairs: with two opened and one closed so
    // far, `open` stays 1 and the run goes on.
    const std::size_t opened = open + occurrences(source, "<details");
    const std::size_t closes = occurrences(source, "</details>");
    if (closes >= opened) {
      runs.push_back({run_start, block.end});
      in_run = false;
    } else {
      open = opened - closes;
    }
  }
  Lifted lifted{std::string(text), {}};
  // Going from the last run to the first keeps the earlier ranges valid while the text changes
  // length. Index 0 therefore belongs to the last run in the document, and restore must go by the
  // index, not by position.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const auto index = lifted.blocks.size();
    lifted.blocks.emplace_back(
        trim_end(std::string_view(lifted.text).substr(run->begin, run->end - run->begin)));
    // The blank lines make the placeholder a paragraph of its own, so that it does not join the
    // text before or after it.
    lifted.text.replace(run->begin, run->end - run->begin,
                        "\n\n" + std::string(marker) + std::to_string(index) + "\n\n");
  }
  return lifted;
}

// Records losses without changing the text. It is given the text after lifting, so readings inside
// lifted details are not counted, as that source is kept as written.
void count_ruby(std::string_view text, const Options& options, Losses& losses) {
  const auto rules = conversion::languages::rules(options.lang);
  if (!rules || !rules->ruby) return;
  std::u32string characters;
  // Ruby is looked for in code points, so the UTF-8 is decoded first; `next` moves `at` forward.
  for (std::size_t at = 0; at < text.size();) characters += support::utf8::next(text, at);
  for (const auto& ruby : conversion::ruby::rubies(characters)) {
    if (!ruby.readings.empty()) losses.add(LossKind::RubyParens);
  }
}

std::string_view alert_sign(Alert alert) {
  switch (alert) {
    case Alert::Note:
      return "💡";
    case Alert::Tip:
      return "✅";
    case Alert::Important:
      return "❗";
    case Alert::Warning:
      return "⚠️";
    case Alert::Caution:
      return "🛑";
    case Alert::None:
      break;
  }
  return "";
}

// Puts the sign and the bold title in front of the quote's first paragraph, parted from it by a
// hard break. When the quote starts with something else, such as a list, or nothing is left of it,
// they become a paragraph of their own.
std::vector<Node> alert(NotionState& state, const Node& quote) {
  state.losses.add(LossKind::AlertsQuote);
  std::vector<Node> heading;
  heading.push_back(Node::text(std::string(alert_sign(quote.alert())) + " "));
  heading.push_back(Node::container(Kind::Strong, {Node::text(conversion::model::alert_title(
                                                      quote.alert(), state.options.alerts))}));
  auto children = notion_nodes(state, quote.children());
  if (!children.empty() && children.front().kind() == Kind::Paragraph) {
    heading.push_back(Node::leaf(Kind::HardBreak));
    for (auto& child : children.front().children()) heading.push_back(std::move(child));
    // The paragraph's children have been moved into `heading` by now, so replacing the list loses
    // none of them.
    children.front().children() = std::move(heading);
  } else {
    children.insert(children.begin(), Node::container(Kind::Paragraph, std::move(heading)));
  }
  if (state.preset.notion_callouts == preset::NotionCallouts::Quote) {
    std::vector<Node> out;
    // Alert::None makes this a plain quote, since the sign and the title are now ordinary text in
    // it.
    out.push_back(Node::block_quote(Alert::None, std::move(children)));
    return out;
  }
  // convert drops nodes of this kind, but these stay: the list returned here goes into the result
  // without being converted again.
  children.insert(children.begin(), Node::leaf(Kind::Html, "<aside>\n"));
  children.push_back(Node::leaf(Kind::Html, "</aside>\n"));
  return children;
}

std::vector<Node> image(NotionState& state, const Node& node) {
  const auto& destination = node.link().destination;
  const auto alt = conversion::model::plain(node.children());
  // The number is one-based and counts every picture met so far, whatever became of it.
  auto ref = render::find(state.engine, state.document, state.refs.size() + 1, destination, alt);
  std::vector<Node> out;
  std::optional<std::uint64_t> step;
  images::Placement placement = images::Placement::Step;
  if (ref.url) {
    placement = images::Placement::Url;
    // A picture left at its address is a loss unless keeping addresses is the chosen strategy.
    if (state.strategy != preset::Strategy::KeepUrl) state.losses.add(LossKind::ImagesRemote);
    conversion::model::LinkData data;
    data.destination = destination;
    out.push_back(Node::link(Kind::Image, std::move(data), {Node::text(alt)}));
  } else if (!ref.mime || (!ref.path && !ref.data)) {
    // Nothing is put in the text for a missing picture, but it still gets an entry in the three
    // lists below.
    placement = images::Placement::Missing;
    state.losses.add(LossKind::ImagesMissing, destination);
  } else {
    // Steps count only the pictures to be pasted by hand: placements Step, Url, Step give steps 1,
    // none and 2, while the numbers passed to render::find are 1, 2 and 3.
    step = 1 + static_cast<std::uint64_t>(std::count(
                   state.placements.begin(), state.placements.end(), images::Placement::Step));
    out.push_back(Node::text(images::step_mark(state.mark, *step)));
  }
  // The three lists grow together, one entry for each picture, because convert_document later
  // reads them by one index.
  state.refs.push_back(std::move(ref));
  state.placements.push_back(placement);
  state.steps.push_back(step);
  return out;
}

// Gives a list because a node may turn into none, as raw HTML does, into one, or into several, as
// a link replaced by its children may.
std::vector<Node> convert(NotionState& state, Node node) {
  std::vector<Node> out;
  switch (node.kind()) {
    case Kind::Paragraph: {
      auto children = notion_nodes(state, std::move(node.children()));
      // A paragraph left empty, for example one that held just a missing picture, is dropped with
      // its content.
      if (!children.empty()) out.push_back(Node::container(Kind::Paragraph, std::move(children)));
      return out;
    }
    case Kind::Heading: {
      conversion::model::HeadingData data;
      data.level = node.heading().level;
      // Levels 4 to 6 become 3, with one loss for each such heading. Only the level is carried
      // into the new data.
      if (data.level > 3) {
        data.level = 3;
        state.losses.add(LossKind::HeadingsCollapsed);
      }
      out.push_back(
          Node::heading(std::move(data), notion_nodes(state, std::move(node.children()))));
      return out;
    }
    case Kind::BlockQuote:
      if (node.alert() != Alert::None) return alert(state, node);
      break;
    case Kind::Link: {
      const auto& destination = node.link().destination;
      // An empty destination or one within the page leads nowhere once pasted elsewhere, so the
      // link's content stays and the link goes.
      if (destination.empty() || destination.starts_with('#')) {
        return notion_nodes(state, std::move(node.children()));
      }
      break;
    }
    case Kind::Image:
      return image(state, node);
    case Kind::HtmlBlock:
    case Kind::Html:
    case Kind::InlineHtml:
      // Raw HTML goes without a recorded loss. Complete top-level details runs do not come this
      // way, having been lifted before the parse.
      return out;
    case Kind::FootnoteReference:
      // The reference becomes plain text, as the notes are written as an ordinary list at the end.
      out.push_back(Node::text("[" + node.text() + "]"));
      return out;
    default:
      break;
  }
  // Every other kind stays as it is, with only its children converted.
  if (node.is_container()) node.children() = notion_nodes(state, std::move(node.children()));
  out.push_back(std::move(node));
  return out;
}

// The fence: backquotes one longer than the longest run of backquotes or tildes in any code
// block, at least three.
std::string fence(const std::vector<Node>& nodes) {
  std::size_t longest = 0;
  // A stack of pending nodes takes the place of recursion; the order of visits does not matter for
  // a maximum.
  std::vector<const Node*> pending;
  for (const auto& node : nodes) pending.push_back(&node);
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    if (node->kind() == Kind::CodeBlock) {
      std::size_t run = 0;
      char previous = 0;
      for (const char c : conversion::model::plain(node->children())) {
        const bool fence_character = c == '`' || c == '~';
        if (!fence_character) {
          run = 0;
        } else {
          // A change of character starts a new run, so three backquotes followed by two tildes
          // count as 3 and not 5.
          run = c == previous ? run + 1 : 1;
        }
        previous = c;
        longest = std::max(longest, run);
      }
      continue;
    }
    if (node->is_container()) {
      for (const auto& child : node->children()) pending.push_back(&child);
    }
  }
  // A longest run of 4 gives a fence of 5. Without any run, max(3, 0 + 1) gives 3.
  return std::string(std::max<std::size_t>(3, longest + 1), '`');
}

// The run of backquotes or tildes a line opens with, when it is three or more long.
std::string_view fence_run(std::string_view line) {
  if (line.empty() || (line[0] != '`' && line[0] != '~')) return {};
  // A line made of nothing but the fence character has no other character to find, so the minimum
  // brings the result down to the line's length.
  const auto run = line.substr(0, std::min(line.find_first_not_of(line[0]), line.size()));
  return run.size() >= 3 ? run : std::string_view();
}

bool quote_line(std::string_view line) {
  return line.starts_with('>') || line.starts_with(" >");
}

// Lone ">" lines that only open a quote after a blank line go; code stays as written. A
// fence closes at a line of its own character, at least as long and nothing else, so a
// shorter run inside the code is code.
std::string clean_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // A line feed at the end yields an empty last line, so joining the lines gives it back.
  for (std::size_t at = 0;;) {
    const auto end = text.find('\n', at);
    lines.push_back(text.substr(at, end == text.npos ? text.npos : end - at));
    if (end == text.npos) break;
    at = end + 1;
  }
  std::vector<std::string_view> kept;
  // Empty outside code; inside, the opening run, against which a closing line is measured.
  std::string_view open_fence;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    const auto run = fence_run(line);
    if (open_fence.empty() && !run.empty()) {
      // The opening line goes on to the branch below, which keeps it along with the code,
      // including any language name after the run.
      open_fence = run;
    } else if (!open_fence.empty() && run.size() >= open_fence.size() && run[0] == open_fence[0] &&
               trim_end(line).size() == run.size()) {
      open_fence = {};
      kept.push_back(line);
      continue;
    }
    if (!open_fence.empty()) {
      kept.push_back(line);
      continue;
    }
    // Outside code, one space before a quote sign is removed, so that quotes start at the line's
    // first character.
    if (line.starts_with(" >")) line.remove_prefix(1);
    if (line.starts_with('>') && trim_end(line) == ">") {
      // Looks at the lines kept, not at those read, so several lone signs after one blank line all
      // go. Between "> a" and "> b" a lone sign stays, because there it separates two paragraphs
      // of the quote.
      const bool after_blank = kept.empty() || trim_end(kept.back()).empty();
      const bool before_quote = i + 1 < lines.size() && quote_line(lines[i + 1]);
      if (after_blank && before_quote) continue;
    }
    kept.push_back(line);
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '\n';
    out += kept[i];
  }
  return out;
}

// Each placeholder, the marker and its whole index, replaced by its block.
std::string restore(std::string_view text, std::string_view marker,
                    const std::vector<std::string>& blocks) {
  std::string out;
  std::size_t at = 0;
  for (auto found = text.find(marker); found != text.npos; found = text.find(marker, at)) {
    std::size_t end = found + marker.size();
    std::size_t index = 0;
    // All the digits are read before the lookup, so placeholder 12 is not taken for 1 with a 2
    // after it.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
      index = index * 10 + static_cast<std::size_t>(text[end] - '0');
      ++end;
    }
    out.append(text.substr(at, found - at));
    // A marker without digits, or with an index beyond the blocks, is copied as it stands.
    out += end > found + marker.size() && index < blocks.size()
               ? blocks[index]
               : std::string(text.substr(found, end - found));
    at = end;
  }
  return out.append(text.substr(at));
}

// One conversion with the given marker word; none when the written text holds the marker
// more often than once per placeholder (the document spelled it, with an entity say).
Result<std::optional<Notion>> convert_document(NotionState& state, std::string_view marker) {
  const Lifted lifted = lift_details(state.document.text.to_string(), marker);
  count_ruby(lifted.text, state.options, state.losses);

  conversion::jobs::TypesetOptions typesetting;
  typesetting.language = state.options.lang;
  typesetting.diagrams = state.options.diagrams;
  typesetting.inverted_marks = state.options.inverted_marks;
  typesetting.plain = true;
  typesetting.autospace = state.preset.cjk.autospace;
  Engine& engine = state.engine;
  // The setting is behind a callback, so the database is read only if the typesetting asks for it.
  const conversion::jobs::ThaiSegmentation thai = [&engine]() -> Result<bool> {
    return KIMBET_TRY(config::store::settings(engine.database)).thai_segmentation;
  };
  std::vector<messages::Message> notices;
  auto nodes = KIMBET_TRY(conversion::jobs::typeset_model(thai, lifted.text, typesetting, notices));
  if (state.preset.cjk.autospace) {
    conversion::html::apply_autospace_typed(nodes, state.options.lang);
  }
  // The notes are gathered before the nodes are moved away below. Their content is converted after
  // the body, so pictures in notes are numbered after those in the text.
  auto notes = conversion::model::footnotes(nodes);
  auto converted = notion_nodes(state, std::move(nodes));
  if (!notes.empty()) {
    const auto title = support::unicode::trim(state.options.notes);
    converted.push_back(Node::container(
        Kind::Paragraph,
        {Node::container(Kind::Strong,
                         {Node::text(title.empty() ? "Notes" : std::string(title))})}));
    std::vector<Node> items;
    for (auto& note : notes) {
      items.push_back(Node::container(Kind::Item, notion_nodes(state, std::move(note.content))));
      state.losses.add(LossKind::FootnotesEndnotes);
    }
    converted.push_back(Node::list(1, std::move(items)));
  }

  // Measured on the nodes about to be written, so that one fence length suits all their code
  // blocks.
  const std::string fenced = fence(converted);
  conversion::model::MarkdownSettings settings;
  settings.bullet = '-';
  settings.ordered_delimiter = '.';
  settings.emphasis = "*";
  settings.strong = "**";
  settings.fence = fenced;
  const auto written = KIMBET_TRY(conversion::model::markdown(converted, settings));

  const std::string cleaned = clean_lines(written);
  // The text "KIMBET&#68;ETAILS" does not hold the marker as typed, but the parser turns the
  // entity into "D", which makes one occurrence too many. The count is taken before the blocks are
  // put back, so their content plays no part.
  if (occurrences(cleaned, marker) != lifted.blocks.size()) return std::optional<Notion>();
  Notion out;
  out.text = restore(cleaned, marker, lifted.blocks);
  if (!out.text.ends_with('\n')) out.text += '\n';
  for (std::size_t i = 0; i < state.refs.size(); ++i) {
    const auto& ref = state.refs[i];
    out.images.push_back(
        {ref.index, state.steps[i], ref.src, ref.alt, state.placements[i], ref.mime, ref.bytes});
  }
  return std::optional<Notion>(std::move(out));
}

}  // namespace

// Nested children come through here too, by way of convert. The order of the nodes is kept, and
// the picture numbers rely on it.
std::vector<Node> notion_nodes(NotionState& state, std::vector<Node> nodes) {
  std::vector<Node> out;
  for (auto& node : nodes) {
    for (auto& converted : convert(state, std::move(node))) out.push_back(std::move(converted));
  }
  return out;
}

Result<Notion> notion(Engine& engine, const document::Document& document, const Options& options,
                      const preset::Preset& preset, preset::Strategy strategy,
                      std::string_view mark, Losses& losses) {
  // A rejected attempt has already added its losses, so they are set back to this copy before the
  // next one; otherwise they would count twice.
  const Losses before = losses;
  for (std::string marker = unused_marker(document.text.to_string());; marker += 'X') {
    // The state is built anew for each attempt, so the picture lists start empty and the steps
    // begin at 1 again.
    NotionState state{engine, document, options, preset, strategy, mark, losses, {}, {}, {}};
    auto converted = KIMBET_TRY(convert_document(state, marker));
    if (converted) return std::move(*converted);
    losses = before;
  }
}

}  // namespace kimbet::publish::text
