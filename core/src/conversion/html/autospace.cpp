/*
 * Puts a separator between neighbouring CJK and Latin characters by running a text pass over the
 * document's runs. One entry point needs a language rule that names a space, the other a Chinese
 * tag whose rule names none, so for a given tag at most one changes the text.
 */
#include "conversion/html/autospace.h"

#include <span>
#include <string>
#include <utility>

#include "conversion/languages/cjk.h"
#include "conversion/languages/languages.h"
#include "conversion/text/runs.h"

namespace kimbet::conversion::html {
namespace {

text::RunPass spacing(std::string separator) {
  // The pass owns its separator, so it can outlive the caller's rule.
  return {[separator = std::move(separator)](std::u32string_view characters) {
            return languages::autospace(characters, separator);
          },
          text::always};
}

void space_out(std::vector<model::Node>& nodes, std::string separator) {
  const auto pass = spacing(std::move(separator));
  text::edit_runs(nodes, std::span(&pass, 1));
}

bool chinese(std::string_view tag) {
  // Without a hyphen the whole tag is the primary subtag: "zh" and "ZH-Hant" pass, "zho" fails on
  // its size.
  const std::string_view primary = tag.substr(0, tag.find('-'));
  return primary.size() == 2 && (primary[0] == 'z' || primary[0] == 'Z') &&
         (primary[1] == 'h' || primary[1] == 'H');
}

}  // namespace

void apply_autospace(std::vector<model::Node>& nodes, std::string_view tag) {
  if (const auto pass = autospace_pass(tag)) text::edit_runs(nodes, std::span(&*pass, 1));
}

std::optional<text::RunPass> autospace_pass(std::string_view tag) {
  const auto rules = languages::rules(tag);
  if (!rules || !rules->autospace || !rules->autospace->space) return std::nullopt;
  return spacing(*rules->autospace->space);
}

void apply_autospace_typed(std::vector<model::Node>& nodes, std::string_view tag) {
  if (!chinese(tag)) return;
  const auto rules = languages::rules(tag);
  if (!rules || !rules->autospace || rules->autospace->space) return;
  space_out(nodes, " ");
}

}  // namespace kimbet::conversion::html
