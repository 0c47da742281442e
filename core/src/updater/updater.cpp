/*
 * Finds, downloads and installs a newer version of the program. check fetches the index into
 * memory and read_index compares versions, yielding an Update or nothing. install streams the
 * package into a temporary file beside the target while hashing it, and renames it over the target
 * once the signature verifies. with_arguments and answer translate between JSON and these types.
 */
#include "updater/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>

#include "filesystem/status.h"
#include "filesystem/temporary.h"
#include "support/base64.h"
#include "updater/http.h"
#include "updater/minisign.h"
#include "updater/version.h"

namespace kimbet::updater {
namespace {

// The index is gathered in memory, so its limit is small; the package goes to disk piece by piece
// and may be far larger.
constexpr std::uint64_t kIndexLimit = 1024 * 1024;
constexpr std::uint64_t kPackageLimit = 512ull * 1024 * 1024;
constexpr std::chrono::milliseconds kConnectTimeout{30'000};

error::Error broken_index(const std::string& why) {
  return error::Error::invalid("update index: " + why);
}

// The string member `name` of `object`; none when it is missing; an error when it is
// something else than a string.
Result<std::optional<std::string>> string_member(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  // An explicit null counts as missing, so an index may write "notes": null.
  if (found == object.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return broken_index(std::string("\"") + name + "\" is not a text");
  return std::optional<std::string>(found->get<std::string>());
}

Result<std::string> required_member(const nlohmann::json& object, const char* name) {
  auto member = string_member(object, name);
  if (!member.ok()) return std::move(member).error();
  // The outer dereference in `**member` below opens the Result, the inner one the optional, which
  // this line has shown to be filled.
  if (!*member) return broken_index(std::string("\"") + name + "\" is missing");
  return std::move(**member);
}

Result<std::optional<Update>> read_index(const Config& config, std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value instead of a throw.
  const auto index = nlohmann::json::parse(text, nullptr, false);
  if (index.is_discarded()) return broken_index("not JSON");
  if (!index.is_object()) return broken_index("not a JSON object");
  auto version = required_member(index, "version");
  if (!version.ok()) return std::move(version).error();
  const auto offered = read_version(*version);
  if (!offered) return broken_index("\"" + *version + "\" is not a version");
  const auto running = read_version(config.current_version);
  if (!running) return error::Error::invalid("\"" + config.current_version + "\" is not a version");
  // An equal or older version ends here with no update and no error, before the platforms are
  // looked at. With 0.5.1 running, an index offering 0.5.1 succeeds even if it has no entry for
  // this platform.
  if (*offered <= *running) return std::optional<Update>();

  const auto platforms = index.find("platforms");
  if (platforms == index.end() || !platforms->is_object())
    return broken_index("\"platforms\" is not an object");
  const auto entry = platforms->find(config.platform);
  if (entry == platforms->end() || !entry->is_object())
    return broken_index("no entry for " + config.platform);
  auto url = required_member(*entry, "url");
  if (!url.ok()) return std::move(url).error();
  auto signature = required_member(*entry, "signature");
  if (!signature.ok()) return std::move(signature).error();
  // The member is the base64 of a whole signature file, so Update holds that file's text, ready
  // for minisign::read_signature, which decodes the base64 lines inside it.
  auto decoded = support::base64_decode(*signature);
  if (!decoded) return broken_index("\"signature\" is not base64");
  auto date = string_member(index, "pub_date");
  if (!date.ok()) return std::move(date).error();
  auto notes = string_member(index, "notes");
  if (!notes.ok()) return std::move(notes).error();
  return std::optional<Update>(Update{.version = std::move(*version),
                                      .current_version = config.current_version,
                                      .date = std::move(*date),
                                      .notes = std::move(*notes),
                                      .url = std::move(*url),
                                      .signature = std::move(*decoded)});
}

// The last system failure, on the file at `path`.
error::Error file_failure(const std::filesystem::path& path) {
  // Reads errno, so it must be called right after the failing call, before another one can
  // overwrite it.
  return error::Error::io("update file " + path.string() + ": " + std::strerror(errno));
}

// The package on its way in: one of our temporary files beside the target (so an
// interrupted update leaves what the next sweep of that folder removes), removed unless it
// was renamed over the target.
class Staged {
 public:
  explicit Staged(const std::filesystem::path& target) {
    // Sharing the target's folder keeps both names on one file system, which rename needs. A
    // constructor has no status to return, so on failure file_ stays empty and opened() tells.
    auto made = filesystem::create_temporary(target.parent_path());
    if (!made.ok()) return;
    path_ = made.value().path.string();
    file_ = std::move(made.value().file);
  }
  ~Staged() {
    // After the rename path_ no longer names our file, so there is nothing left to remove.
    if (file_ && !renamed_) ::unlink(path_.c_str());
  }
  Staged(const Staged&) = delete;
  Staged& operator=(const Staged&) = delete;

  bool opened() const { return static_cast<bool>(file_); }
  const std::string& path() const { return path_; }

  Status write(std::string_view bytes) {
    // write may take fewer bytes than offered: if 4 of 10 are taken, the loop goes on with the
    // other 6. An interrupted call is repeated unchanged.
    while (!bytes.empty()) {
      const auto written = ::write(file_.get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return file_failure(path_);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

  // Gives the file `mode`, flushes it, renames it over `target` and flushes the folder.
  Status replace(const std::filesystem::path& target, mode_t mode) {
    // The contents must be on disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    if (::fchmod(file_.get(), mode) != 0 || ::fsync(file_.get()) != 0) return file_failure(path_);
    if (::rename(path_.c_str(), target.c_str()) != 0) return file_failure(target);
    renamed_ = true;
    // The new file is already in place here, so failing to open or flush the folder is not
    // reported; the flush just makes the rename itself last through a crash.
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
    return {};
  }

 private:
  std::string path_;
  filesystem::Descriptor file_;
  bool renamed_ = false;
};

}  // namespace

Result<std::optional<Update>> check(const Config& config) {
  std::string text;
  const http::Options options{.proxy = config.proxy,
                              .connect_timeout = kConnectTimeout,
                              .timeout = config.timeout,
                              .max_bytes = kIndexLimit,
                              .announced = {}};
  auto fetched = http::get(config.endpoint, options, "update index", [&](std::string_view piece) {
    // http::get stops at kIndexLimit, which bounds how far this string grows.
    text.append(piece);
    return Status();
  });
  if (!fetched.ok()) return std::move(fetched).error();
  return read_index(config, text);
}

Status install(const Config& config, const Update& update, const std::filesystem::path& target,
               const Progress& progress) {
  std::error_code failure;
  // Links are resolved first, so that the rename replaces the file a link points to and not the
  // link, and the temporary file lands in the real file's folder.
  const auto real = std::filesystem::canonical(target, failure);
  const auto status = filesystem::regular_status_of(real);
  if (failure || !status)
    return error::Error::invalid("update target " + target.string() +
                                 " is not a file that can be replaced");
  // Key and signature are read and their ids compared before anything is fetched, so a mismatch
  // costs no download and creates no temporary file.
  const auto key_text = support::base64_decode(config.public_key);
  if (!key_text) return error::Error::invalid("public key: not base64");
  auto key = minisign::read_public_key(*key_text);
  if (!key.ok()) return std::move(key).error();
  auto signature = minisign::read_signature(update.signature);
  if (!signature.ok()) return std::move(signature).error();
  if (auto same = minisign::same_key(*key, *signature); !same.ok()) return same;

  Staged staged(real);
  if (!staged.opened()) return file_failure(real);
  minisign::Prehash prehash;
  // config.timeout applies to the index alone; without a timeout, http::get ends a stalled
  // download by its low-speed rule.
  const http::Options options{.proxy = config.proxy,
                              .connect_timeout = kConnectTimeout,
                              .timeout = std::nullopt,
                              .max_bytes = kPackageLimit,
                              .announced = progress.started};
  auto downloaded = http::get(update.url, options, "update package", [&](std::string_view piece) {
    if (progress.piece) progress.piece(piece.size());
    // The digest is fed the same pieces that are written, so the file need not be read again for
    // the check.
    prehash.update(piece);
    return staged.write(piece);
  });
  if (!downloaded.ok()) return downloaded;
  // This must stay ahead of replace. On failure the return destroys `staged`, which deletes the
  // temporary file and leaves the target as it was.
  auto verified = minisign::verify(*key, *signature, prehash.finish());
  if (!verified.ok()) return verified;
  // The mask strips the file type and keeps the old file's permission bits: 0100755 becomes 0755.
  return staged.replace(real, status.value().st_mode & 07777);
}

Status download_and_install(const Config& config, const std::filesystem::path& target,
                            const Progress& progress) {
  auto found = check(config);
  if (!found.ok()) return std::move(found).error();
  // Having nothing newer is a success too, so the caller cannot tell it from a finished
  // installation by the status.
  if (!*found) return {};
  return install(config, **found, target, progress);
}

Result<Config> with_arguments(Config config, const nlohmann::json& arguments) {
  if (arguments.is_null()) return config;
  if (!arguments.is_object()) return error::Error::invalid("updater: arguments are not an object");
  if (const auto timeout = arguments.find("timeout"); timeout != arguments.end()) {
    // A null, negative, fractional or zero timeout is refused; leaving the member out keeps the
    // configured one.
    if (!timeout->is_number_unsigned() || timeout->get<std::uint64_t>() == 0)
      return error::Error::invalid("updater: \"timeout\" is not a whole number of milliseconds");
    config.timeout = std::chrono::milliseconds(timeout->get<std::uint64_t>());
  }
  if (const auto proxy = arguments.find("proxy"); proxy != arguments.end()) {
    if (!proxy->is_string()) return error::Error::invalid("updater: \"proxy\" is not a text");
    config.proxy = proxy->get<std::string>();
  }
  return config;
}

nlohmann::json answer(const std::optional<Update>& update) {
  // No update is answered with a plain JSON null. Otherwise the notes go out as "body", while the
  // URL and signature are left out.
  if (!update) return nullptr;
  auto text_or_null = [](const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
  };
  return nlohmann::json{{"version", update->version},
                        {"currentVersion", update->current_version},
                        {"date", text_or_null(update->date)},
                        {"body", text_or_null(update->notes)}};
}

}  // namespace kimbet::updater
