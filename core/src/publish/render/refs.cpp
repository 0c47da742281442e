/*
 * Swaps the picture addresses in a document's node tree for numbered placeholders and records what
 * can be learned about each picture. `collect_images` walks the tree and passes each address to
 * `find`, which tries it as a data URL, then as a web address, then as a local file. Only the last
 * kind is looked up on disk. The growing list also supplies the numbers, so the recursion must
 * share one list.
 */
#include "publish/render/refs.h"

#include <array>
#include <fstream>
#include <system_error>

#include "assets/resolve.h"
#include "filesystem/read.h"

namespace kimbet::publish::render {
namespace {

constexpr std::array<std::string_view, 4> kDataTypes = {"image/png", "image/jpeg", "image/gif",
                                                        "image/webp"};

// What the file's metadata and first bytes tell; a file that cannot be read tells nothing.
void read_file(ImageRef& ref) {
  std::error_code failed;
  const auto size = std::filesystem::file_size(*ref.path, failed);
  if (failed) return;
  std::ifstream in(*ref.path, std::ios::binary);
  if (!in) return;
  std::array<char, 16> head{};
  in.read(head.data(), head.size());
  // A file shorter than 16 bytes sets the stream's end and fail flags but not its bad flag, so it
  // passes here and the bytes actually read are sniffed.
  if (in.bad()) return;
  const auto mime = sniff(std::string_view(head.data(), static_cast<std::size_t>(in.gcount())));
  if (mime) ref.mime = std::string(*mime);
  // Set only once the file has been opened and read, so an unreadable file leaves both its type
  // and its size unset.
  ref.bytes = size;
}

}  // namespace

std::optional<std::string_view> sniff(std::string_view bytes) {
  const auto format = filesystem::picture_format(bytes);
  if (!format) return std::nullopt;
  return format->mime;
}

ImageRef find(Engine& engine, const document::Document& document, std::uint64_t index,
              std::string_view address, std::string_view alt) {
  ImageRef ref;
  ref.placeholder = std::string(kImagePrefix) + std::to_string(index);
  ref.src = std::string(address);
  ref.alt = std::string(alt);
  ref.index = index;
  constexpr std::string_view kData = "data:";
  // Tested before "://" because the content of a data URL, such as an inline SVG with its
  // namespace, can hold those characters itself.
  if (address.size() > 4 && address.starts_with(kData)) {
    const auto media = address.substr(kData.size());
    for (const auto type : kDataTypes) {
      // A prefix is enough, since parameters such as ";base64" may follow the type; a type outside
      // the list leaves `mime` empty.
      if (media.starts_with(type)) {
        ref.mime = std::string(type);
        break;
      }
    }
    const auto comma = address.find(',');
    const std::size_t counted = comma == address.npos ? address.size() : address.size() - comma;
    // Base64 packs three bytes into four characters: for "data:image/png;base64,AAAA" the comma
    // and four characters count 5, and 5 * 3 / 4 gives 3.
    ref.bytes = counted * 3 / 4;
    ref.data = std::string(address);
    return ref;
  }
  if (address.find("://") != address.npos) {
    ref.url = std::string(address);
    return ref;
  }
  auto resolved = assets::resolve(engine, document, address);
  if (!resolved) return ref;
  ref.path = std::move(*resolved);
  read_file(ref);
  return ref;
}

const ImageRef* find_ref(std::span<const ImageRef> refs, std::string_view placeholder) {
  for (const auto& ref : refs) {
    if (ref.placeholder == placeholder) return &ref;
  }
  return nullptr;
}

void collect_images(std::vector<conversion::model::Node>& nodes, Engine& engine,
                    const document::Document& document, std::vector<ImageRef>& refs) {
  using conversion::model::Kind;
  for (auto& node : nodes) {
    if (node.kind() == Kind::Image) {
      // A list that already holds two references makes the next picture number 3, so numbers stay
      // unique across calls that share the list.
      auto ref = find(engine, document, refs.size() + 1, node.link().destination,
                      conversion::model::plain(node.children()));
      // The placeholder must be copied out before `ref` is moved into the list on the next line.
      node.link().destination = ref.placeholder;
      refs.push_back(std::move(ref));
    }
    if (node.is_container()) collect_images(node.children(), engine, document, refs);
  }
}

}  // namespace kimbet::publish::render
