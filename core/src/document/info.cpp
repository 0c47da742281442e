#include "document/info.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace kimbet::document {

nlohmann::json to_json(const DocumentInfo& info) {
  const auto text_or_null = [](const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
  };
  return {{"id", info.id},
          {"path", text_or_null(info.path)},
          {"name", info.name},
          {"revision", info.revision},
          {"savedRevision", info.saved_revision},
          {"chars", info.chars},
          {"words", info.words},
          {"readingMinutes", info.reading_minutes},
          {"language", text_or_null(info.language)},
          {"bytes", info.bytes},
          {"lines", info.lines},
          {"eol", info.eol},
          {"paged", info.paged},
          {"dirty", info.dirty},
          {"kind", info.kind},
          {"encoding", info.encoding}};
}

std::uint64_t reading_minutes(std::uint64_t bytes, std::uint64_t cjk, std::uint64_t other) {
  if (bytes == 0) return 0;
  const double minutes =
      std::ceil(static_cast<double>(cjk) / 400.0 + static_cast<double>(other) / 230.0);
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(minutes));
}

}  // namespace kimbet::document
