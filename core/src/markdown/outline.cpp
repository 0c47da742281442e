#include "markdown/outline.h"

#include "markdown/parser.h"
#include "support/utf8.h"

namespace kimbet::markdown {

Result<Outline> outline(std::string_view text) {
  if (text.size() > kOutlineLimit) {
    return messages::Message("backend.limit")
        .label("subject", "ui.outline")
        .value("limit", "10 MiB");
  }
  // Offsets are counted in the text the editor holds, which is valid UTF-8.
  std::string repaired;
  if (!support::utf8::valid(text)) {
    repaired = support::utf8::lossy(text);
    text = repaired;
  }
  Options options;
  options.tables = options.strikethrough = options.tasklists = true;
  options.yaml_metadata = options.pluses_metadata = true;
  // Only the headings' events: the rest of the text is read for its blocks alone.
  const Parsed parsed = parse_headings(text, options);

  Outline out;
  // Room for every heading at once: a growing list would move them all again and again.
  std::size_t headings = 0;
  for (const Event& e : parsed.events) headings += e.is_start(TagKind::Heading) ? 1 : 0;
  out.headings.reserve(headings);
  // Offsets and lines advance with the headings, which come in source order.
  std::size_t at = 0;
  std::uint64_t units = 0;
  std::uint64_t line = 1;
  OutlineHeading* open = nullptr;
  for (const Event& e : parsed.events) {
    if (e.is_start(TagKind::Heading)) {
      std::size_t begin = e.range.begin;
      while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
      if (begin < at) at = 0, units = 0, line = 1;
      std::string_view between = text.substr(at, begin - at);
      units += support::utf8::utf16_length(between);
      for (char c : between) line += c == '\n' ? 1 : 0;
      at = begin;
      out.headings.push_back(
          OutlineHeading{static_cast<std::uint32_t>(units), static_cast<std::uint32_t>(line),
                         static_cast<std::uint32_t>(out.texts.size()), 0, e.level});
      open = &out.headings.back();
    } else if (e.is_end(TagKind::Heading)) {
      open->text_size = static_cast<std::uint32_t>(out.texts.size() - open->text_at);
      open = nullptr;
    } else if (open != nullptr) {
      if (e.kind == EventKind::Text || e.kind == EventKind::Code) {
        out.texts += e.text;
      } else if (e.kind == EventKind::SoftBreak || e.kind == EventKind::HardBreak) {
        out.texts += ' ';
      }
    }
  }
  return out;
}

}  // namespace kimbet::markdown
