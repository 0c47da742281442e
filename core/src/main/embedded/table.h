#pragma once
// The table of front-end assets: a view of the blob that the build packs from the front
// end's output folder and links into the program. Nothing is copied out of the blob.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "main/embedded/layout.h"

namespace kimbet::main::embedded {

// One file of the front end, as stored.
struct Asset {
  std::string_view path;    // "/" and the file's path in the folder: "/assets/app.js"
  std::string_view stored;  // its bytes as one brotli stream
  std::uint32_t size;       // the length of the file
  std::string_view sha256;  // the digest of the file, 64 lower-case hexadecimal digits
};

// A source expression of the content-security policy, "'sha256-<base64 digest>'".
struct Hash {
  HashKind kind;
  std::string_view source;
};

class Table {
 public:
  // Checks the whole index of `blob` (every span inside the blob, asset and page paths in
  // strictly rising byte order, known hash kinds) and refers to it: the blob must outlive
  // the table. Io "damaged asset table: ..." when it is not such a blob.
  static Result<Table> open(std::string_view blob);

  // The asset whose path equals `path` byte for byte, or none.
  std::optional<Asset> find(std::string_view path) const;

  // The hash of every script asset, in the order the build walked the folder, followed by
  // the hashes of the inline scripts and styles of the page `path` (none when it is no page).
  std::vector<Hash> page_hashes(std::string_view path) const;

  // The number of assets.
  std::size_t size() const { return assets_.count; }

 private:
  // Records of one kind, `count` of them, each `size` bytes, the first at `first`.
  struct Records {
    const char* first = nullptr;
    std::size_t count = 0;
    std::size_t size = 0;
    const char* operator[](std::size_t index) const { return first + index * size; }
  };

  Table() = default;
  // The bytes of the span stored at `at`, which must lie in the blob.
  std::string_view span(const char* at) const;
  // The index of the record whose leading path span equals `path`, or none.
  std::optional<std::size_t> find_record(const Records& records, std::string_view path) const;

  std::string_view blob_;
  Records assets_, script_hashes_, pages_, page_hashes_;
};

}  // namespace kimbet::main::embedded
