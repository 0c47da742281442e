#include "platform/pdf/text.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>
#include <mutex>

#include "platform/pdf/c_text.h"
#include "support/unicode.h"

namespace kimbet::platform::pdf {
namespace {

// The library reports every damaged object it meets on standard error; a file that does
// not read is answered by the result alone.
void quiet_library() {
  static std::once_flag once;
  std::call_once(
      once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

}  // namespace

std::optional<std::string> pdf_text(const std::filesystem::path& pdf, const TextBounds& bounds) {
  quiet_library();
  const std::unique_ptr<poppler::document> document(
      poppler::document::load_from_file(pdf.string()));
  if (!document || document->is_locked() || document->pages() > bounds.pages) return std::nullopt;
  poppler::ustring text;  // UTF-16, so its size is the limit's measure
  for (int index = 0; index < document->pages(); ++index) {
    const std::unique_ptr<poppler::page> page(document->create_page(index));
    if (!page) continue;
    poppler::ustring words =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
    // The library ends every page with line feeds and a form feed of its own.
    while (!words.empty() && (words.back() == u'\n' || words.back() == u'\f')) words.pop_back();
    if (!words.empty()) {
      text += words;
      text.push_back(u'\n');
      text.push_back(u'\n');
    }
    if (text.size() > bounds.units) return std::nullopt;
  }
  const poppler::byte_array utf8 = text.to_utf8();
  return std::string(utf8.begin(), utf8.end());
}

Result<std::string> read(const std::filesystem::path& pdf) {
  KIMBET_TRY(c_text(pdf.native()));
  std::optional<std::string> text = pdf_text(pdf);
  if (!text) return messages::Message("backend.pdfRead");
  if (support::unicode::trim(*text).empty()) return messages::Message("backend.pdfEmpty");
  return std::move(*text);
}

}  // namespace kimbet::platform::pdf
