/*
 * Reads theme folders into Theme values within limits on count, size and total bytes. The listing
 * passes each directory to load and sorts what comes back by name. Loading starts with the
 * manifest, which decides whether there is a theme at all, then spends the budget on the sanitized
 * sheet and after it on the font faces. Refused values are left out and named in the theme's
 * problem, so one bad value does not cost the whole theme. One budget serves the whole listing, so
 * what earlier folders take is gone for later ones.
 */
#include "themes/list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "filesystem/read_bytes.h"
#include "filesystem/status.h"
#include "json/reader.h"
#include "json/record.h"
#include "support/base64.h"
#include "support/unicode.h"
#include "support/utf8.h"
#include "themes/checks.h"
#include "themes/sanitize.h"

namespace kimbet::themes {
namespace {

using json::Presence;

// Counts the directories handed to load, including those that yield no theme.
constexpr std::size_t kFolderLimit = 100;
constexpr std::size_t kManifestLimit = 1'048'576;
constexpr std::size_t kSheetLimit = 131'072;
constexpr std::size_t kFontLimit = 4'194'304;
constexpr std::size_t kFontEntries = 8;
constexpr std::size_t kNameCharacters = 60;
constexpr std::string_view kFacePrefix = "data:font/woff2;base64,";

// The object in theme.json; every member may be left out, none may be given twice.
struct Manifest {
  std::string name;
  bool dark = false;
  std::map<std::string, std::string> tokens;
  Fonts fonts;
};

constexpr json::Field kFontsFields[] = {
    json::field<&Fonts::interface, json::String>("interface", Presence::Defaulted),
    json::field<&Fonts::writing, json::String>("writing", Presence::Defaulted),
    json::field<&Fonts::code, json::String>("code", Presence::Defaulted),
};
constexpr json::Shape kFonts = {
    .expected = "struct Fonts", .fields = kFontsFields, .stored_array = json::StoredArray::Refused};

using Tokens = json::Map<json::String, json::Repeats::Refused>;
constexpr json::Field kManifestFields[] = {
    json::field<&Manifest::name, json::String>("name", Presence::Defaulted),
    json::field<&Manifest::dark, json::Boolean>("dark", Presence::Defaulted),
    json::field<&Manifest::tokens, Tokens>("tokens", Presence::Defaulted),
    json::field<&Manifest::fonts, json::Nested<Fonts, kFonts>>("fonts", Presence::Defaulted),
};
constexpr json::Shape kManifest = {.expected = "struct Manifest",
                                   .fields = kManifestFields,
                                   .stored_array = json::StoredArray::Refused};

// Closes the directory however the walk ends, also when visit stops it early. A unique_ptr does
// not call its deleter on null, so a failed opendir needs no closing.
struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// Calls `visit` with each name in a folder in the listing's order, "." and ".." left out,
// until it answers false or an entry cannot be read.
template <class Visit>
void for_each_entry(const std::filesystem::path& folder, Visit visit) {
  const Directory directory(::opendir(folder.c_str()));
  // A folder that is missing or cannot be opened counts as empty, so a theme without "fonts" is no
  // error.
  if (!directory) return;
  while (const dirent* entry = ::readdir(directory.get())) {
    // This view points into the entry, which the next readdir may overwrite; visit must copy
    // whatever it keeps.
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && !visit(name)) return;
  }
}

// The bytes of a regular file, at most `limit` + 1 of them; none when it cannot be read or
// when `wanted`, given the size the file has on opening, says no.
template <class Wanted>
std::optional<std::string> read_capped(const std::filesystem::path& path, std::size_t limit,
                                       Wanted wanted) {
  // The message is never shown, because a failure to open becomes an empty result below.
  auto open = filesystem::reading::open_regular(path, messages::Message("backend.invalid"));
  if (!open.ok() || !wanted(open.value().size)) return std::nullopt;
  // The one byte past the limit lets the caller tell a file that is too large from one exactly at
  // the limit.
  auto bytes =
      filesystem::reading::read_up_to(open.value().file.get(), limit + 1, open.value().size);
  if (!bytes.ok()) return std::nullopt;
  return std::move(bytes).value();
}

std::optional<std::string> read_capped(const std::filesystem::path& path, std::size_t limit) {
  return read_capped(path, limit, [](std::uint64_t) { return true; });
}

// The length of the data URL of a face of `bytes` bytes.
std::size_t face_size(std::uint64_t bytes) {
  // Base64 writes 4 characters for each started group of 3 bytes: 10 bytes give (10 + 2) / 3 * 4 =
  // 16, and the prefix adds 23.
  return kFacePrefix.size() + static_cast<std::size_t>((bytes + 2) / 3 * 4);
}

// A theme with its id as name and no values, for a manifest that does not read.
Theme unread(std::string id, messages::Message problem) {
  Theme theme;
  // Copied here because the next line moves id away.
  theme.name = id;
  theme.id = std::move(id);
  theme.problem = std::move(problem);
  return theme;
}

// The name trimmed of Unicode white space and cut to its first 60 characters; the id when
// nothing is left.
std::string shown_name(std::string_view name, const std::string& id) {
  const std::string_view trimmed = support::unicode::trim(name);
  if (trimmed.empty()) return id;
  std::size_t cut = 0;
  for (std::size_t count = 0; cut < trimmed.size() && count < kNameCharacters; ++count)
    support::utf8::next(trimmed, cut);
  return std::string(trimmed.substr(0, cut));
}

// The faces of the "fonts" folder; `refused` is set when one did not fit the budget.
std::vector<std::pair<std::string, std::string>> faces(const std::filesystem::path& folder,
                                                       Budget& budget, bool& refused) {
  std::vector<std::pair<std::string, std::string>> found;
  std::size_t looked_at = 0;
  for_each_entry(folder, [&](std::string_view name) {
    // Counted before the name is judged, so entries that are no fonts use up the 8 places too.
    ++looked_at;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && name.substr(dot + 1) == "woff2") {
      std::string family = support::utf8::lossy(name.substr(0, dot));
      // A file too large, or whose face cannot fit, is not read at all.
      const auto wanted = [&](std::uint64_t size) {
        // A file over the font limit is passed over without setting refused; only a lack of budget
        // is reported.
        if (size > kFontLimit) return false;
        if (face_size(size) <= budget.left) return true;
        refused = true;
        return false;
      };
      // A name that is no family name is dropped before the file is opened.
      const std::optional<std::string> bytes =
          is_family_name(family) ? read_capped(folder / name, kFontLimit, wanted) : std::nullopt;
      // The size is checked again on the bytes read, since the file may have grown after wanted
      // saw its size.
      if (bytes && bytes->size() <= kFontLimit) {
        // Charged by the length of the data URL, the same measure wanted uses, and before the
        // encoding is done.
        if (budget.take(face_size(bytes->size()))) {
          found.emplace_back(std::move(family),
                             std::string(kFacePrefix) + support::base64_encode(*bytes));
        } else {
          refused = true;
        }
      }
    }
    return looked_at < kFontEntries;
  });
  return found;
}

// The refused items joined by ", ".
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += items[i];
  }
  return out;
}

}  // namespace

// All or nothing: a refused request leaves the budget as it was, so a smaller one can still
// succeed later. Comparing first keeps the subtraction from going below zero.
bool Budget::take(std::size_t bytes) {
  if (bytes > left) return false;
  left -= bytes;
  return true;
}

std::optional<Theme> load(const std::filesystem::path& folder, Budget& budget) {
  std::string id = support::utf8::path_text(folder.filename());
  // Nothing is read from a folder whose name is no id, which includes names starting with ".".
  if (!is_id(id)) return std::nullopt;
  const std::optional<std::string> text = read_capped(folder / "theme.json", kManifestLimit);
  // A manifest that cannot be read, or is not UTF-8, means no theme. One that is too large or does
  // not parse still gives a theme, which carries only its id and the problem.
  if (!text) return std::nullopt;
  if (text->size() > kManifestLimit) {
    return unread(
        std::move(id),
        messages::Message("backend.limit").value("subject", "theme.json").value("limit", "1 MiB"));
  }
  if (!support::utf8::valid(*text)) return std::nullopt;
  // The lambda gives KIMBET_TRY a function returning a Result to leave from, since load itself
  // returns an optional.
  auto manifest = [&]() -> Result<Manifest> {
    const json::Value value = KIMBET_TRY(json::parse(*text));
    return json::read<Manifest>(json::kStored, kManifest, value);
  }();
  if (!manifest.ok()) {
    return unread(
        std::move(id),
        messages::Message("backend.themeManifest").value("detail", manifest.error().text()));
  }

  Theme theme;
  std::vector<std::string> refused;
  // Different keys can give the same name, and the later one in the map's order wins: "--ink"
  // sorts before "ink", so the value of "ink" stays.
  for (const auto& [key, value] : manifest.value().tokens) {
    std::string name;
    // is_token_name has to run first, because it fills the name that both branches use.
    if (is_token_name(key, name) && is_colour(value))
      theme.tokens[name] = std::string(support::unicode::trim(value));
    else
      refused.push_back(std::move(name));
  }
  const Fonts& fonts = manifest.value().fonts;
  for (const auto& [given, kept] : {std::pair{&fonts.interface, &theme.fonts.interface},
                                    std::pair{&fonts.writing, &theme.fonts.writing},
                                    std::pair{&fonts.code, &theme.fonts.code}}) {
    // An empty family is kept without complaint, as it is also what a manifest without that member
    // gives. A refused one leaves the theme's own default in place.
    if (given->empty() || is_family_name(*given))
      *kept = *given;
    else
      refused.emplace_back("fonts");
  }
  // A sheet that is missing or unreadable is not reported; the theme simply has no styles of its
  // own.
  if (const std::optional<std::string> sheet = read_capped(folder / "theme.css", kSheetLimit)) {
    if (sheet->size() > kSheetLimit) {
      refused.emplace_back("theme.css");
    } else if (support::utf8::valid(*sheet)) {
      // The budget is charged for the sanitized text, which is what the theme carries, not for the
      // size of the file.
      std::string css = sanitize(*sheet, id);
      if (budget.take(css.size()))
        theme.css = std::move(css);
      else
        refused.emplace_back("theme.css");
    }
  }
  theme.name = shown_name(manifest.value().name, id);
  bool faces_refused = false;
  theme.faces = faces(folder / "fonts", budget, faces_refused);
  if (faces_refused) refused.emplace_back("fonts");
  theme.dark = manifest.value().dark;
  if (!refused.empty())
    theme.problem = messages::Message("backend.themeFields").value("detail", joined(refused));
  // Moved only now, because the sheet and the shown name above still needed the id.
  theme.id = std::move(id);
  return theme;
}

std::vector<Theme> list(const std::filesystem::path& data) {
  const std::filesystem::path folder = data / "themes";
  Budget budget;
  std::vector<Theme> themes;
  std::size_t examined = 0;
  for_each_entry(folder, [&](std::string_view name) {
    const std::filesystem::path path = folder / name;
    const auto status = filesystem::status_of(path);
    // Answering true continues the walk, so plain files and entries without a status do not count
    // towards the folder limit.
    if (!status || !S_ISDIR(status.value().st_mode)) return true;
    ++examined;
    if (std::optional<Theme> theme = load(path, budget)) themes.push_back(std::move(*theme));
    return examined < kFolderLimit;
  });
  std::vector<std::pair<std::string, Theme>> keyed;
  keyed.reserve(themes.size());
  // The lower-case key is made once per theme instead of at each comparison. std::move is only a
  // cast, so the name is read before emplace_back moves the theme.
  for (Theme& theme : themes)
    keyed.emplace_back(support::unicode::to_lower(theme.name), std::move(theme));
  // Stable, so themes whose names differ only in case keep the order of the directory listing.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  themes.clear();
  for (auto& [key, theme] : keyed) themes.push_back(std::move(theme));
  return themes;
}

}  // namespace kimbet::themes
