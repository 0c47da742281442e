/*
 * Measures a rendered page against one preset's limits and lists the findings in a fixed order.
 * Title, digest, links and text length come from the page itself; the picture findings also need
 * the placements, which run parallel to the page's pictures. Text is decoded from UTF-8 into code
 * points first, so that lengths and cuts fall on characters rather than bytes. Nothing is kept
 * between calls.
 */
#include "publish/preflight/checks.h"

#include <algorithm>
#include <unordered_set>

#include "publish/dom/parse.h"
#include "publish/dom/walk.h"
#include "publish/dom/write.h"
#include "publish/images/images.h"
#include "publish/inline/rules.h"
#include "publish/inline/wechat.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::preflight {
namespace {

using support::unicode::is_white_space;

std::u32string characters(std::string_view text) {
  std::u32string out;
  // next moves at past the character it reads, which is what advances the loop.
  for (std::size_t at = 0; at < text.size();) out += support::utf8::next(text, at);
  return out;
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) support::utf8::append(out, c);
  return out;
}

// Runs of white space made one space, none at either end.
std::u32string collapsed(std::string_view text) {
  std::u32string out;
  bool space = false;
  for (const char32_t c : characters(text)) {
    if (is_white_space(c)) {
      // A space is owed only once text has begun and is paid before the next character, so "  a
      // b " becomes "a b".
      space = !out.empty();
      continue;
    }
    if (space) out += U' ';
    space = false;
    out += c;
  }
  return out;
}

bool sentence_end(char32_t c) {
  return c == U'!' || c == U'.' || c == U';' || c == U'?' || c == U'！' || c == U'；' ||
         c == U'？' || c == U'。';
}

Check check(CheckKind kind, bool warning, std::uint64_t value,
            std::optional<std::uint64_t> limit = std::nullopt) {
  return {kind, warning, value, limit, std::nullopt, std::nullopt};
}

// "image/webp" shows as "WebP", the others by their subtype.
std::string type_name(std::string_view mime) {
  constexpr std::string_view kImage = "image/";
  if (mime.starts_with(kImage)) mime.remove_prefix(kImage.size());
  return mime == "webp" ? "WebP" : std::string(mime);
}

void picture_checks(const render::Rendered& page, const preset::Limits& limits,
                    std::span<const images::ImageOut> placed, std::vector<Check>& out) {
  const std::size_t count = std::min(placed.size(), page.images.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto& image = placed[i];
    // The paste does not carry a linked or missing picture itself, so its width and type are not
    // judged.
    if (image.placement == images::Placement::Url ||
        image.placement == images::Placement::Missing) {
      continue;
    }
    const auto& ref = page.images[i];
    const std::uint64_t number = image.step.value_or(image.index);
    if (limits.image_px) {
      // A size that cannot be read gives no finding, and a width equal to the limit passes.
      const auto size = images::dimensions(ref, ref.data.value_or(""));
      if (size && size->width > *limits.image_px) {
        out.push_back({CheckKind::ImagePixels, true, size->width, *limits.image_px, number, {}});
      }
    }
    if (limits.image_types && ref.mime &&
        std::find(limits.image_types->begin(), limits.image_types->end(), *ref.mime) ==
            limits.image_types->end()) {
      out.push_back({CheckKind::ImageType, false, 0, std::nullopt, number, type_name(*ref.mime)});
    }
  }
}

}  // namespace

nlohmann::json Check::to_value() const {
  nlohmann::json out = {
      {"kind", kCheckNames[static_cast<std::size_t>(kind)]},
      {"level", warning ? "warning" : "info"},
      {"limit", limit ? nlohmann::json(*limit) : nlohmann::json(nullptr)},
      {"value", value},
  };
  if (number) out["number"] = *number;
  if (text) out["text"] = *text;
  return out;
}

std::vector<Check> checks(const render::Rendered& page, const preset::Preset& preset,
                          std::uint64_t html_bytes, std::span<const images::ImageOut> placed,
                          bool ai_authored) {
  const auto& limits = preset.limits;
  std::vector<Check> out;
  if (!page.title) {
    out.push_back(check(CheckKind::NoTitle, limits.title_required, 0));
  } else if (limits.title) {
    const auto length = support::utf8::char_count(*page.title);
    if (length > *limits.title) {
      out.push_back(check(CheckKind::TitleLength, true, length, *limits.title));
    }
  }
  if (limits.digest) {
    if (auto summary = digest(page.body, *limits.digest)) {
      const auto length = support::utf8::char_count(*summary);
      out.push_back(
          {CheckKind::Digest, false, length, *limits.digest, std::nullopt, std::move(summary)});
    }
  }

  std::uint64_t shown = 0;
  std::uint64_t bytes = 0;
  std::uint64_t large = 0;
  for (const auto& image : placed) {
    if (image.placement == images::Placement::Missing) continue;
    ++shown;
    bytes += image.bytes;
    if (limits.image_bytes && image.bytes > *limits.image_bytes) ++large;
  }
  if (shown > 0) {
    // Here the limit field carries the pictures' total size: three of 1,000 bytes give value 3 and
    // limit 3,000.
    out.push_back(check(CheckKind::Images, false, shown, bytes));
    // large is above zero only when image_bytes is set, so the limit can be read here.
    if (large > 0) out.push_back(check(CheckKind::ImageBytes, true, large, *limits.image_bytes));
  }
  picture_checks(page, limits, placed, out);

  // The two counts differ in kind: an address linked twice counts once among the notes but twice
  // among the external links.
  if (preset.links == preset::Links::Footnotes) {
    if (const auto noted = noted_links(page.body, preset.keep_link_hosts); noted > 0) {
      out.push_back(check(CheckKind::ExternalLinksNotes, false, noted));
    }
  } else if (const auto links = external_links(page.body); links > 0) {
    out.push_back(check(CheckKind::ExternalLinks, false, links));
  }

  if (limits.text_chars) {
    const std::string text = dom::text(dom::parse_fragment(page.body));
    std::uint64_t count = 0;
    // White space is left out, so "a b" counts as 2.
    for (const char32_t c : characters(text)) count += is_white_space(c) ? 0 : 1;
    if (count > *limits.text_chars) {
      out.push_back(check(CheckKind::TextLength, true, count, *limits.text_chars));
    }
  }

  if (limits.html_bytes && html_bytes > *limits.html_bytes) {
    out.push_back(check(CheckKind::Size, true, html_bytes, *limits.html_bytes));
  } else {
    // At or under the limit the size is reported without it, even if the preset has one.
    out.push_back(check(CheckKind::Size, false, html_bytes));
  }
  if (ai_authored && preset.declare_ai) out.push_back(check(CheckKind::AiDeclaration, false, 0));
  return out;
}

std::optional<std::string> digest(std::string_view body, std::uint64_t limit) {
  if (limit < 1) return std::nullopt;
  std::u32string text;
  for (const auto& node : dom::parse_fragment(body)) {
    const auto* element = node.element();
    // A paragraph inside a quote or a list is not top-level and is passed over.
    if (!element || element->name != "p") continue;
    text = collapsed(dom::text(dom::map(element->children, inline_::drop_footnote_refs)));
    if (!text.empty()) break;
  }
  if (text.empty()) return std::nullopt;
  if (text.size() <= limit) return utf8(text);
  // The test reads at before it is lowered: for a limit of 120 the loop looks at 119 down to 40,
  // and an end at 119 fills the limit exactly. Earlier ends are ignored, as they would leave a
  // summary of at most a third of the room.
  for (std::size_t at = limit; at-- > limit / 3;) {
    if (sentence_end(text[at])) return utf8(std::u32string_view(text).substr(0, at + 1));
  }
  // One character is kept for the ellipsis, so the result never exceeds the limit; limit is at
  // least 1 here, so the subtraction cannot wrap.
  std::u32string_view cut = std::u32string_view(text).substr(0, limit - 1);
  while (!cut.empty() && is_white_space(cut.back())) cut.remove_suffix(1);
  return utf8(cut) + "…";
}

std::uint64_t external_links(std::string_view body) {
  std::uint64_t count = 0;
  dom::each(dom::parse_fragment(body), [&count](const dom::Element& element) {
    if (element.name != "a") return;
    const auto href = element.attr("href");
    // Relative addresses, anchors and mail links do not count.
    if (href && (href->starts_with("http://") || href->starts_with("https://"))) ++count;
  });
  return count;
}

std::uint64_t noted_links(std::string_view body, const std::vector<std::string>& kept) {
  std::vector<std::string> hrefs;
  collect_noted(dom::parse_fragment(body), kept, hrefs);
  return hrefs.size();
}

void collect_noted(const dom::Nodes& nodes, const std::vector<std::string>& kept,
                   std::vector<std::string>& hrefs) {
  // A long text links thousands of addresses, too many to look through for every link.
  std::unordered_set<std::string> listed(hrefs.begin(), hrefs.end());
  // A stack in place of recursion, so deep nesting costs heap rather than call stack.
  std::vector<const dom::Element*> pending;
  const auto push_children = [&pending](const dom::Nodes& children) {
    // Pushed last to first, so the first child is popped first and hrefs keeps the order of the
    // document.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      if (const auto* element = child->element()) pending.push_back(element);
    }
  };
  push_children(nodes);
  while (!pending.empty()) {
    const dom::Element& element = *pending.back();
    pending.pop_back();
    if (element.name == "section" && element.has_class("footnotes")) continue;
    if (element.name == "a") {
      const std::string href(element.attr("href").value_or(""));
      // becomes_note is asked first, so a rejected address never enters listed. That set starts
      // with what hrefs already held, so repeated calls on one list add no duplicates.
      if (inline_::wechat::becomes_note(href, dom::text(element.children), kept) &&
          listed.insert(href).second) {
        hrefs.push_back(href);
      }
    }
    push_children(element.children);
  }
}

}  // namespace kimbet::publish::preflight
