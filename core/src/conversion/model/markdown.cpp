#include "conversion/model/markdown.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_set>
#include <utility>

#include "support/unicode.h"

namespace kimbet::conversion::model {
namespace {

constexpr std::string_view kTocMarker = "<!-- kimbet:toc -->\n";

bool is_span(Kind kind) {
  return kind == Kind::Emphasis || kind == Kind::Strong || kind == Kind::Strikethrough;
}

bool is_inline(const Node& node) {
  if (node.is_container()) return is_inline_container(node.kind());
  return node.kind() != Kind::Html && node.kind() != Kind::Rule;
}

void merge(std::vector<Node>& nodes) {
  std::vector<Node> out;
  for (auto& node : nodes) {
    if (node.is_container()) merge(node.children());
    if (!out.empty() && is_span(node.kind()) && out.back().kind() == node.kind()) {
      auto& joined = out.back().children();
      for (auto& child : node.children()) joined.push_back(std::move(child));
      merge(joined);
      continue;
    }
    out.push_back(std::move(node));
  }
  nodes = std::move(out);
}

// Joins neighbouring text leaves, so that what is escaped does not hang on where a text
// was cut (the parser cuts at every backslash escape).
void join_texts(std::vector<Node>& nodes) {
  std::vector<Node> out;
  for (auto& node : nodes) {
    if (node.is_container() && node.kind() != Kind::CodeBlock) join_texts(node.children());
    if (node.kind() == Kind::Text && !out.empty() && out.back().kind() == Kind::Text) {
      out.back().text() += node.text();
      continue;
    }
    out.push_back(std::move(node));
  }
  nodes = std::move(out);
}

// Where inline text stands, for what must be escaped and how breaks are written.
enum class Place { Block, Heading, Cell };

std::size_t longest_run(std::string_view text, char c) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char each : text) {
    run = each == c ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// The fewest backquotes that no run of the code has just as many of.
std::size_t shortest_missing_run(std::string_view code) {
  std::vector<bool> seen(code.size() + 2, false);
  std::size_t run = 0;
  for (std::size_t i = 0; i <= code.size(); ++i) {
    if (i < code.size() && code[i] == '`') {
      ++run;
      continue;
    }
    seen[run] = true;
    run = 0;
  }
  std::size_t length = 1;
  while (seen[length]) ++length;
  return length;
}

// Prefixes every line of the text: `first` before the first, `rest` before the others
// (blank lines get the prefix without its trailing spaces).
std::string prefixed(std::string_view text, std::string_view first, std::string_view rest) {
  std::string out;
  bool at_first = true;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find('\n', start);
    const auto line = text.substr(start, end == text.npos ? text.npos : end - start);
    std::string_view prefix = at_first ? first : rest;
    if (line.empty()) {
      while (prefix.ends_with(' ')) prefix.remove_suffix(1);
    }
    out += prefix;
    out += line;
    at_first = false;
    if (end == text.npos) return out;
    out += '\n';
    start = end + 1;
  }
}

// GCC 12 takes a short literal put before a string ("[" + text), once std::string's insert
// is inlined, for a copy that may overlap itself, and warns of one of exabytes: a false
// positive of that version's -Wrestrict (GCC bug 105329), met all through the writer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
class Writer {
 public:
  explicit Writer(const MarkdownSettings& settings) : settings_(settings) {}

  Result<std::string> document(std::span<const Node> nodes) {
    std::string out = blocks(nodes);
    if (!definitions_.empty()) {
      if (!out.empty()) out += "\n\n";
      for (const auto& definition : definitions_) out += definition + "\n";
    }
    if (failure_) return error::Error::invalid(std::string(*failure_));
    if (!out.ends_with('\n')) out += '\n';
    return out;
  }

 private:
  void fail(std::string_view text) {
    if (!failure_) failure_ = text;
  }

  // Blocks, each but the last followed by its line feeds; consecutive inline nodes standing
  // among blocks are written as one paragraph.
  std::string blocks(std::span<const Node> nodes) {
    std::string out;
    std::size_t separator = 0;
    char previous_marker = 0;  // the marker of the list just written, if the last block was one
    for (std::size_t i = 0; i < nodes.size();) {
      const auto& node = nodes[i];
      if (node.kind() == Kind::MetadataBlock) {
        ++i;
        continue;
      }
      out.append(separator, '\n');
      if (is_inline(node)) {
        std::size_t end = i;
        while (end < nodes.size() && is_inline(nodes[end])) ++end;
        out += inlines(nodes.subspan(i, end - i), Place::Block);
        separator = settings_.line_feeds_after_block;
        i = end;
        previous_marker = 0;
        continue;
      }
      if (node.kind() == Kind::List) {
        // A list right after one of its kind would join it, unless its marker differs.
        const bool ordered = node.list().start.has_value();
        const char usual = ordered ? settings_.ordered_delimiter : settings_.bullet;
        const char other = ordered ? (usual == ')' ? '.' : ')') : (usual == '-' ? '*' : '-');
        const char marker = previous_marker == usual ? other : usual;
        out += list(node, marker);
        previous_marker = marker;
      } else {
        out += block(node);
        previous_marker = 0;
      }
      separator = node.kind() == Kind::Html ? settings_.line_feeds_after_html
                                            : settings_.line_feeds_after_block;
      ++i;
    }
    return out;
  }

  std::string block(const Node& node) {
    switch (node.kind()) {
      case Kind::Paragraph: {
        std::string out = inlines(node.children(), Place::Block);
        // A paragraph of lines between "\[" and "\]" reads back as display math.
        if (out.starts_with("\\[") && out.ends_with("\\]") && out.find('\n') != out.npos) {
          out.replace(0, 2, "&#91;");
        }
        return out;
      }
      case Kind::Heading: {
        std::string out(node.heading().level, '#');
        const auto text = inlines(node.children(), Place::Heading);
        return text.empty() ? out : out + " " + text;
      }
      case Kind::BlockQuote:
        return quote(node);
      case Kind::CodeBlock:
        return code_block(node);
      case Kind::HtmlBlock:
        return blocks(node.children());
      case Kind::FootnoteDefinition: {
        const auto content = blocks(node.children());
        return prefixed(content, "[^" + node.text() + "]: ", "    ");
      }
      case Kind::Table:
        return table(node);
      case Kind::Rule:
        return std::string(settings_.rule);
      case Kind::Html: {
        if (node.text() == kTocMarker) return "[toc]";
        // Raw HTML ends at a blank line: its own line feed, then the separator's.
        std::string out = node.text();
        if (!out.ends_with('\n')) out += '\n';
        return out;
      }
      default:
        fail(kUnexpectedEvent);
        return "";
    }
  }

  std::string quote(const Node& node) {
    std::string content;
    static constexpr std::array<std::string_view, 6> kAlerts = {
        "", "[!NOTE]", "[!TIP]", "[!IMPORTANT]", "[!WARNING]", "[!CAUTION]"};
    if (node.alert() != Alert::None) {
      content = std::string(kAlerts[static_cast<std::size_t>(node.alert())]);
      if (!node.children().empty()) content += "\n";
    }
    content += blocks(node.children());
    return prefixed(content, "> ", "> ");
  }

  std::string code_block(const Node& node) {
    const std::string code = plain(node.children());
    const auto& data = node.code_block();
    // Backquotes may not stand in a backquote fence's info string.
    const char mark = data.info.find('`') == std::string::npos ? '`' : '~';
    const std::size_t length = std::max(settings_.fence.size(), longest_run(code, mark) + 1);
    const std::string fence(length, mark);
    // The info string reads backslash escapes and references as the text does.
    std::string out = fence;
    for (const char c : data.info) {
      if (c == '\\' || c == '&') out += '\\';
      out += c;
    }
    out += "\n" + code;
    if (!code.empty() && !code.ends_with('\n')) out += '\n';
    return out + fence;
  }

  std::string list(const Node& node, char marker) {
    // Items of paragraphs are written apart by blank lines, so that they read back loose.
    const bool loose =
        std::any_of(node.children().begin(), node.children().end(), [](const Node& item) {
          return std::any_of(item.children().begin(), item.children().end(),
                             [](const Node& child) { return child.kind() == Kind::Paragraph; });
        });
    std::string out;
    for (const auto& item : node.children()) {
      if (item.kind() != Kind::Item) {
        fail(kUnexpectedEvent);
        continue;
      }
      std::string mark(1, marker);
      if (node.list().start) {
        std::array<char, 24> digits{};
        const auto [end, status] =
            std::to_chars(digits.data(), digits.data() + digits.size(), *node.list().start);
        if (status != std::errc()) fail(kFormatting);
        mark = std::string(digits.data(), end) + marker;
      }
      if (!out.empty()) out += loose ? "\n\n" : "\n";
      const std::string content = item_content(item, loose);
      const std::string indent(mark.size() + 1, ' ');
      out += content.empty() ? mark : prefixed(content, mark + " ", indent);
    }
    return out;
  }

  std::string item_content(const Node& item, bool loose) {
    if (loose) return blocks(item.children());
    // A tight item: its inline text, then its blocks on the following lines.
    std::string out;
    const auto& children = item.children();
    for (std::size_t i = 0; i < children.size();) {
      if (!out.empty()) out += "\n";
      if (is_inline(children[i])) {
        std::size_t end = i;
        while (end < children.size() && is_inline(children[end])) ++end;
        out += inlines(std::span(children).subspan(i, end - i), Place::Block);
        i = end;
      } else {
        out += blocks(std::span(children).subspan(i, 1));
        ++i;
      }
    }
    return out;
  }

  std::string table(const Node& node) {
    static constexpr std::array<std::string_view, 4> kAlignments = {"---", ":---", ":---:", "---:"};
    std::string out;
    std::size_t rows = 0;
    for (const auto& row : node.children()) {
      if (row.kind() != Kind::TableHead && row.kind() != Kind::TableRow) {
        fail(kUnexpectedEvent);
        continue;
      }
      out += "|";
      for (const auto& cell : row.children()) {
        if (cell.kind() != Kind::TableCell) fail(kUnexpectedEvent);
        out += " " + inlines(cell.children(), Place::Cell) + " |";
      }
      out += "\n";
      if (rows++ == 0) {
        out += "|";
        for (const auto alignment : node.table().alignments) {
          out += std::string(kAlignments[static_cast<std::size_t>(alignment)]) + "|";
        }
        out += "\n";
      }
    }
    if (out.ends_with('\n')) out.pop_back();
    return out;
  }

  // Inline content ----------------------------------------------------------------------

  std::string inlines(std::span<const Node> nodes, Place place) {
    std::string out;
    // Only a block's lines can start other blocks; a heading or a cell holds one line.
    at_line_start_ = place == Place::Block;
    after_bracket_ = false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Node* next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
      inline_node(nodes[i], next, place, out, std::string_view());
    }
    return out;
  }

  // Writes a run of sibling inline nodes; `delimiter` is the enclosing span's, which a
  // span opening or closing right beside it must not repeat.
  void inline_nodes(std::span<const Node> nodes, Place place, std::string& out,
                    std::string_view delimiter) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Node* next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
      const bool edge = i == 0 || i + 1 == nodes.size();
      inline_node(nodes[i], next, place, out, edge ? delimiter : std::string_view());
    }
  }

  void inline_node(const Node& node, const Node* next, Place place, std::string& out,
                   std::string_view beside) {
    const bool was_after_bracket = after_bracket_;
    after_bracket_ = false;
    switch (node.kind()) {
      case Kind::Text:
        text(node.text(), first_character(next), place, was_after_bracket, out);
        return;
      case Kind::Code:
        out += code_span(node.text(), place);
        break;
      case Kind::InlineMath:
        out += math(node.text(), first_character(next));
        break;
      case Kind::DisplayMath:
        out += "$$" + node.text() + "$$";
        break;
      case Kind::FootnoteReference:
        out += "[^" + node.text() + "]";
        after_bracket_ = true;
        break;
      case Kind::SoftBreak:
        out += place == Place::Block ? "\n" : " ";
        at_line_start_ = place == Place::Block;
        return;
      case Kind::HardBreak:
        out += place == Place::Block ? "\\\n" : "<br>";
        at_line_start_ = place == Place::Block;
        return;
      case Kind::TaskListMarker:
        out += node.checked() ? "[x] " : "[ ] ";
        break;
      case Kind::InlineHtml:
        out += node.text() == "<mark>" || node.text() == "</mark>" ? "==" : node.text();
        break;
      case Kind::Html:
        out += node.text();
        break;
      case Kind::Emphasis:
        span(node, beside.starts_with('*') ? "_" : settings_.emphasis, place, out);
        break;
      case Kind::Strong:
        span(node, beside.starts_with('*') ? "__" : settings_.strong, place, out);
        break;
      case Kind::Strikethrough:
        span(node, "~~", place, out);
        break;
      case Kind::Superscript:
      case Kind::Subscript: {
        const std::string tag = node.kind() == Kind::Superscript ? "sup" : "sub";
        out += "<" + tag + ">";
        at_line_start_ = false;
        inline_nodes(node.children(), place, out, {});
        out += "</" + tag + ">";
        break;
      }
      case Kind::Link:
      case Kind::Image:
        link(node, place, out);
        // Only a link written as its text in brackets alone ("[text]", "[text][]") reads
        // otherwise before ":" or "("; one with its address in parentheses does not.
        after_bracket_ = out.ends_with(']');
        at_line_start_ = false;
        return;
      default:
        fail(kUnexpectedEvent);
        return;
    }
    at_line_start_ = false;
  }

  // The first character a node is written with, where it matters to the text before it.
  static char first_character(const Node* node) {
    if (!node) return 0;
    switch (node->kind()) {
      case Kind::Text:
        return node->text().empty() ? 0 : node->text().front();
      case Kind::InlineHtml:
        return node->text() == "<mark>" || node->text() == "</mark>" ? '=' : '<';
      case Kind::Link:
      case Kind::FootnoteReference:
        return '[';
      default:
        return 0;
    }
  }

  void span(const Node& node, std::string_view delimiter, Place place, std::string& out) {
    std::string inner;
    at_line_start_ = false;
    inline_nodes(node.children(), place, inner, delimiter);
    // Space just inside a delimiter would keep it from opening or closing: it goes outside.
    const auto first = inner.find_first_not_of(' ');
    if (first == std::string::npos) {
      out += inner;
      return;
    }
    const auto last = inner.find_last_not_of(' ');
    out += inner.substr(0, first);
    out += delimiter;
    out += inner.substr(first, last + 1 - first);
    out += delimiter;
    out += inner.substr(last + 1);
  }

  void link(const Node& node, Place place, std::string& out) {
    const auto& data = node.link();
    const bool image = node.kind() == Kind::Image;
    if (!image && (data.type == LinkType::Autolink || data.type == LinkType::Email) &&
        autolinkable(data.destination) && plain(node.children()) == label_text(data)) {
      out += "<" + label_text(data) + ">";
      return;
    }
    if (image) out += "!";
    const bool referenced = !data.reference.empty() &&
                            (data.type == LinkType::Reference || data.type == LinkType::Collapsed ||
                             data.type == LinkType::Shortcut);
    if (referenced && data.type != LinkType::Reference) {
      // The text of a collapsed or shortcut reference is its label as written.
      out += "[" + data.reference + "]";
      if (data.type == LinkType::Collapsed) out += "[]";
      define(data);
      return;
    }
    out += "[";
    at_line_start_ = false;
    inline_nodes(node.children(), place, out, {});
    out += "]";
    if (referenced) {
      out += "[" + data.reference + "]";
      define(data);
      return;
    }
    out += "(" + destination(data.destination);
    if (!data.title.empty()) out += " " + title(data.title);
    out += ")";
  }

  static std::string label_text(const LinkData& data) {
    constexpr std::string_view kMailto = "mailto:";
    if (data.type == LinkType::Email && std::string_view(data.destination).starts_with(kMailto)) {
      return data.destination.substr(kMailto.size());
    }
    return data.destination;
  }

  static bool autolinkable(std::string_view destination) {
    return !destination.empty() && std::none_of(destination.begin(), destination.end(), [](char c) {
      return c == '<' || c == '>' || c == '\\' || static_cast<unsigned char>(c) <= ' ';
    });
  }

  void define(const LinkData& data) {
    auto key = support::unicode::to_lower(data.reference);
    std::string collapsed;
    for (const char c : key) {
      if (c == ' ' || c == '\t' || c == '\n') {
        if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
      } else {
        collapsed += c;
      }
    }
    if (!defined_.insert(std::move(collapsed)).second) return;
    std::string definition = "[" + data.reference + "]: " + destination(data.destination);
    if (!data.title.empty()) definition += " " + title(data.title);
    definitions_.push_back(std::move(definition));
  }

  // A link destination: bare when it holds nothing that ends or breaks one, else between
  // angle brackets; backslashes, "&" and the brackets that could close it are escaped.
  static std::string destination(std::string_view url) {
    const bool bare = !url.empty() && std::none_of(url.begin(), url.end(), [](char c) {
      return c == '(' || c == ')' || c == '<' || c == '>' || static_cast<unsigned char>(c) <= ' ';
    });
    std::string out = bare ? "" : "<";
    for (const char c : url) {
      if (c == '\\' || c == '&' || c == '<' || c == '>' || c == '"') out += '\\';
      out += c;
    }
    return bare ? out : out + ">";
  }

  static std::string title(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
      if (c == '\\' || c == '"' || c == '&') out += '\\';
      out += c;
    }
    return out + "\"";
  }

  static std::string code_span(std::string_view code, Place place) {
    std::string body;
    for (const char c : code) {
      // A table row is cut at every "|" not escaped, code spans included.
      if (c == '|' && place == Place::Cell) body += '\\';
      body += c;
    }
    const std::string ticks(shortest_missing_run(code), '`');
    const bool pad = body.starts_with('`') || body.ends_with('`') ||
                     (body.starts_with(' ') && body.ends_with(' ') &&
                      body.find_first_not_of(' ') != std::string::npos);
    const std::string space = pad ? " " : "";
    return ticks + space + body + space + ticks;
  }

  // Whether "$tex$" reads back as this formula: the parser's closer is the first "$" after
  // the opener's next character that follows no space, backslash or "$" and precedes no "$"
  // or figure, and the opener must not be followed by a space (nor by "$", which opens
  // display math).
  static bool dollars_hold(std::string_view tex, char following) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    if (tex.empty() || space(tex.front()) || tex.front() == '$') return false;
    const std::string text =
        "$" + std::string(tex) + "$" + (following ? std::string(1, following) : "");
    for (std::size_t q = 2; q < text.size(); ++q) {
      if (text[q] != '$') continue;
      const char before = text[q - 1];
      const char after = q + 1 < text.size() ? text[q + 1] : '\n';
      if (!space(before) && before != '\\' && before != '$' && after != '$' &&
          !(after >= '0' && after <= '9')) {
        return q == tex.size() + 1;
      }
    }
    return false;
  }

  // Inline math between "$" signs where those read back, else between "\(" and "\)".
  static std::string math(std::string_view tex, char following) {
    if (dollars_hold(tex, following)) return "$" + std::string(tex) + "$";
    return "\\(" + std::string(tex) + "\\)";
  }

  void text(std::string_view text, char following, Place place, bool after_bracket,
            std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      bool escape = false;
      switch (c) {
        case '\\':
        case '`':
        case '*':
        case '_':
        case '[':
        case ']':
        case '<':
        case '$':
        case '~':
        case '|':
        case '&':
          escape = true;
          break;
        case '=': {
          const char before = i > 0 ? text[i - 1] : (out.empty() ? 0 : out.back());
          const char after = i + 1 < text.size() ? text[i + 1] : following;
          escape = before == '=' || after == '=' || at_line_start_;
          break;
        }
        case '#':
          escape = at_line_start_ || place == Place::Heading;
          break;
        case '>':
        case '-':
        case '+':
          escape = at_line_start_;
          break;
        case '(':
          // After a link, "(" would give it a destination; "\(" could open math.
          if (i == 0 && after_bracket) {
            out += "&#40;";
            at_line_start_ = false;
            continue;
          }
          break;
        case ':':
          escape = i == 0 && after_bracket;
          break;
        case '!':
          escape = i + 1 == text.size() && following == '[';
          break;
        default:
          break;
      }
      if (at_line_start_ && c >= '0' && c <= '9') {
        // Figures opening a line and followed by "." or ")" would start an ordered list.
        std::size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        out.append(text.substr(i, end - i));
        if (end < text.size() && (text[end] == '.' || text[end] == ')')) {
          out += '\\';
          out += text[end];
          ++end;
        }
        i = end - 1;
        at_line_start_ = false;
        continue;
      }
      if (escape) out += '\\';
      out += c;
      // A line feed inside a text (a page's text taken as it stands) starts a line too.
      at_line_start_ = c == '\n';
    }
  }

  const MarkdownSettings& settings_;
  std::vector<std::string> definitions_;     // in order of first use
  std::unordered_set<std::string> defined_;  // their labels, lower-cased, spaces collapsed
  std::optional<std::string_view> failure_;
  bool at_line_start_ = true;
  bool after_bracket_ = false;
};
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

}  // namespace

std::vector<Node> merge_runs(std::span<const Node> nodes) {
  std::vector<Node> copy(nodes.begin(), nodes.end());
  merge(copy);
  return copy;
}

Result<std::string> markdown(std::span<const Node> nodes, const MarkdownSettings& settings) {
  auto merged = merge_runs(nodes);
  join_texts(merged);
  return Writer(settings).document(merged);
}

}  // namespace kimbet::conversion::model
