/*
 * Builds the header or footer parts that show page numbers. page_number_parts() decides from the
 * look which parts are needed, page_number_paragraph() turns the format text into runs and fields,
 * and part() wraps the paragraph as a whole XML part. Relationship ids and file names are left to
 * the caller.
 */
#include "conversion/word/page_numbers.h"

#include "conversion/word/namespaces.h"
#include "conversion/word/xml.h"

namespace kimbet::conversion::word {
namespace {

std::string part(bool header, const Paragraph& paragraph) {
  Xml xml;
  xml.markup(Xml::kDeclaration)
      .open(header ? "w:hdr" : "w:ftr",
            {{"xmlns:w", kWordNamespace}, {"xmlns:r", kRelationshipsNamespace}})
      .markup(paragraph.xml());
  return xml.finish();
}

}  // namespace

Paragraph page_number_paragraph(std::string_view text, templates::Align align, bool rtl) {
  Paragraph out;
  if (rtl) out.bidi = true;
  out.jc = justification(align);
  constexpr std::string_view kPage = "{page}";
  constexpr std::string_view kTotal = "{total}";
  while (!text.empty()) {
    const std::size_t page = text.find(kPage);
    const std::size_t total = text.find(kTotal);
    // npos is the largest value, so the minimum is the nearer placeholder, or npos when neither is
    // left. "{page} / {total}" gives a PAGE field, then the run " / ", then a NUMPAGES field.
    const std::size_t at = std::min(page, total);
    if (at == std::string_view::npos) {
      out.content += run({}, {}, {}, text_content(text));
      break;
    }
    if (at > 0) out.content += run({}, {}, {}, text_content(text.substr(0, at)));
    const bool is_page = at == page;
    out.content += is_page ? field("PAGE", "1") : field("NUMPAGES", "1");
    text.remove_prefix(at + (is_page ? kPage : kTotal).size());
  }
  return out;
}

std::vector<PagePart> page_number_parts(const templates::Look& look) {
  if (!look.page_numbers) return {};
  const templates::PageNumbers& numbers = *look.page_numbers;
  const bool header = numbers.at == templates::Edge::Top;
  const bool outside = numbers.align == templates::Align::Outside;
  // The default part comes first. With alignment outside and numbering from page 2 the list is
  // default, even, first; they share one edge, so they are all headers or all footers.
  std::vector<PagePart> parts;
  parts.push_back({header, "default",
                   part(header, page_number_paragraph(
                                    numbers.format, outside ? templates::Align::End : numbers.align,
                                    look.rtl))});
  // Odd pages show the number at the end of the line, even ones at its start.
  if (outside) {
    parts.push_back(
        {header, "even",
         part(header, page_number_paragraph(numbers.format, templates::Align::Start, look.rtl))});
  }
  // The first page shows none; it still counts as page 1.
  if (numbers.from > 1) parts.push_back({header, "first", part(header, Paragraph{})});
  return parts;
}

}  // namespace kimbet::conversion::word
