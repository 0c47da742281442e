/*
 * Inflates a ZIP archive held in memory into a map from entry name to content. libzip reads the
 * caller's bytes through a source, the entry count is checked before anything is inflated, and
 * each entry is then read in chunks against one running total. A failure returns early, and the
 * smart pointers release the open entry first and the archive after it.
 */
#include "conversion/word/unpack.h"

#include <algorithm>
#include <memory>

#include <zip.h>

#include "conversion/word/word.h"

namespace kimbet::conversion::word {
namespace {

constexpr std::size_t kChunk = 1 << 16;

struct CloseArchive {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct CloseEntry {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

error::Error library_failure(zip_error_t& error) {
  // The message may be held by `error`, so it is read before the error is released.
  error::Error out = failed(zip_error_strerror(&error));
  zip_error_fini(&error);
  return out;
}

error::Error over(std::string subject, std::string limit) {
  return messages::Message("backend.limit")
      .label("subject", std::move(subject))
      .value("limit", std::move(limit));
}

}  // namespace

Result<Entries> unpack(std::string_view bytes, std::uint64_t& inflated) {
  inflated = 0;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller, so `bytes` must stay valid until the archive is
  // closed.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return library_failure(error);
  const std::unique_ptr<zip_t, CloseArchive> archive(
      zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    // The archive takes over the source only when it opens; after a failure the source is still
    // ours to free.
    zip_source_free(source);
    return library_failure(error);
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > kArchiveEntries)
    return over("backend.archiveItems", "2048");

  Entries entries;
  std::string chunk(kChunk, '\0');
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    const std::unique_ptr<zip_file_t, CloseEntry> entry(zip_fopen_index(archive.get(), index, 0));
    if (!entry) return failed(zip_strerror(archive.get()));
    // An entry without a name is still inflated and counted, but not kept.
    const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    std::string content;
    for (;;) {
      // One byte past what is left is enough to tell that the limit is crossed.
      const std::uint64_t left = kArchiveBytes - inflated + 1;
      // With exactly 104,857,600 bytes inflated, `left` is 1: a read of 0 bytes then ends the
      // entry normally, while one more byte crosses the limit.
      const auto want = static_cast<zip_uint64_t>(std::min<std::uint64_t>(kChunk, left));
      const zip_int64_t got = zip_fread(entry.get(), chunk.data(), want);
      if (got < 0) return failed(zip_file_strerror(entry.get()));
      if (got == 0) break;
      inflated += static_cast<std::uint64_t>(got);
      if (inflated > kArchiveBytes) return over("backend.archiveSize", "100 MiB");
      content.append(chunk.data(), static_cast<std::size_t>(got));
    }
    // A name given twice keeps its first entry, as readers that look names up do.
    if (name) entries.emplace(name, std::move(content));
  }
  return entries;
}

}  // namespace kimbet::conversion::word
