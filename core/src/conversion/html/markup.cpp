#include "conversion/html/markup.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <vector>

#include "conversion/text/url.h"

namespace kimbet::conversion::html::detail {

namespace {

template <std::size_t N>
bool one_of(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

constexpr std::string_view kVoid[] = {"area",  "base",  "basefont", "bgsound", "br",    "col",
                                      "embed", "frame", "hr",       "img",     "input", "keygen",
                                      "link",  "meta",  "param",    "source",  "track", "wbr"};
// Elements whose content holds no tags.
constexpr std::string_view kTextOnly[] = {"style",    "script",   "xmp",       "iframe",
                                          "noembed",  "noframes", "plaintext", "noscript",
                                          "textarea", "title"};

// The sanitiser's allow-list.
constexpr std::string_view kKeptElements[] = {
    "a",        "abbr",       "acronym",    "area",    "article", "aside",   "b",    "bdi",
    "bdo",      "blockquote", "br",         "caption", "center",  "cite",    "code", "col",
    "colgroup", "data",       "dd",         "del",     "details", "dfn",     "div",  "dl",
    "dt",       "em",         "figcaption", "figure",  "footer",  "h1",      "h2",   "h3",
    "h4",       "h5",         "h6",         "header",  "hgroup",  "hr",      "i",    "img",
    "ins",      "kbd",        "li",         "map",     "mark",    "nav",     "ol",   "p",
    "pre",      "q",          "rp",         "rt",      "rtc",     "ruby",    "s",    "samp",
    "small",    "span",       "strike",     "strong",  "sub",     "summary", "sup",  "table",
    "tbody",    "td",         "th",         "thead",   "time",    "tr",      "tt",   "u",
    "ul",       "var",        "wbr",        "input"};
constexpr std::string_view kDroppedElements[] = {"script", "style"};
constexpr std::string_view kUrlSchemes[] = {
    "bitcoin", "ftp",    "ftps", "geo", "http",   "https", "im",          "irc", "ircs",
    "magnet",  "mailto", "mms",  "mx",  "news",   "nntp",  "openpgp4fpr", "sip", "sms",
    "smsto",   "ssh",    "tel",  "url", "webcal", "wtai",  "xmpp"};

struct ElementAttributes {
  std::string_view element;
  std::initializer_list<std::string_view> names;
};
const ElementAttributes kKeptAttributes[] = {
    {"a", {"href", "hreflang"}},
    {"bdo", {"dir"}},
    {"blockquote", {"cite"}},
    {"col", {"align", "char", "charoff", "span"}},
    {"colgroup", {"align", "char", "charoff", "span"}},
    {"del", {"cite", "datetime"}},
    {"ins", {"cite", "datetime"}},
    {"hr", {"align", "size", "width"}},
    {"img", {"align", "alt", "height", "src", "width"}},
    {"ol", {"start"}},
    {"q", {"cite"}},
    {"table", {"align", "char", "charoff", "summary"}},
    {"tbody", {"align", "char", "charoff"}},
    {"tfoot", {"align", "char", "charoff"}},
    {"thead", {"align", "char", "charoff"}},
    {"tr", {"align", "char", "charoff"}},
    {"td", {"align", "char", "charoff", "colspan", "headers", "rowspan"}},
    {"th", {"align", "char", "charoff", "colspan", "headers", "rowspan", "scope"}},
    {"input", {"type", "checked"}},
    {"code", {"class"}},
};

bool attribute_kept(std::string_view element, std::string_view name, std::string_view value) {
  bool kept = name == "lang" || name == "title";
  for (const ElementAttributes& entry : kKeptAttributes) {
    if (entry.element == element &&
        std::find(entry.names.begin(), entry.names.end(), name) != entry.names.end()) {
      kept = true;
    }
  }
  if (!kept) return false;
  if (name == "href" || name == "src") {
    // Relative URLs stay; absolute ones only with a scheme of the list.
    std::optional<std::string> scheme = text::url_scheme(value);
    return !scheme || one_of(*scheme, kUrlSchemes);
  }
  return true;
}

void escape(std::string& out, std::string_view text, bool attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      out += "&nbsp;";
      ++i;
    } else if (attribute && c == '"') {
      out += "&quot;";
    } else if (!attribute && c == '<') {
      out += "&lt;";
    } else if (!attribute && c == '>') {
      out += "&gt;";
    } else {
      out.push_back(c);
    }
  }
}

const GumboVector& children_of(const GumboNode* node) {
  return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

bool is_element(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// Writes the cleaned HTML of the node's children: only allowed elements (the others give
// way to their content; script and style go with theirs), allowed attributes and URLs, no
// comments.
Status sanitize(const GumboNode* parent, std::string& out, const std::stop_token& stop) {
  struct Frame {
    const GumboNode* node;
    unsigned next;
    std::string close;  // the end tag to write, or empty for an element that gave way
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{parent, 0, ""});
  while (!stack.empty()) {
    if (stop.stop_requested()) return cancelled();
    Frame& frame = stack.back();
    const GumboVector& children = children_of(frame.node);
    if (frame.next == children.length) {
      out += frame.close;
      stack.pop_back();
      continue;
    }
    const auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
    switch (child->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        escape(out, child->v.text.text, false);
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement& element = child->v.element;
        std::string name = element_name(element);
        bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
        if (html && one_of(name, kDroppedElements)) break;
        if (!(html && one_of(name, kKeptElements))) {
          stack.push_back(Frame{child, 0, ""});
          break;
        }
        out += '<';
        out += name;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
          const auto* a = static_cast<const GumboAttribute*>(element.attributes.data[i]);
          if (!attribute_kept(name, a->name, a->value)) continue;
          out += ' ';
          out += a->name;
          out += "=\"";
          escape(out, a->value, true);
          out += '"';
        }
        out += '>';
        if (one_of(name, kVoid)) break;
        // The parser drops a line feed right after <pre>, so one is written first.
        if (name == "pre" && element.children.length > 0) {
          const auto* first = static_cast<const GumboNode*>(element.children.data[0]);
          if ((first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE) &&
              first->v.text.text[0] == '\n') {
            out += '\n';
          }
        }
        stack.push_back(Frame{child, 0, "</" + name + ">"});
        break;
      }
      default:  // comments and the rest
        break;
    }
  }
  return {};
}

// The start tags that close an open p ("<p>a<div>b").
constexpr std::string_view kBlocks[] = {
    "address", "article", "aside", "blockquote", "center",     "details", "dialog",
    "dir",     "div",     "dl",    "fieldset",   "figcaption", "figure",  "footer",
    "header",  "hgroup",  "main",  "menu",       "nav",        "ol",      "search",
    "section", "summary", "ul",    "h1",         "h2",         "h3",      "h4",
    "h5",      "h6",      "pre",   "listing",    "form",       "table"};

// Names that a start tag closes when one stands open near the top ("<p>a<p>b").
std::span<const std::string_view> implied_closers(std::string_view name) {
  static constexpr std::string_view kP[] = {"p"};
  static constexpr std::string_view kLi[] = {"li"};
  static constexpr std::string_view kDefinition[] = {"dt", "dd"};
  static constexpr std::string_view kRow[] = {"tr"};
  static constexpr std::string_view kCell[] = {"td", "th"};
  static constexpr std::string_view kSection[] = {"tbody", "thead", "tfoot"};
  static constexpr std::string_view kOption[] = {"option"};
  static constexpr std::string_view kA[] = {"a"};
  static constexpr std::string_view kNobr[] = {"nobr"};
  static constexpr std::string_view kRuby[] = {"rb", "rt", "rtc", "rp"};
  if (name == "p" || one_of(name, kBlocks)) return kP;
  if (name == "li") return kLi;
  if (name == "dt" || name == "dd") return kDefinition;
  if (name == "tr") return kRow;
  if (name == "td" || name == "th") return kCell;
  if (name == "tbody" || name == "thead" || name == "tfoot") return kSection;
  if (name == "option") return kOption;
  if (name == "a") return kA;
  if (name == "nobr") return kNobr;
  if (name == "rb" || name == "rt" || name == "rtc" || name == "rp") return kRuby;
  return {};
}

// Whether an open element of that name keeps a start tag of `name` from closing what
// implied_closers names below it: a list item closes no item of an outer list or block
// ("<li><ul><li>"), a cell or row no part of an outer table.
bool closing_stops_at(std::string_view name, std::string_view open) {
  if (name == "li" || name == "dt" || name == "dd")
    return open != "address" && open != "div" && one_of(open, kBlocks);
  if (name == "tr" || name == "td" || name == "th" || name == "tbody" || name == "thead" ||
      name == "tfoot")
    return open == "table";
  return false;
}

}  // namespace

Parse::Parse(std::string_view text, bool fragment) {
  GumboOptions options = kGumboDefaultOptions;
  // Recorded errors copy the stack of open elements each; none are needed.
  options.max_errors = 0;
  if (fragment) {
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  }
  output_ = gumbo_parse_with_options(&options, text.data(), text.size());
}

Parse Parse::document(std::string_view text) {
  return Parse(text, false);
}
Parse Parse::fragment(std::string_view text) {
  return Parse(text, true);
}

Parse::~Parse() {
  if (output_ != nullptr) gumbo_destroy_output(&kGumboDefaultOptions, output_);
}

namespace {

// The tag name from `p` in lower case, `p` moved past it.
std::string lower_name(std::string_view html, std::size_t& p) {
  std::string name;
  while (p < html.size() &&
         (std::isalnum(static_cast<unsigned char>(html[p])) || html[p] == '-' || html[p] == ':')) {
    char c = html[p++];
    name.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  return name;
}

// Past the first `end` from `p`, or the text's end.
std::size_t skip_past(std::string_view html, std::size_t p, std::string_view end) {
  std::size_t found = html.find(end, p);
  return found == std::string_view::npos ? html.size() : found + end.size();
}

// Where the raw text of an element `name` opened before `p` ends: at its end tag, or the
// text's end.
std::size_t raw_text_end(std::string_view html, std::size_t p, std::string_view name) {
  while (p < html.size()) {
    p = html.find("</", p);
    if (p == std::string_view::npos) return html.size();
    std::size_t s = p + 2;
    if (lower_name(html, s) == name) return p;
    p += 2;
  }
  return p;
}

// What the quick readings skip before a tag: a comment, a declaration or processing
// instruction. Answers where reading goes on, or none at a tag.
std::optional<std::size_t> skipped(std::string_view html, std::size_t p) {
  if (html.substr(p, 4) == "<!--") return skip_past(html, p + 4, "-->");
  if (p + 1 < html.size() && (html[p + 1] == '!' || html[p + 1] == '?'))
    return skip_past(html, p + 2, ">");
  return std::nullopt;
}

}  // namespace

std::vector<TagRange> tags_beyond(std::string_view html, std::size_t limit, bool first_only) {
  struct Open {
    std::string name;
    bool deep = false;  // opened beyond the limit
  };
  std::vector<Open> open;
  std::vector<TagRange> deep;
  std::size_t foreign = 0;  // open svg and math elements, where "/>" closes an element
  std::size_t p = 0;
  while ((p = html.find('<', p)) != std::string_view::npos) {
    if (const auto after = skipped(html, p)) {
      p = *after;
      continue;
    }
    const std::size_t tag = p;
    bool end_tag = p + 1 < html.size() && html[p + 1] == '/';
    std::size_t q = p + (end_tag ? 2 : 1);
    if (q >= html.size() || !std::isalpha(static_cast<unsigned char>(html[q]))) {
      p = q;
      continue;
    }
    std::string name = lower_name(html, q);
    // The rest of the tag, quoted values included.
    char quote = 0;
    bool self_closing = false;
    for (; q < html.size(); ++q) {
      char c = html[q];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        self_closing = q > p && html[q - 1] == '/';
        break;
      }
    }
    p = q;
    const TagRange range{tag, std::min(q + 1, html.size())};
    // Pops the nearest element that matches, within the top `within` and above any element
    // that `stops`; answers whether it opened beyond the limit.
    auto pop_to = [&](auto&& matches, std::size_t within, auto&& stops) {
      for (std::size_t i = open.size(), seen = 0; i > 0 && seen < within; --i, ++seen) {
        if (stops(open[i - 1].name)) break;
        if (!matches(open[i - 1].name)) continue;
        const bool was_deep = open[i - 1].deep;
        for (std::size_t j = i - 1; j < open.size(); ++j) {
          if (open[j].name == "svg" || open[j].name == "math") --foreign;
        }
        open.resize(i - 1);
        return was_deep;
      }
      return false;
    };
    if (end_tag) {
      if (pop_to([&](const std::string& open_name) { return open_name == name; }, 32,
                 [](const std::string&) { return false; })) {
        deep.push_back(range);
      }
      continue;
    }
    if (one_of(name, kVoid) || (self_closing && foreign > 0)) continue;
    std::span<const std::string_view> closers = implied_closers(name);
    if (!closers.empty()) {
      pop_to(
          [&](const std::string& open_name) {
            return std::find(closers.begin(), closers.end(), open_name) != closers.end();
          },
          8, [&](const std::string& open_name) { return closing_stops_at(name, open_name); });
    }
    if (one_of(name, kTextOnly)) {
      p = raw_text_end(html, p, name);
      continue;
    }
    if (name == "svg" || name == "math") ++foreign;
    open.push_back({std::move(name), open.size() >= limit});
    if (open.back().deep) {
      deep.push_back(range);
      if (first_only) break;
    }
  }
  return deep;
}

namespace {

// The attributes the import keeps on some element: every other one goes at the sanitiser.
bool imported_attribute(std::string_view name) {
  if (name == "lang" || name == "title") return true;
  return std::any_of(
      std::begin(kKeptAttributes), std::end(kKeptAttributes), [&](const ElementAttributes& entry) {
        return std::find(entry.names.begin(), entry.names.end(), name) != entry.names.end();
      });
}

bool html_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// One attribute of a tag as the parser splits it.
struct AttributeRange {
  std::size_t from = 0;
  std::size_t to = 0;  // past its value
  std::string name;    // in lower case
};

// Where a tag ends, past its ">", and whether a "/" stood right before it.
struct TagEnd {
  std::size_t end = 0;
  bool self_closing = false;
};

// The attributes of the tag whose name ends at `p`, read as the parser reads them, and
// where the tag ends; none when the text ends first.
std::optional<TagEnd> read_attributes(std::string_view html, std::size_t p,
                                      std::vector<AttributeRange>& out) {
  bool slash = false;
  while (p < html.size()) {
    const char c = html[p];
    if (c == '>') return TagEnd{p + 1, slash};
    slash = c == '/';
    if (html_space(c) || c == '/') {
      ++p;
      continue;
    }
    AttributeRange attribute{p, p, {}};
    // A name runs to white space, "/", ">" or "=" (which may begin it).
    do {
      const char n = html[p++];
      attribute.name.push_back(static_cast<char>(n >= 'A' && n <= 'Z' ? n + 32 : n));
    } while (p < html.size() && !html_space(html[p]) && html[p] != '/' && html[p] != '>' &&
             html[p] != '=');
    attribute.to = p;
    std::size_t q = p;
    while (q < html.size() && html_space(html[q])) ++q;
    if (q < html.size() && html[q] == '=') {
      ++q;
      while (q < html.size() && html_space(html[q])) ++q;
      if (q < html.size() && (html[q] == '"' || html[q] == '\'')) {
        const std::size_t close = html.find(html[q], q + 1);
        if (close == std::string_view::npos) return std::nullopt;
        q = close + 1;
      } else {
        while (q < html.size() && !html_space(html[q]) && html[q] != '>') ++q;
      }
      p = attribute.to = q;
    }
    out.push_back(std::move(attribute));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> fewer_attributes(std::string_view html) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // of `html` into `out`
  std::vector<AttributeRange> attributes;
  std::size_t p = 0;
  while ((p = html.find('<', p)) != std::string_view::npos) {
    if (const auto after = skipped(html, p)) {
      p = *after;
      continue;
    }
    const bool end_tag = p + 1 < html.size() && html[p + 1] == '/';
    std::size_t q = p + (end_tag ? 2 : 1);
    if (q >= html.size() || !std::isalpha(static_cast<unsigned char>(html[q]))) {
      p = q;
      continue;
    }
    const std::string name = lower_name(html, q);
    attributes.clear();
    const std::optional<TagEnd> end = read_attributes(html, q, attributes);
    if (!end) break;
    p = end->end;
    if (attributes.size() > kMostAttributes) {
      if (!out) out.emplace();
      out->append(html.substr(copied, q - copied));
      // The parser keeps the first of each name; end tags keep none.
      std::vector<std::string_view> kept;
      for (const AttributeRange& attribute : attributes) {
        if (end_tag || !imported_attribute(attribute.name) ||
            std::find(kept.begin(), kept.end(), attribute.name) != kept.end())
          continue;
        kept.push_back(attribute.name);
        *out += ' ';
        out->append(html.substr(attribute.from, attribute.to - attribute.from));
      }
      // Apart from the last value, which a "/" would join when it has no quotes.
      *out += end->self_closing ? " />" : ">";
      copied = p;
    }
    if (!end_tag && one_of(name, kTextOnly)) p = raw_text_end(html, p, name);
  }
  if (out) out->append(html.substr(copied));
  return out;
}

bool nesting_within(std::string_view html, std::size_t limit) {
  return tags_beyond(html, limit, true).empty();
}

const GumboNode* find_element(const GumboNode* root, GumboTag tag) {
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (!is_element(node) && node->type != GUMBO_NODE_DOCUMENT) continue;
    if (is_element(node) && node->v.element.tag == tag) return node;
    const GumboVector& children = children_of(node);
    for (unsigned i = children.length; i > 0; --i) {
      stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
  }
  return nullptr;
}

std::string element_name(const GumboElement& element) {
  std::string name;
  if (element.tag != GUMBO_TAG_UNKNOWN) {
    name = gumbo_normalized_tagname(element.tag);
  } else {
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    name.assign(piece.data, piece.length);
  }
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return name;
}

const char* attribute(const GumboElement& element, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&element.attributes, name);
  return a == nullptr ? nullptr : a->value;
}

Result<std::string> sanitize_children(const GumboNode* node, const std::stop_token& stop) {
  std::string out;
  KIMBET_TRY(sanitize(node, out, stop));
  return out;
}

error::Error cancelled() {
  return messages::Message("backend.cancelled");
}

}  // namespace kimbet::conversion::html::detail
