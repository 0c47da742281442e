/*
 * Turns Markdown into a typeset document by parsing it and going through one fixed table of
 * passes. Each row pairs a test on the options with a function that changes the node tree; rows
 * that merely edit text also offer their edit function, so that neighbours can be gathered and
 * applied in a single walk before the next pass that reshapes the tree. Passes hand on their
 * results through the tree alone, so a row's place decides what text it sees. A second table turns
 * an export format into the options that switch the passes.
 */
#include "conversion/jobs/typeset.h"

#include <algorithm>
#include <array>
#include <utility>

#include "conversion/html/autospace.h"
#include "conversion/html/emphasis.h"
#include "conversion/html/typography.h"
#include "conversion/hyphenation/soft_hyphens.h"
#include "conversion/languages/languages.h"
#include "conversion/model/headings.h"
#include "conversion/parse/parse.h"
#include "conversion/ruby/ruby.h"
#include "conversion/superscript/superscript.h"
#include "conversion/text/runs.h"
#include "thai/thai.h"

namespace kimbet::conversion::jobs {
namespace {

using model::Kind;
using model::Node;

// When a pass runs.
bool always(const Typesetting&) {
  return true;
}

// Taking the member as a template argument makes a separate plain function for each switch, which
// the table's function pointers need; a capturing lambda would not convert to one.
template <bool TypesetOptions::*kSwitch>
bool switched_on(const Typesetting& typesetting) {
  return typesetting.options.*kSwitch;
}

bool thai_setting_on(const Typesetting& typesetting) {
  const Result<bool> segmentation = typesetting.thai_segmentation();
  // The test for failure comes first because a failed result has no value to read.
  return !segmentation || segmentation.value();
}

bool page(const Typesetting& typesetting) {
  return typesetting.options.page.has_value();
}

// What the passes do.
std::optional<text::RunPass> hyphen_pass(const Typesetting& typesetting) {
  const auto* hyphenator = hyphenation::hyphenator(typesetting.options.language);
  if (!hyphenator) return std::nullopt;
  // The edit function keeps the bare pointer, so the hyphenator must outlive the pass.
  return text::RunPass{[hyphenator](std::u32string_view characters) {
                         return hyphenation::soft_hyphen_edits(characters, *hyphenator);
                       },
                       hyphenation::hyphenates_inside};
}

std::optional<text::RunPass> typography_pass(const Typesetting& typesetting) {
  auto marks = html::quote_marks(typesetting.options.language);
  if (!marks) return std::nullopt;
  // Both must agree: the option cannot turn the marks on for a language whose own marks leave them
  // out.
  marks->inverted = marks->inverted && typesetting.options.inverted_marks;
  // The marks move into the edit function, since it is called after this function has returned.
  return text::RunPass{[marks = std::move(*marks)](std::u32string_view characters) {
                         return html::typeset(characters, marks);
                       },
                       text::always};
}

// A pass of the kind that only edits runs, alone.
template <std::optional<text::RunPass> (*kRunPass)(const Typesetting&)>
void edit_alone(std::vector<Node>& nodes, const Typesetting& typesetting) {
  // The optional's value serves as a span of one and lives until the walk is over. typeset_model
  // does not come this way, as it takes run_pass for these rows; this serves a caller that applies
  // a single row.
  if (const auto pass = kRunPass(typesetting)) text::edit_runs(nodes, std::span(&*pass, 1));
}

std::optional<text::RunPass> autospace_pass(const Typesetting& typesetting) {
  return html::autospace_pass(typesetting.options.language);
}

void ruby_readings(std::vector<Node>& nodes, const Typesetting& typesetting) {
  const auto rules = languages::rules(typesetting.options.language);
  // The flag turns round here: plain options ask for the form that is not HTML.
  if (rules && rules->ruby) nodes = apply_ruby(std::move(nodes), !typesetting.options.plain);
}

void diagrams(std::vector<Node>& nodes, const Typesetting& typesetting) {
  model::diagrams(nodes, typesetting.options.diagrams);
}

void contents(std::vector<Node>& nodes, const Typesetting& typesetting) {
  model::toc(nodes, !typesetting.options.plain);
}

void superscripts(std::vector<Node>& nodes, const Typesetting& typesetting) {
  superscript::apply(nodes, typesetting.options.language);
}

// The row offers no run_pass, so this walks the tree by itself; the rows on either side reshape
// the tree, which leaves no neighbour to share a walk with.
void thai_breaks(std::vector<Node>& nodes, const Typesetting&) {
  const text::RunPass pass{thai::break_edits, text::always, thai::may_hold_thai};
  text::edit_runs(nodes, std::span(&pass, 1));
}

void emphasis_marks(std::vector<Node>& nodes, const Typesetting& typesetting) {
  html::apply_emphasis(nodes, typesetting.options.language);
}

void upright_figures(std::vector<Node>& nodes, const Typesetting&) {
  nodes = html::apply_tcy(std::move(nodes));
}

// Reads options.page without a test, as do the three passes below. Each may be applied only after
// its row's test has returned true, since an empty optional must not be dereferenced.
void highlight(std::vector<Node>& nodes, const Typesetting& typesetting) {
  html::apply_highlight(nodes, typesetting.options.page->highlight);
}

void math(std::vector<Node>& nodes, const Typesetting& typesetting) {
  html::apply_math(nodes, typesetting.options.page->math);
}

void alerts(std::vector<Node>& nodes, const Typesetting& typesetting) {
  html::apply_alerts(nodes, typesetting.options.page->alerts);
}

void footnotes(std::vector<Node>& nodes, const Typesetting& typesetting) {
  html::apply_footnotes(nodes, typesetting.options.page->notes);
}

// Rows with a fourth entry are the ones typeset_model gathers. A row without one, placed between
// them, would split their shared walk in two whenever it runs.
constexpr std::array kPasses = {
    Pass{"hyphens", switched_on<&TypesetOptions::hyphenate>, edit_alone<hyphen_pass>, hyphen_pass},
    Pass{"typography", always, edit_alone<typography_pass>, typography_pass},
    Pass{"autospace", switched_on<&TypesetOptions::autospace>, edit_alone<autospace_pass>,
         autospace_pass},
    Pass{"ruby", always, ruby_readings},
    Pass{"diagrams", always, diagrams},
    Pass{"toc", always, contents},
    Pass{"superscripts", always, superscripts},
    Pass{"thai", thai_setting_on, thai_breaks},
    Pass{"emphasis", switched_on<&TypesetOptions::emphasis>, emphasis_marks},
    Pass{"tcy", switched_on<&TypesetOptions::tcy>, upright_figures},
    Pass{"highlight", page, highlight},
    Pass{"math", page, math},
    Pass{"alerts", page, alerts},
    Pass{"footnotes", page, footnotes},
};

// What each export format asks of the pipeline, one row per format in the order of
// ExportFormat, so that a format's value is its row.
struct FormatPasses {
  ExportFormat format;
  bool plain;        // the plain ruby and table of contents
  bool text_passes;  // soft hyphens, autospace and emphasis marks
  bool vertical;     // upright figures when the page is set vertically
  bool page;         // the finishing passes with the request's pieces
};

constexpr std::array<FormatPasses, 6> kFormats = {{
    {ExportFormat::Html, false, true, true, true},
    {ExportFormat::Docx, true, false, false, false},
    {ExportFormat::Hwpx, true, false, false, false},
    {ExportFormat::Pdf, false, true, true, true},
    {ExportFormat::Png, false, true, true, true},
    {ExportFormat::Print, false, true, true, true},
}};
// The row is taken by reference so that its address gives its index: Pdf stands at index 3 and
// must have the value 3. A row out of place stops the build, where export_typesetting would
// otherwise use another format's settings.
static_assert(std::ranges::all_of(kFormats, [](const FormatPasses& row) {
  return &row - kFormats.data() == static_cast<std::ptrdiff_t>(row.format);
}));

}  // namespace

std::span<const Pass> passes() {
  return kPasses;
}

const Pass* pass(std::string_view name) {
  const auto found = std::find_if(kPasses.begin(), kPasses.end(),
                                  [name](const Pass& candidate) { return candidate.name == name; });
  // The pointer leads into the constant table, so it stays valid for the whole program and the
  // caller does not own it.
  return found == kPasses.end() ? nullptr : &*found;
}

Result<std::vector<model::Node>> typeset_model(const ThaiSegmentation& thai_segmentation,
                                               std::string_view text, const TypesetOptions& options,
                                               std::vector<messages::Message>& notices) {
  std::vector<model::Node> nodes = KIMBET_TRY(model::parse(text, notices));
  const Typesetting typesetting{options, thai_segmentation};
  // The run passes met in a row, waiting for one walk of them all.
  std::vector<text::RunPass> waiting;
  for (const Pass& each : kPasses) {
    if (!each.runs(typesetting)) continue;
    // With hyphenate and autospace on, the first three rows are gathered here and ruby's turn
    // sends them through one walk. A row that yields no edit function for the language is left
    // out, and the others keep their order.
    if (each.run_pass) {
      if (auto run_pass = each.run_pass(typesetting)) waiting.push_back(std::move(*run_pass));
      continue;
    }
    // The gathered edits must reach the text before this pass reads or replaces it. Clearing the
    // list afterwards keeps them from being applied again at the next such pass.
    text::edit_runs(nodes, waiting);
    waiting.clear();
    each.apply(nodes, typesetting);
  }
  // Applies what was gathered since the last tree pass. As the table stands, ruby runs after the
  // text edits and has emptied the list; a run pass placed at the end would depend on this call.
  text::edit_runs(nodes, waiting);
  return nodes;
}

TypesetOptions export_typesetting(const ExportOptions& options) {
  // Indexing checks no bounds, so a value added to ExportFormat needs its row first.
  const FormatPasses& format = kFormats[static_cast<std::size_t>(options.format)];
  TypesetOptions typeset;
  typeset.language = options.lang;
  typeset.diagrams = options.diagrams;
  typeset.inverted_marks = options.inverted_marks;
  typeset.plain = format.plain;
  // A DOCX export with vertical on still gets false here, because its row does not allow it.
  typeset.tcy = format.vertical && options.vertical;
  typeset.hyphenate = typeset.autospace = typeset.emphasis = format.text_passes;
  // For DOCX and HWPX the page stays empty, which switches off the four finishing passes.
  if (format.page)
    typeset.page = PagePieces{options.highlight, options.math, options.alerts, options.notes};
  return typeset;
}

// Works from the inside out: the containers of a list are handled first, then the list itself is
// joined and annotated if needed. The recursion goes as deep as the document nests.
std::vector<Node> apply_ruby(std::vector<Node> nodes, bool html) {
  // A list is built anew only when it has Text leaves to join or one that may be annotated.
  bool rebuild = false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Node& node = nodes[i];
    const Kind kind = node.kind();
    if (kind == Kind::Text) {
      // Two Text leaves in a row force a rebuild even when neither may be annotated alone, since
      // joined they may. The flag concerns this list, not the lists inside it.
      rebuild = rebuild || (i > 0 && nodes[i - 1].kind() == Kind::Text) || ruby::may_annotate(node);
      continue;
    }
    const bool read_inside = kind != Kind::CodeBlock && kind != Kind::HtmlBlock &&
                             kind != Kind::Link && kind != Kind::Image &&
                             kind != Kind::MetadataBlock;
    if (node.is_container() && read_inside) {
      node.children() = apply_ruby(std::move(node.children()), html);
    }
  }
  if (!rebuild) return nodes;
  std::vector<Node> joined;
  joined.reserve(nodes.size());
  for (Node& node : nodes) {
    // Compares with the last node kept, not the last one read, so the leaves "a", "b" and "c" in a
    // row end up as one leaf "abc".
    if (node.kind() == Kind::Text && !joined.empty() && joined.back().kind() == Kind::Text) {
      joined.back().text() += node.text();
      continue;
    }
    joined.push_back(std::move(node));
  }
  const auto form = html ? ruby::Form::Html : ruby::Form::Plain;
  std::vector<Node> out;
  out.reserve(joined.size());
  for (Node& node : joined) {
    // Asked again because the answer now concerns the joined text.
    if (!ruby::may_annotate(node)) {
      out.push_back(std::move(node));
      continue;
    }
    // One leaf can become several nodes, which take its place in order.
    for (Node& part : ruby::ruby_nodes(std::move(node), form)) out.push_back(std::move(part));
  }
  return out;
}

}  // namespace kimbet::conversion::jobs
