#include "conversion/jobs/typeset.h"

#include <utility>

#include "conversion/html/autospace.h"
#include "conversion/html/emphasis.h"
#include "conversion/html/runs.h"
#include "conversion/html/typography.h"
#include "conversion/hyphenation/soft_hyphens.h"
#include "conversion/languages/languages.h"
#include "conversion/model/headings.h"
#include "conversion/parse/parse.h"
#include "conversion/ruby/ruby.h"
#include "conversion/superscript/superscript.h"
#include "conversion/thai/thai.h"

namespace kimbet::conversion::jobs {

using model::Kind;
using model::Node;

Result<std::vector<model::Node>> typeset_model(const ThaiSegmentation& thai_segmentation,
                                               std::string_view text, const TypesetOptions& options,
                                               std::vector<messages::Message>& notices) {
  auto parsed = model::parse(text, notices);
  if (!parsed) return std::move(parsed).error();
  std::vector<model::Node> nodes = std::move(parsed).value();
  const std::string_view language = options.language;

  if (const auto* hyphenator = options.hyphenate ? hyphenation::hyphenator(language) : nullptr) {
    html::edit_runs(
        nodes,
        [hyphenator](std::u32string_view characters) {
          return hyphenation::soft_hyphen_edits(characters, *hyphenator);
        },
        hyphenation::hyphenates_inside);
  }
  if (auto marks = html::quote_marks(language)) {
    marks->inverted = marks->inverted && options.inverted_marks;
    html::edit_runs(
        nodes,
        [&marks](std::u32string_view characters) { return html::typeset(characters, *marks); },
        html::always);
  }
  if (options.autospace) html::apply_autospace(nodes, language);
  if (const auto rules = languages::rules(language); rules && rules->ruby) {
    nodes = apply_ruby(std::move(nodes), !options.plain);
  }
  model::toc(nodes, !options.plain);
  superscript::apply(nodes, language);
  const Result<bool> segmentation = thai_segmentation();
  if (!segmentation || segmentation.value()) {
    html::edit_runs(nodes, thai::break_edits, html::always);
  }
  if (options.emphasis) html::apply_emphasis(nodes, language);
  if (options.tcy) nodes = html::apply_tcy(std::move(nodes));
  return nodes;
}

std::vector<Node> apply_ruby(std::vector<Node> nodes, bool html) {
  std::vector<Node> joined;
  joined.reserve(nodes.size());
  for (Node& node : nodes) {
    if (node.kind() == Kind::Text && !joined.empty() && joined.back().kind() == Kind::Text) {
      joined.back().text() += node.text();
      continue;
    }
    const Kind kind = node.kind();
    const bool read_inside = kind != Kind::CodeBlock && kind != Kind::HtmlBlock &&
                             kind != Kind::Link && kind != Kind::Image &&
                             kind != Kind::MetadataBlock;
    if (node.is_container() && read_inside) {
      node.children() = apply_ruby(std::move(node.children()), html);
    }
    joined.push_back(std::move(node));
  }
  const auto form = html ? ruby::Form::Html : ruby::Form::Plain;
  std::vector<Node> out;
  out.reserve(joined.size());
  for (Node& node : joined) {
    for (Node& part : ruby::ruby_nodes(std::move(node), form)) out.push_back(std::move(part));
  }
  return out;
}

}  // namespace kimbet::conversion::jobs
