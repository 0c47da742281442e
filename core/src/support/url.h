#pragma once
// Absolute URLs taken apart into their pieces and put together again, for the addresses
// that outgoing requests are sent to (provider bases, proxies).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kimbet::support {

struct Url {
  std::string scheme;  // lower case, without the colon
  std::string user;
  std::string password;
  std::string host;  // lower case; an IPv6 address in square brackets
  std::optional<std::uint16_t> port;
  std::string path;                     // "/" at least for the web schemes
  std::optional<std::string> query;     // without the "?"
  std::optional<std::string> fragment;  // without the "#"

  // Reads an absolute URL ("scheme://host..."); none when the text is not one (a relative
  // reference, white space or control characters inside, a bad host or port).
  static std::optional<Url> parse(std::string_view text);

  // The URL as text, piece by piece.
  std::string text() const;

  bool operator==(const Url&) const = default;
};

}  // namespace kimbet::support
