#pragma once
// Destination presets: what one publishing destination accepts and how a document is shaped
// for it. Seven are built into the program as JSON texts; they are read and checked once,
// on first use, and shared read-only afterwards. A built-in text that does not read or
// check is a fault of the build and stops the program.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "publish/options.h"

namespace kimbet::publish::preset {

// What the destination receives: clipboard HTML with a plain-text alternative, the Notion
// text form, a long image in pages, or a static-site post.
enum class Output : std::uint8_t { Html, Markdown, Image, Files };
inline constexpr std::array<std::string_view, 4> kOutputNames = {"html", "markdown", "image",
                                                                 "files"};
enum class Links : std::uint8_t { Keep, Footnotes, Text };
enum class Tables : std::uint8_t { Keep, Image, Text };
enum class CodeBlock : std::uint8_t { Styled, Mono, Image, Text };
enum class CodeInline : std::uint8_t { Styled, Text };
enum class Wrap : std::uint8_t { None, WebkitBox, PreWrap };
enum class Math : std::uint8_t { Mathml, Svg, Image, Text };
enum class Footnotes : std::uint8_t { Keep, Inline, Drop, Endnotes };
enum class Tasks : std::uint8_t { Checkbox, Glyph };
enum class Alerts : std::uint8_t { Keep, Quote, Text };
enum class Ruby : std::uint8_t { Keep, Parens, Base };
enum class Fonts : std::uint8_t { Inherit, System };
enum class FullwidthPunct : std::uint8_t { Keep, Normalize };
enum class Layout : std::uint8_t { Plain, Sections };
enum class NotionCallouts : std::uint8_t { Quote, Aside };

// Which markup cleaning removes.
struct Strip {
  bool style_blocks = true;
  bool ids = true;
  bool classes = true;
  bool positions = true;  // positioning declarations of style attributes
  bool scripts = true;
  bool operator==(const Strip&) const = default;
};

struct Headings {
  std::uint8_t max_level = 6;               // the deepest level that stays a heading
  std::optional<std::uint8_t> collapse_to;  // the level deeper ones take; none: bold text
  bool operator==(const Headings&) const = default;
};

struct Code {
  CodeBlock block = CodeBlock::Styled;
  CodeInline inline_code = CodeInline::Styled;  // "inline"
  Wrap wrap = Wrap::None;
  bool operator==(const Code&) const = default;
};

// The destination's own colours: the print palette, the asking window's, or a built-in look.
struct Palette {
  enum class Kind : std::uint8_t { Print, Window, Named };
  Kind kind = Kind::Print;
  std::string named;  // the look's name, for Named
  bool operator==(const Palette&) const = default;
};

struct Theme {
  Palette palette;
  Fonts fonts = Fonts::System;
  bool operator==(const Theme&) const = default;
};

struct Cjk {
  bool autospace = true;
  FullwidthPunct fullwidth_punct = FullwidthPunct::Keep;
  bool operator==(const Cjk&) const = default;
};

// What the preflight checks hold a publication to; none is no limit.
struct Limits {
  std::optional<std::uint64_t> title;  // characters
  std::optional<std::uint64_t> digest;
  std::optional<std::uint32_t> image_px;
  std::optional<std::uint64_t> image_bytes;
  std::optional<std::uint64_t> html_bytes;
  std::optional<std::uint64_t> text_chars;
  std::optional<std::vector<std::string>> image_types;  // MIME types
  bool title_required = false;
  bool operator==(const Limits&) const = default;
};

// The text column the paste lands in, in CSS pixels.
struct Preview {
  std::uint32_t width = 816;
  std::uint32_t padding = 96;
  bool operator==(const Preview&) const = default;
};

struct Preset {
  std::string id;
  std::string name_key;  // interface key of the destination's name, "ui.publish..."
  bool ready = true;     // one that is not is listed but never built
  Strategy image_default = Strategy::Embed;
  std::vector<Strategy> image_allowed = {Strategy::Embed, Strategy::Steps, Strategy::KeepUrl};
  Strategy image_fallback = Strategy::Embed;  // for local pictures under keep-url
  std::uint64_t embed_budget = 25'165'824;    // bytes of data URLs one publication embeds
  Output output = Output::Html;
  bool inline_styles = true;
  Strip strip;
  std::vector<std::string> allow_tags;
  std::map<std::string, std::vector<std::string>> allow_attrs;  // element or "*" -> names
  Links links = Links::Keep;
  std::vector<std::string> keep_link_hosts;
  Headings headings;
  Tables tables = Tables::Keep;
  Code code;
  Math math = Math::Text;
  Footnotes footnotes = Footnotes::Keep;
  Tasks tasks = Tasks::Checkbox;
  Alerts alerts = Alerts::Keep;
  Ruby ruby = Ruby::Keep;
  Theme theme;
  std::vector<std::string> themes;  // the looks offered, its own first
  Cjk cjk;
  Limits limits;
  Preview preview;
  Layout layout = Layout::Plain;
  bool declare_ai = false;
  NotionCallouts notion_callouts = NotionCallouts::Quote;

  // Reads a preset text: one JSON object (or an array of the values in field order), keys
  // exact and each once, unknown keys refused at every level, nothing but white space after
  // it, at most 128 levels deep; absent keys take their defaults. Fails with the reader's
  // message, ending " at line {} column {}".
  static Result<Preset> deserialize(std::string_view text);

  // Checks the preset against the id it ships under; the first rule broken is `invalid`
  // with its key: "id", "name_key", "image_default", "image_fallback", "headings",
  // "theme.palette", "themes", "preview", "allow_tags", "allow_attrs", "layout",
  // "footnotes".
  Status validate(std::string_view expected_id) const;

  bool operator==(const Preset&) const = default;
};

// Invalid "publish preset {id}: {key}".
error::Error invalid(std::string_view id, std::string_view key);

// The built-in texts, in the order wechat, zhihu, gdocs, notion, word-mail, long-image,
// static-site.
struct BuiltIn {
  std::string_view id;
  std::string_view text;
};
extern const std::array<BuiltIn, 7> BUILT_IN;

// Reads and checks the built-in texts in order; the first failure is Invalid
// "publish preset {id}: {reason}" (the reader's message, the broken rule's key, or
// "duplicate id").
Result<std::vector<Preset>> parse_all();

// The built-in presets, read on the first use under a once-guard (a failure stops the
// program with "the bundled publish presets are valid"), then shared without a lock.
struct Presets {
  const std::vector<Preset>& list() const;
  std::vector<Preset>::const_iterator begin() const { return list().begin(); }
  std::vector<Preset>::const_iterator end() const { return list().end(); }
  // The first preset of that id, byte for byte, ready or not; null when none.
  const Preset* find(std::string_view id) const;
};
inline constexpr Presets PRESETS;

}  // namespace kimbet::publish::preset
