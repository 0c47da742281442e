#pragma once
// What a destination will not show as written: one entry per kind of change, in the order
// each kind was first reported, counted, with up to six distinct details. Every build keeps
// its own list; a list is never shared between threads.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kimbet::publish {

enum class LossKind : std::uint8_t {
  StyleDropped,
  LinksFootnotes,
  LinksText,
  HeadingsCollapsed,
  TablesText,
  TablesImage,
  CodeMono,
  CodeText,
  CodeImage,
  InlineCodeText,
  MathMathml,
  MathText,
  MathImage,
  FootnotesInline,
  FootnotesDropped,
  FootnotesEndnotes,
  TasksGlyph,
  AlertsQuote,
  AlertsText,
  RubyParens,
  RubyBase,
  ImagesSteps,
  ImagesRemote,
  ImagesMissing,
};

// The kinds' JSON names, in the order of LossKind.
inline constexpr std::array<std::string_view, 24> kLossNames = {
    "styleDropped",      "linksFootnotes", "linksText",    "headingsCollapsed", "tablesText",
    "tablesImage",       "codeMono",       "codeText",     "codeImage",         "inlineCodeText",
    "mathMathml",        "mathText",       "mathImage",    "footnotesInline",   "footnotesDropped",
    "footnotesEndnotes", "tasksGlyph",     "alertsQuote",  "alertsText",        "rubyParens",
    "rubyBase",          "imagesSteps",    "imagesRemote", "imagesMissing"};

struct Loss {
  std::optional<std::string> detail;  // distinct details joined by ", "
  std::uint64_t count = 0;            // at least 1 once reported
  LossKind kind = LossKind::StyleDropped;
  bool operator==(const Loss&) const = default;
};

class Losses {
 public:
  // Counts one change of `kind`; a detail joins the entry's details unless it is there
  // already or six are.
  void add(LossKind kind, std::optional<std::string_view> detail = std::nullopt);

  const std::vector<Loss>& entries() const { return entries_; }

  // [{"count": n, "detail": text or null, "kind": name}, ...] in list order.
  nlohmann::json to_value() const;

 private:
  std::vector<Loss> entries_;
};

}  // namespace kimbet::publish
