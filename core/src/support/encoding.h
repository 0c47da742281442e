#pragma once
// The character encodings of the WHATWG Encoding Standard: their names, the labels that
// name them, and their decoders and encoders (ICU converters underneath, UTF-8, UTF-16
// and x-user-defined by hand). Reading and writing document files share this one table.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kimbet::support::encoding {

struct Encoding {
  // The standard's name: "UTF-8", "UTF-16LE", "Shift_JIS", "windows-1252", "gb18030", ...
  std::string_view name;
  // The ICU converter behind it; null for the encodings coded here.
  const char* converter;
};

// The encoding a label names (surrounding ASCII white space ignored, ASCII case
// insensitive), as the standard's "get an encoding"; null for a label it does not define.
const Encoding* for_label(std::string_view label);

const Encoding& utf8();
const Encoding& utf16le();
const Encoding& utf16be();
// The "replacement" encoding: decodes anything non-empty to one U+FFFD, has no encoder.
const Encoding& replacement();

struct Decoded {
  std::string text;        // UTF-8; malformed input became U+FFFD
  bool malformed = false;  // some input was malformed or unmapped
};

// Decodes all of `bytes` as final input. A byte-order mark is not sniffed or removed: a
// leading U+FEFF stays in the text.
Decoded decode(const Encoding& encoding, std::string_view bytes);

// Receives encoded bytes, at most 16,384 at a time.
using Sink = std::function<void(std::string_view)>;

// A fresh encoder for one run of text. UTF-16 never fails; "replacement" encodes as UTF-8
// (it has none of its own); the others refuse a character they cannot represent.
class Encoder {
 public:
  explicit Encoder(const Encoding& encoding);
  ~Encoder();
  Encoder(Encoder&&) noexcept;
  Encoder& operator=(Encoder&&) noexcept;

  // Encodes valid UTF-8 made of whole characters and passes the bytes to `sink`; `last`
  // ends the run (a stateful encoding such as ISO-2022-JP returns to its initial state)
  // and readies the encoder for a new one. Answers the first character the encoding
  // cannot represent, after which the run is abandoned; none on success.
  std::optional<char32_t> feed(std::string_view text, bool last, const Sink& sink);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kimbet::support::encoding
