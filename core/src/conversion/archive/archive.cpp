/*
 * Queues named entries and turns them into ZIP bytes with libzip, without touching the disk.
 * Finishing writes the queue into a growable memory source, closes the archive so that libzip
 * compresses and lays it out, then reads the source back. The queue is left as it was, so
 * finishing can be repeated.
 */
#include "conversion/archive/archive.h"

#include <memory>

#include <zip.h>

namespace kimbet::conversion::archive {
namespace {

// A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below: 0 << 9
// | 1 << 5 | 1 is 33.
constexpr zip_uint16_t kFirstDosDay = 1 << 5 | 1;  // 1980-01-01, the earliest a ZIP can say

struct FreeSource {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, FreeSource>;

error::Error failure(zip_error_t& error) {
  error::Error out = error::Error::io(zip_error_strerror(&error));
  zip_error_fini(&error);
  return out;
}

// The bytes a finished in-memory source holds.
Result<std::string> contents(zip_source_t* source) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_open(source) < 0) return failure(*zip_source_error(source));
  std::string bytes;
  if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
    bytes.resize(stat.size);
    const zip_int64_t got = zip_source_read(source, bytes.data(), bytes.size());
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
      zip_source_close(source);
      return error::Error::io("the archive could not be read back");
    }
  }
  zip_source_close(source);
  return bytes;
}

}  // namespace

void Archive::add(std::string name, std::string bytes, bool deflate) {
  entries_.push_back({std::move(name), std::move(bytes), deflate});
}

Result<std::string> Archive::finish() const {
  zip_error_t error;
  zip_error_init(&error);
  const Source source(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!source) return failure(error);
  zip_t* archive = zip_open_from_source(source.get(), ZIP_TRUNCATE, &error);
  if (!archive) return failure(error);
  zip_source_keep(source.get());  // still ours once the archive is closed
  for (const Entry& entry : entries_) {
    // The final 0 leaves the bytes with the entry: libzip reads them as late as zip_close, so
    // entries_ must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    const zip_int64_t index =
        data ? zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // A failed add leaves the data source with the caller; a successful one hands it to the
      // archive.
      zip_source_free(data);
      error::Error out = error::Error::io(zip_strerror(archive));
      zip_discard(archive);
      return out;
    }
    const auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(archive, at, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    zip_file_set_dostime(archive, at, 0, kFirstDosDay, 0);
  }
  if (zip_close(archive) < 0) {
    error::Error out = error::Error::io(zip_strerror(archive));
    zip_discard(archive);
    return out;
  }
  return contents(source.get());
}

}  // namespace kimbet::conversion::archive
