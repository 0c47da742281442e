/*
 * Works out a static-site post without writing to the site. The slug and date are checked first,
 * because the layout and the picture targets are built from them. Picture destinations are then
 * resolved, given distinct file names and rewritten in the text, and the front matter is completed
 * last, since the ranges to rewrite refer to the document's text as it stood. The caller does the
 * copying from the returned plan.
 */
#include "publish/site/plan.h"

#include <algorithm>
#include <map>
#include <ranges>

#include <fmt/format.h>

#include "assets/destinations.h"
#include "assets/resolve.h"
#include "filesystem/names.h"
#include "filesystem/read.h"
#include "publish/site/front_matter.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::site {
namespace {

Result<std::string> checked_slug(std::string_view given) {
  const std::string_view slug = support::unicode::trim(given);
  if (!filesystem::valid_name(slug, true) || slug.starts_with('.'))
    return messages::Message("backend.invalid").label("subject", "ui.publishSlug");
  return std::string(slug);
}

bool digits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The length is tested first, which keeps the indexing and the substrings after it in bounds.
Status check_date(std::string_view date) {
  if (date.size() == 10 && date[4] == '-' && date[7] == '-' && digits(date.substr(0, 4)) &&
      digits(date.substr(5, 2)) && digits(date.substr(8, 2)))
    return {};
  return messages::Message("backend.invalid").label("subject", "ui.publishDate");
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on after the inserted text, so a replacement that holds `from` is not replaced
  // again and the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The post's text: its front matter, a blank line and the body, ended by a line feed.
std::string post_text(std::string_view text, const SiteOptions& site, std::string_view title,
                      std::string_view date) {
  const Parted parted = part(text);
  // Jekyll and Hexo keep drafts in a folder of their own rather than in the front matter.
  const bool marked =
      site.generator == SiteGenerator::Hugo || site.generator == SiteGenerator::Astro;
  std::string out = front_matter(parted.block, title, date,
                                 marked ? std::optional<bool>(site.draft) : std::nullopt);
  // `parted.body` is the offset at which the body begins; what precedes it is replaced by the
  // completed front matter.
  const std::string_view body = text.substr(parted.body);
  if (!body.empty()) {
    out += '\n';
    out += body;
  }
  if (!out.ends_with('\n')) out += '\n';
  return out;
}

}  // namespace

std::string Names::take(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // The last dot splits the name, so "a.tar.gz" is numbered "a.tar-2.gz".
  const bool extended = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = extended ? name.substr(0, dot) : name;
  const std::string_view extension = extended ? name.substr(dot) : std::string_view();
  std::string candidate(name);
  // Names are compared in lower case because two that differ in case alone would be one file on
  // many file systems: after "photo.png", "Photo.png" becomes "Photo-2.png". Numbered candidates
  // are tested too, so a name taken earlier is skipped.
  for (std::uint64_t counter = 2; taken_.contains(support::unicode::to_lower(candidate)); ++counter)
    candidate = fmt::format("{}-{}{}", stem, counter, extension);
  taken_.insert(support::unicode::to_lower(candidate));
  return candidate;
}

std::string link_destination(std::string_view prefix, std::string_view name) {
  std::string link = fmt::format("{}{}", prefix, name);
  // Inside angle brackets a Markdown destination may hold spaces and parentheses, but a bare ">"
  // would end it early.
  replace_all(link, ">", "%3E");
  replace_all(link, "<", "%3C");
  return "<" + link + ">";
}

Result<Plan> plan(Engine& engine, const document::Document& document, const SiteOptions& site,
                  std::string_view title) {
  const std::string slug = KIMBET_TRY(checked_slug(site.slug));
  KIMBET_TRY(check_date(site.date));
  Plan out;
  out.layout = layout(site.generator, slug, site.date, site.draft);

  std::string text = document.text.to_string();
  const assets::Destinations destinations = KIMBET_TRY(assets::destinations(text));
  std::map<std::string, std::string> named;  // destination value to its copy's name
  Names names;
  std::vector<std::pair<assets::Range, std::string>> rewrites;
  for (const auto& [range, value] : destinations) {
    // A destination cited again reuses its copy's name: the link is rewritten, but no second
    // picture is planned.
    auto known = named.find(value);
    if (known == named.end()) {
      const auto resolved = assets::resolve(engine, document, value);
      // Only a picture goes into the site: a document may name any file it likes.
      if (!resolved || !filesystem::picture_kind(*resolved)) {
        // The value is not entered in `named`, so a later citation is resolved and listed again,
        // and its link keeps the text it has.
        out.missing.push_back(value);
        continue;
      }
      const std::filesystem::path file_name = resolved->filename();
      const std::string name =
          names.take(file_name.empty() ? "image" : support::utf8::lossy(file_name.native()));
      out.pictures.push_back({*resolved, out.layout.images / name, value});
      known = named.emplace(value, name).first;
    }
    rewrites.emplace_back(range, link_destination(out.layout.prefix, known->second));
  }
  // From the last to the first, so that the earlier ranges stay where they were.
  for (const auto& [range, destination] : std::views::reverse(rewrites))
    text.replace(range.start, range.end - range.start, destination);

  out.text = post_text(text, site, title, site.date);
  return out;
}

}  // namespace kimbet::publish::site
