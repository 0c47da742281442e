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
void sanitize(const GumboNode* parent, std::string& out) {
  struct Frame {
    const GumboNode* node;
    unsigned next;
    std::string close;  // the end tag to write, or empty for an element that gave way
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{parent, 0, ""});
  while (!stack.empty()) {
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
}

// Names that a start tag closes when one stands open near the top ("<p>a<p>b").
std::span<const std::string_view> implied_closers(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {
      "address", "article", "aside", "blockquote", "center",     "details", "dialog",
      "dir",     "div",     "dl",    "fieldset",   "figcaption", "figure",  "footer",
      "header",  "hgroup",  "main",  "menu",       "nav",        "ol",      "search",
      "section", "summary", "ul",    "h1",         "h2",         "h3",      "h4",
      "h5",      "h6",      "pre",   "listing",    "form",       "table"};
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

std::vector<TagRange> tags_beyond(std::string_view html, std::size_t limit, bool first_only) {
  auto lower_name = [&](std::size_t& p) {
    std::string name;
    while (p < html.size() && (std::isalnum(static_cast<unsigned char>(html[p])) ||
                               html[p] == '-' || html[p] == ':')) {
      char c = html[p++];
      name.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    return name;
  };
  auto skip_past = [&](std::size_t p, std::string_view end) {
    std::size_t found = html.find(end, p);
    return found == std::string_view::npos ? html.size() : found + end.size();
  };
  struct Open {
    std::string name;
    bool deep = false;  // opened beyond the limit
  };
  std::vector<Open> open;
  std::vector<TagRange> deep;
  std::size_t foreign = 0;  // open svg and math elements, where "/>" closes an element
  std::size_t p = 0;
  while ((p = html.find('<', p)) != std::string_view::npos) {
    if (html.substr(p, 4) == "<!--") {
      p = skip_past(p + 4, "-->");
      continue;
    }
    if (p + 1 < html.size() && (html[p + 1] == '!' || html[p + 1] == '?')) {
      p = skip_past(p + 2, ">");
      continue;
    }
    const std::size_t tag = p;
    bool end_tag = p + 1 < html.size() && html[p + 1] == '/';
    std::size_t q = p + (end_tag ? 2 : 1);
    if (q >= html.size() || !std::isalpha(static_cast<unsigned char>(html[q]))) {
      p = q;
      continue;
    }
    std::string name = lower_name(q);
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
    // Pops the nearest element that matches, within the top `within`; answers whether it
    // opened beyond the limit.
    auto pop_to = [&](auto&& matches, std::size_t within) {
      for (std::size_t i = open.size(), seen = 0; i > 0 && seen < within; --i, ++seen) {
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
      if (pop_to([&](const std::string& open_name) { return open_name == name; }, 32)) {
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
          8);
    }
    if (one_of(name, kTextOnly)) {
      // Raw text runs to its end tag.
      std::size_t r = p;
      while (r < html.size()) {
        r = html.find("</", r);
        if (r == std::string_view::npos) {
          r = html.size();
          break;
        }
        std::size_t s = r + 2;
        if (lower_name(s) == name) break;
        r += 2;
      }
      p = r;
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

std::string sanitize_children(const GumboNode* node) {
  std::string out;
  sanitize(node, out);
  return out;
}

}  // namespace kimbet::conversion::html::detail
