#include "conversion/jobs/typeset.h"

#include <utility>

#include "conversion/html/autospace.h"
#include "conversion/html/emphasis.h"
#include "conversion/html/runs.h"
#include "conversion/html/typography.h"
#include "conversion/model/headings.h"
#include "conversion/parse/parse.h"
#include "conversion/thai/thai.h"

namespace kimbet::conversion::jobs {

Result<std::vector<model::Node>> typeset_model(const ThaiSegmentation& thai_segmentation,
                                               std::string_view text, const TypesetOptions& options,
                                               std::vector<messages::Message>& notices) {
  auto parsed = model::parse(text, notices);
  if (!parsed) return std::move(parsed).error();
  std::vector<model::Node> nodes = std::move(parsed).value();
  const std::string_view language = options.language;

  if (auto marks = html::quote_marks(language)) {
    marks->inverted = marks->inverted && options.inverted_marks;
    html::edit_runs(
        nodes,
        [&marks](std::u32string_view characters) { return html::typeset(characters, *marks); },
        html::always);
  }
  if (options.autospace) html::apply_autospace(nodes, language);
  model::toc(nodes, !options.plain);
  const Result<bool> segmentation = thai_segmentation();
  if (!segmentation || segmentation.value()) {
    html::edit_runs(nodes, thai::break_edits, html::always);
  }
  if (options.emphasis) html::apply_emphasis(nodes, language);
  if (options.tcy) nodes = html::apply_tcy(std::move(nodes));
  return nodes;
}

}  // namespace kimbet::conversion::jobs
