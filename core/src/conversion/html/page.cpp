/*
 * Builds a complete HTML page as one string, written strictly from front to back: language
 * attributes, content policy, stylesheet, then the article. print_page goes through page_with, so
 * both give the same structure.
 */
#include "conversion/html/page.h"

#include "conversion/html/body.h"
#include "conversion/languages/languages.h"
#include "conversion/text/escape.h"

namespace kimbet::conversion::html {

std::string page_with(std::span<const model::Node> nodes, const Palette& colours, std::uint8_t step,
                      bool heading_rules, std::string_view extra, std::string_view language) {
  // Extra style that could close the style element is dropped whole.
  if (extra.find("</") != std::string_view::npos) extra = {};
  std::string page = "<!doctype html><html lang=\"";
  text::escape(language, page);
  page += '"';
  // The null test comes first because a language may have no rules; such a page gets no
  // data-digits, just like one with "latn" figures.
  if (const auto rules = languages::rules(language); rules && rules->digits != "latn") {
    page += " data-digits=\"" + rules->digits + "\"";
  }
  page +=
      "><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data: "
      "file:; style-src 'unsafe-inline';";
  // default-src 'none' blocks fonts unless this is added, and it must come before the quote that
  // closes the policy. Extra style dropped above is empty by now and opens nothing.
  if (!extra.empty()) page += " font-src data:;";
  page += "\"><title>Kimbet</title><style>";
  page += stylesheet(colours, step, extra);
  page += "</style><body>";
  page += heading_rules ? "<article>" : "<article data-heading-rules=\"off\">";
  append_body(nodes, page);
  page += "</article></body></html>";
  return page;
}

std::string print_page(std::span<const model::Node> nodes, std::uint8_t step, bool heading_rules,
                       std::string_view extra, std::string_view language) {
  return page_with(nodes, {}, step, heading_rules, extra, language);
}

}  // namespace kimbet::conversion::html
