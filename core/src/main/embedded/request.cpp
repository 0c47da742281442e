#include "main/embedded/request.h"

#include <optional>

#include "support/utf8.h"

namespace kimbet::main::embedded {
namespace {

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

}  // namespace

std::string request_key(std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string bytes;
  bytes.reserve(request_path.size());
  for (std::size_t i = 0; i < request_path.size(); ++i) {
    if (request_path[i] == '%' && i + 2 < request_path.size()) {
      const std::optional<int> high = hex_digit(request_path[i + 1]);
      const std::optional<int> low = hex_digit(request_path[i + 2]);
      if (high && low) {
        bytes.push_back(static_cast<char>(*high << 4 | *low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(request_path[i]);
  }
  std::string key = support::utf8::lossy(bytes);
  if (key.empty()) key = "index.html";
  if (!key.starts_with('/')) key.insert(key.begin(), '/');
  return key;
}

}  // namespace kimbet::main::embedded
