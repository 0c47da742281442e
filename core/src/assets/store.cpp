/*
 * Writes pictures into an "assets" folder without replacing anything, and reads picture files
 * under a size limit. store takes the extension from the bytes and the stem from clean_stem, then
 * tries the names a Candidates object offers until write_new accepts one. The look at the disk in
 * Candidates only skips names already in use; write_new decides, so a name taken in between costs
 * an attempt and not a file.
 */
#include "assets/store.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "filesystem/read.h"
#include "filesystem/read_bytes.h"
#include "filesystem/write.h"
#include "support/utf8.h"
#include "support/uuid.h"

namespace kimbet::assets {
namespace {

constexpr std::size_t kStemCharacters = 80;
// A file name holds at most 255 bytes; the stem leaves room for "-", eight hex digits or a
// number, and the extension after it.
constexpr std::size_t kStemBytes = 200;
constexpr int kAttempts = 100;
constexpr int kLastNumber = 100'000;
// "%" is refused because resolve decodes links: a file stored as "a%41.png" would be looked up as
// "aA.png".
constexpr std::u32string_view kRefused = U"/\\:*?\"<>|#%";

bool dropped(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || kRefused.find(c) != std::u32string_view::npos;
}

// A dangling symbolic link counts as an entry. A failed look counts as none, which leaves the
// answer to write_new.
bool entry_exists(const std::filesystem::path& path) {
  std::error_code failure;
  return std::filesystem::exists(std::filesystem::symlink_status(path, failure)) && !failure;
}

// The names of the attempts of one store, in order.
class Candidates {
 public:
  Candidates(std::filesystem::path folder, std::string stem, std::string_view extension,
             bool numbered)
      : folder_(std::move(folder)),
        stem_(std::move(stem)),
        extension_(extension),
        numbered_(numbered) {}

  std::string next() {
    if (numbered_) {
      std::string name;
      do {
        // Moves on before each look, so numbers are not offered again: with "shot-1.png" and
        // "shot-2.png" present the first call gives "shot-3.png", and the next starts at 4. At
        // kLastNumber the loop ends without a look, and further calls repeat that name.
        number_ = std::min(number_ + 1, kLastNumber);
        name = fmt::format("{}-{}.{}", stem_, number_, extension_);
      } while (number_ < kLastNumber && entry_exists(folder_ / name));
      return name;
    }
    if (first_) {
      first_ = false;
      return fmt::format("{}.{}", stem_, extension_);
    }
    return fmt::format("{}-{}.{}", stem_, support::uuid_v4().substr(0, 8), extension_);
  }

 private:
  std::filesystem::path folder_;
  std::string stem_;
  // A view, so its text must outlive the object; in store it comes from format, which is declared
  // earlier.
  std::string_view extension_;
  bool numbered_;
  bool first_ = true;
  int number_ = 0;
};

}  // namespace

std::string clean_stem(std::string_view name) {
  const std::string component = std::filesystem::path(name).filename().string();
  if (component.empty() || component == "." || component == "..") return "image";
  // "a.tar.png" gives "a.tar"; ".png" stays whole here and loses its dot in the final trim, giving
  // "png".
  const std::size_t dot = component.rfind('.');
  const std::string_view stem = dot == 0 || dot == std::string::npos
                                    ? std::string_view(component)
                                    : std::string_view(component).substr(0, dot);
  if (!support::utf8::valid(stem)) return "image";
  std::string kept;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < stem.size() && characters < kStemCharacters;) {
    const char32_t c = support::utf8::next(stem, at);
    if (dropped(c)) continue;
    std::string encoded;
    support::utf8::append(encoded, c);
    // Stops before a character that would not fit whole: of 60 four-byte characters, 50 fill the
    // 200 bytes and the 51st ends the loop.
    if (kept.size() + encoded.size() > kStemBytes) break;
    kept += encoded;
    ++characters;
  }
  // Trimmed after the cut, so a space or dot left at the end by cutting goes too.
  const std::size_t begin = kept.find_first_not_of(" .");
  if (begin == std::string::npos) return "image";
  return kept.substr(begin, kept.find_last_not_of(" .") + 1 - begin);
}

Result<ImageAsset> store(const std::filesystem::path& base, std::string_view name,
                         std::string_view bytes, bool numbered) {
  const auto format = filesystem::picture_format(bytes);
  if (!format) return messages::Message("backend.imageFormats");
  const std::filesystem::path folder = base / "assets";
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) return error::Error::from_io_error(failure);
  Candidates candidates(folder, clean_stem(name), format->extension, numbered);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string candidate = candidates.next();
    // False means the name is taken and the next is tried; other failures return at once. Braces
    // evaluate left to right, so the link copies the name before it is moved.
    if (KIMBET_TRY(filesystem::write_new(folder / candidate, bytes)))
      return ImageAsset{"assets/" + candidate, std::move(candidate)};
  }
  return messages::Message("backend.uniqueName");
}

Result<std::string> read(const std::filesystem::path& path) {
  const auto open =
      KIMBET_TRY(filesystem::reading::open_regular(path, error::Error::io("not a regular file")));
  // One byte beyond the limit is asked for, so that a file of exactly 8,388,608 bytes can be told
  // from a longer one without reading the rest.
  std::string bytes = KIMBET_TRY(filesystem::reading::read_up_to(
      open.file.get(), kPictureLimit + 1, static_cast<std::size_t>(open.size)));
  if (bytes.size() > kPictureLimit) return messages::Message("ui.imageLimit");
  return bytes;
}

// store adds its own "assets" below this, so a picture ends up at data/assets/{id}/assets/{name}.
std::filesystem::path untitled_folder(const std::filesystem::path& data, std::string_view id) {
  return data / "assets" / std::string(id);
}

}  // namespace kimbet::assets
