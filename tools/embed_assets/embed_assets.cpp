// embed_assets FOLDER BLOB: packs the front end's build output FOLDER into the asset blob
// that the program links in (cmake/web_assets.cmake runs it at build time; the table in
// core/src/main/embedded reads it).
//
// Every regular file below FOLDER but source maps (".map") is one asset. Its path is "/"
// and the file's path in FOLDER with "/" separators (a name that is not UTF-8 is refused);
// its bytes are compressed with brotli at quality 11 and a 22-bit window, whether or not
// that makes them smaller. The folder is walked in byte order of the paths. Each ".js" file
// gives a script hash, and each ".html" file a page, which holds the hashes of its inline
// scripts and styles in document order (none when it has none). A hash is the source
// expression "'sha256-<standard base64 of the SHA-256 digest>'" of the file's bytes or of
// the element's text.
//
// The blob. Numbers are unsigned 32-bit little-endian; a span is two numbers, the offset of
// its first byte from the blob's start and its length in bytes.
//   header        "KBASSET1", then the numbers of assets, script hashes, pages and page
//                 hashes
//   assets        each 84 bytes: path span, stored-bytes span, the file's length, and the
//                 SHA-256 of the file as 64 lower-case hexadecimal digits; in strictly rising
//                 byte order of the paths
//   script hashes each 8 bytes: the span of the hash's text; in walk order
//   pages         each 16 bytes: path span, the index of its first page hash and the number
//                 of its page hashes; in strictly rising byte order of the paths
//   page hashes   each 12 bytes: kind (0 script, 1 style), the span of the hash's text; the
//                 first page's, then the next page's, ...
//   texts         the paths and hash texts that the spans name
//   stored bytes  the brotli streams of the assets, in path order
//
// Exits 0 when the blob is written (through a temporary file beside it), 1 with a line on
// standard error when it is not, 2 for wrong arguments.

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "error/result.h"
#include "inline_texts.h"
#include "main/embedded/layout.h"
#include "support/base64.h"
#include "support/sha256.h"
#include "support/utf8.h"

namespace kimbet::tools::embed_assets {
namespace {

namespace fs = std::filesystem;
namespace layout = main::embedded::layout;
using main::embedded::HashKind;

constexpr int kQuality = 11;
constexpr int kWindowBits = 22;

struct File {
  std::string path;  // "/assets/app.js"
  fs::path source;
};

struct Asset {
  std::string path;
  std::string stored;
  std::uint32_t size = 0;
  std::string sha256;
};

struct PageHash {
  HashKind kind;
  std::string source;
};

struct Page {
  std::string path;
  std::vector<PageHash> hashes;
};

struct Packed {
  std::vector<Asset> assets;
  std::vector<std::string> script_hashes;
  std::vector<Page> pages;
};

// The files to embed, in byte order of their paths.
Result<std::vector<File>> files_in(const fs::path& folder) {
  std::vector<File> files;
  std::error_code failure;
  for (fs::recursive_directory_iterator entry(folder, failure), end; !failure && entry != end;
       entry.increment(failure)) {
    if (!entry->is_regular_file(failure) || failure) continue;
    std::string path = "/" + entry->path().lexically_relative(folder).generic_string();
    if (path.ends_with(".map")) continue;
    if (!support::utf8::valid(path)) {
      return error::Error::io(
          fmt::format("{}: the name is not UTF-8", support::utf8::path_text(entry->path())));
    }
    files.push_back({std::move(path), entry->path()});
  }
  if (failure) {
    return error::Error::io(
        fmt::format("{}: {}", support::utf8::path_text(folder), failure.message()));
  }
  std::sort(files.begin(), files.end(),
            [](const File& a, const File& b) { return a.path < b.path; });
  return files;
}

Result<std::string> read(const fs::path& source) {
  std::error_code failure;
  const std::uintmax_t size = fs::file_size(source, failure);
  std::string bytes(failure ? 0 : size, '\0');
  std::ifstream in(source, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (failure || !in || in.peek() != std::ifstream::traits_type::eof()) {
    return error::Error::io(fmt::format("{}: cannot be read", support::utf8::path_text(source)));
  }
  return bytes;
}

Result<std::string> compress(std::string_view bytes, const fs::path& source) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::string stored(size, '\0');
  if (size == 0 || !BrotliEncoderCompress(kQuality, kWindowBits, BROTLI_MODE_GENERIC, bytes.size(),
                                          reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          &size, reinterpret_cast<std::uint8_t*>(stored.data()))) {
    return error::Error::io(
        fmt::format("{}: cannot be compressed", support::utf8::path_text(source)));
  }
  stored.resize(size);
  return stored;
}

// "'sha256-<base64>'": the source expression that allows a script or style of these bytes.
std::string hash_source(std::string_view bytes) {
  return "'sha256-" + support::base64_encode(support::sha256(bytes)) + "'";
}

Result<Packed> pack(const fs::path& folder) {
  Packed packed;
  for (File& file : KIMBET_TRY(files_in(folder))) {
    const std::string bytes = KIMBET_TRY(read(file.source));
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
      return error::Error::io(
          fmt::format("{}: larger than 4 GiB", support::utf8::path_text(file.source)));
    }
    Asset asset{file.path, KIMBET_TRY(compress(bytes, file.source)),
                static_cast<std::uint32_t>(bytes.size()), support::sha256_hex(bytes)};
    if (file.path.ends_with(".js")) packed.script_hashes.push_back(hash_source(bytes));
    if (file.path.ends_with(".html")) {
      Page& page = packed.pages.emplace_back(Page{file.path, {}});
      for (const InlineText& inline_text : inline_texts(bytes)) {
        page.hashes.push_back({inline_text.kind, hash_source(inline_text.text)});
      }
    }
    packed.assets.push_back(std::move(asset));
  }
  return packed;
}

// The blob of the layout above.
Result<std::string> blob(const Packed& packed) {
  std::size_t page_hashes = 0, texts_size = 0, stored_size = 0;
  for (const Asset& asset : packed.assets) {
    texts_size += asset.path.size();
    stored_size += asset.stored.size();
  }
  for (const std::string& hash : packed.script_hashes) texts_size += hash.size();
  for (const Page& page : packed.pages) {
    texts_size += page.path.size();
    page_hashes += page.hashes.size();
    for (const PageHash& hash : page.hashes) texts_size += hash.source.size();
  }
  const std::size_t records_size = layout::kHeaderSize + packed.assets.size() * layout::kAssetSize +
                                   packed.script_hashes.size() * layout::kScriptHashSize +
                                   packed.pages.size() * layout::kPageSize +
                                   page_hashes * layout::kPageHashSize;
  if (records_size + texts_size + stored_size > std::numeric_limits<std::uint32_t>::max()) {
    return error::Error::io("the front end takes more than 4 GiB stored");
  }
  std::string records, texts, stored;
  records.reserve(records_size);
  texts.reserve(texts_size);
  stored.reserve(stored_size);
  const auto text_span = [&](std::string_view text) {
    layout::append_u32(records, static_cast<std::uint32_t>(records_size + texts.size()));
    layout::append_u32(records, static_cast<std::uint32_t>(text.size()));
    texts += text;
  };

  records += layout::kMagic;
  for (const std::size_t count :
       {packed.assets.size(), packed.script_hashes.size(), packed.pages.size(), page_hashes}) {
    layout::append_u32(records, static_cast<std::uint32_t>(count));
  }
  for (const Asset& asset : packed.assets) {
    text_span(asset.path);
    layout::append_u32(records,
                       static_cast<std::uint32_t>(records_size + texts_size + stored.size()));
    layout::append_u32(records, static_cast<std::uint32_t>(asset.stored.size()));
    layout::append_u32(records, asset.size);
    records += asset.sha256;
    stored += asset.stored;
  }
  for (const std::string& hash : packed.script_hashes) text_span(hash);
  std::size_t first_hash = 0;
  for (const Page& page : packed.pages) {
    text_span(page.path);
    layout::append_u32(records, static_cast<std::uint32_t>(first_hash));
    layout::append_u32(records, static_cast<std::uint32_t>(page.hashes.size()));
    first_hash += page.hashes.size();
  }
  for (const Page& page : packed.pages) {
    for (const PageHash& hash : page.hashes) {
      layout::append_u32(records, static_cast<std::uint32_t>(hash.kind));
      text_span(hash.source);
    }
  }
  return records + texts + stored;
}

Status write(const fs::path& target, std::string_view bytes) {
  fs::path temporary = target;
  temporary += ".tmp";
  std::ofstream out(temporary, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    return error::Error::io(
        fmt::format("{}: cannot be written", support::utf8::path_text(temporary)));
  }
  std::error_code failure;
  fs::rename(temporary, target, failure);
  if (failure) {
    return error::Error::io(
        fmt::format("{}: {}", support::utf8::path_text(target), failure.message()));
  }
  return {};
}

Status run(const fs::path& folder, const fs::path& target) {
  const Packed packed = KIMBET_TRY(pack(folder));
  return write(target, KIMBET_TRY(blob(packed)));
}

}  // namespace
}  // namespace kimbet::tools::embed_assets

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets FOLDER BLOB\n";
    return 2;
  }
  const kimbet::Status written = kimbet::tools::embed_assets::run(argv[1], argv[2]);
  if (!written) {
    std::cerr << "embed_assets: " << written.error().display() << '\n';
    return 1;
  }
  return 0;
}
