#include "markdown/storage.h"

#include <cstring>
#include <string>

namespace kimbet::markdown::detail {

char* Arena::allocate(std::size_t n) {
  if (n > kBlock / 4) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(n));
    return blocks_.back().get();
  }
  if (n > left_) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    next_ = blocks_.back().get();
    left_ = kBlock;
  }
  char* out = next_;
  next_ += n;
  left_ -= n;
  return out;
}

std::string_view Arena::copy(std::string_view text) {
  if (text.empty()) return {};
  char* out = allocate(text.size());
  std::memcpy(out, text.data(), text.size());
  return {out, text.size()};
}

Storage::Storage(std::string_view text)
    : source(std::make_unique_for_overwrite<char[]>(text.size() + 1)), source_size(text.size()) {
  if (!text.empty()) std::memcpy(source.get(), text.data(), text.size());
  source[text.size()] = '\0';
  source_has_nul = std::memchr(source.get(), 0, text.size()) != nullptr;
}

std::string_view Storage::copy(std::string_view bytes) {
  if (!source_has_nul || bytes.find('\0') == std::string_view::npos) return arena.copy(bytes);
  std::string fixed;
  fixed.reserve(bytes.size() + 8);
  for (char c : bytes) {
    if (c == '\0') {
      fixed += "\xEF\xBF\xBD";
    } else {
      fixed.push_back(c);
    }
  }
  return arena.copy(fixed);
}

std::string_view Storage::source_view(std::size_t begin, std::size_t length) {
  std::string_view view(source.get() + begin, length);
  if (!source_has_nul || view.find('\0') == std::string_view::npos) return view;
  return copy(view);
}

}  // namespace kimbet::markdown::detail
