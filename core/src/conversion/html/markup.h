#pragma once
// Internal to the HTML import: parsing with libgumbo, the sanitiser's allow-list and the
// serialising of cleaned trees. Every walk over a tree is iterative.

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <gumbo.h>

#include "conversion/model/node.h"
#include "error/messages.h"
#include "error/result.h"

namespace kimbet::conversion::html::detail {

// One parse by libgumbo, as a whole document or as a fragment in a body element.
class Parse {
 public:
  static Parse document(std::string_view text);
  static Parse fragment(std::string_view text);
  Parse(Parse&& other) noexcept : output_(other.output_) { other.output_ = nullptr; }
  Parse(const Parse&) = delete;
  Parse& operator=(const Parse&) = delete;
  ~Parse();

  // The html element (of the document, or wrapping the fragment).
  const GumboNode* root() const { return output_->root; }

 private:
  Parse(std::string_view text, bool fragment);
  GumboOutput* output_;
};

// The byte range of one tag in a text.
struct TagRange {
  std::size_t from = 0;
  std::size_t to = 0;  // past its ">"
};

// The start tags of the elements that open deeper than `limit`, as far as a quick reading
// can tell (it follows void elements, raw text, self-closed foreign elements and the usual
// implied end tags), with the end tags that close them, in text order; with `first_only`,
// at most the first start tag. libgumbo spends time in proportion to depth on every tag,
// so deeper texts are refused or cut down before they reach it.
std::vector<TagRange> tags_beyond(std::string_view html, std::size_t limit, bool first_only);

// The most attributes a tag may bring to the parser, which compares each one with every
// attribute before it.
inline constexpr std::size_t kMostAttributes = 64;

// The text with every tag of more than kMostAttributes attributes cut down to what the
// import can keep of it: a start tag to the first attribute of each name the sanitiser keeps
// on some element, an end tag to none. None when no tag has that many. Reads tags as
// tags_beyond does, in one pass.
std::optional<std::string> fewer_attributes(std::string_view html);

// True when the elements of the text nest no deeper than `limit` (tags_beyond finds none).
bool nesting_within(std::string_view html, std::size_t limit);

// The first element with this tag in document order, or null.
const GumboNode* find_element(const GumboNode* root, GumboTag tag);

// The element's name in lower case ("div", or the name as written for unknown tags).
std::string element_name(const GumboElement& element);

// The value of the element's attribute, or null.
const char* attribute(const GumboElement& element, const char* name);

// The HTML of the node's children after the import's sanitiser, as the HTML serialisation
// algorithm writes it: only allowed elements (others give way to their content; script and
// style go with their content), allowed attributes and URLs, no comments. Fails with
// "backend.cancelled" once `stop` is asked for.
Result<std::string> sanitize_children(const GumboNode* node, const std::stop_token& stop);

// conversion::html::parse without its shortcut for lone tags and comments: every text goes through
// the parser, the sanitiser, the parser again and the walk.
Result<std::vector<model::Node>> import_text(std::string_view text,
                                             std::vector<messages::Message>& notices,
                                             const std::stop_token& stop = {});

// "backend.cancelled", which ends an import that was asked to stop.
error::Error cancelled();

}  // namespace kimbet::conversion::html::detail
