/*
 * Picks one character set for a file's bytes, decodes them with it and judges the result. The
 * choice follows classify on the opening window; unmarked bytes count as UTF-8 when valid
 * throughout, and detect is asked when they are not. Tests sit on both sides of decoding:
 * looks_like_text on raw bytes outside UTF-16, plausible on decoded text that a wrong choice could
 * have garbled.
 */
#include <uchardet.h>

#include <memory>

#include "filesystem/read.h"
#include "filesystem/read_bytes.h"
#include "support/encoding.h"
#include "support/utf8.h"

namespace kimbet::filesystem {
namespace {

namespace encoding = support::encoding;

// The detector's guess for unlabelled legacy text, by its WHATWG name; GBK is reported
// as gb18030, which decodes everything GBK does.
const encoding::Encoding& detect(std::string_view bytes) {
  const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
      uchardet_new(), uchardet_delete);
  uchardet_handle_data(detector.get(), bytes.data(), bytes.size());
  // This call settles the detector's result, so it has to come before the charset is asked for.
  uchardet_data_end(detector.get());
  const encoding::Encoding* found = encoding::for_label(uchardet_get_charset(detector.get()));
  // A name that for_label does not know falls back here, so that found can be read below.
  if (found == nullptr) found = encoding::for_label("windows-1252");
  if (found->name == "GBK") found = encoding::for_label("gb18030");
  return *found;
}

// Decoded text is refused when more than 1 in 100 characters are U+FFFD or more than 1 in
// 20 are control characters (NUL included).
bool plausible(std::string_view text) {
  std::size_t characters = 0, replaced = 0, control = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Continuation bytes are not counted, so the two bytes of "é" are one character.
    characters += (b & 0xC0) != 0x80;
    control += (b <= 0x08) || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F) || b == 0x7F;
    replaced += b == 0xEF && text.substr(i, 3) == "\xEF\xBF\xBD";
  }
  // 300 characters allow 3 replaced and 15 control characters.
  return 100 * replaced <= characters && 20 * control <= characters;
}

}  // namespace

std::optional<DecodedText> decode(std::string_view bytes) {
  const std::string_view window = bytes.substr(0, kSampleBytes);
  const encoding::Encoding* chosen = &encoding::utf8();
  std::size_t mark = 0;
  switch (reading::classify(window)) {
    case reading::Form::Utf8Mark:
      mark = 3;
      if (!reading::looks_like_text(window.substr(mark))) return std::nullopt;
      break;
    case reading::Form::Utf16LeMark:
      mark = 2;
      [[fallthrough]];
    case reading::Form::Utf16Le:
      chosen = &encoding::utf16le();
      break;
    case reading::Form::Utf16BeMark:
      mark = 2;
      [[fallthrough]];
    case reading::Form::Utf16Be:
      chosen = &encoding::utf16be();
      break;
    case reading::Form::Unmarked:
      if (!reading::looks_like_text(window)) return std::nullopt;
      if (!support::utf8::valid(bytes)) chosen = &detect(bytes);
      break;
  }
  encoding::Decoded decoded = encoding::decode(*chosen, bytes.substr(mark));
  // Well-formed UTF-8 skips the second test, so control characters behind the window do not get it
  // refused.
  const bool checked = chosen->name != "UTF-8" || decoded.malformed;
  if (checked && !decoded.text.empty() && !plausible(decoded.text)) return std::nullopt;
  return DecodedText{std::move(decoded.text), mark > 0, std::string(chosen->name)};
}

}  // namespace kimbet::filesystem
