/*
 * Decides how each picture of a publication travels and rewrites the tree to match. apply first
 * settles a placement per reference, then trims the embedded ones to the budget, numbers the
 * steps, and maps the tree bottom-up, looking each img up by its placeholder. The placements and
 * the references are parallel lists sharing one index throughout. Separately, png turns a single
 * addressed picture into PNG bytes, using the same bounded file reader that sizing uses.
 */
#include "publish/images/images.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <unordered_map>

#include "assets/resolve.h"
#include "filesystem/read.h"
#include "publish/dom/walk.h"
#include "support/base64.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::images {
namespace {

constexpr std::uint64_t kEmbedMost = 8'388'608;
constexpr std::uint64_t kPngBytesMost = 33'554'432;
// Four base64 characters carry three bytes, so this is 33,554,432 * 4 / 3 rounded down: text
// within it cannot decode to more than kPngBytesMost.
constexpr std::size_t kBase64Most = 44'739'242;
constexpr std::uint64_t kPixelsMost = 33'554'432;
// Enough of a file for any header the picture reader reads, a JPEG's metadata before its
// frame header included.
constexpr std::size_t kHeaderBytes = 1 << 20;
constexpr std::string_view kBase64Marker = ";base64,";
constexpr std::string_view kStepAttr = "data-kimbet-step";

// The decision for one reference. `data` is set only for Embedded; `step` stays empty until apply
// numbers the steps, after the budget has been applied.
struct Placed {
  Placement placement = Placement::Missing;
  std::optional<std::string> data;  // the data URL of an embedded picture
  std::optional<std::uint64_t> step;
};

Placed place(const render::ImageRef& ref, preset::Strategy strategy, preset::Strategy local,
             Losses& losses) {
  if (ref.url) {
    if (strategy != preset::Strategy::KeepUrl) losses.add(LossKind::ImagesRemote);
    return {Placement::Url, {}, {}};
  }
  if ((!ref.path && !ref.data) || !ref.mime) {
    losses.add(LossKind::ImagesMissing, ref.src);
    return {};
  }
  // Tested before the size, so under steps a large picture is not reported as a loss: it would
  // have been a step anyway.
  if (local == preset::Strategy::Steps) return {Placement::Step, {}, {}};
  if (ref.bytes > kEmbedMost) {
    losses.add(LossKind::ImagesSteps, ref.src);
    return {Placement::Step, {}, {}};
  }
  // A data URL already at hand wins over the path, and no file is read.
  if (ref.data) return {Placement::Embedded, ref.data, {}};
  auto read = filesystem::image(std::nullopt, support::utf8::path_text(*ref.path));
  if (!read) {
    losses.add(LossKind::ImagesMissing, ref.src);
    return {};
  }
  return {Placement::Embedded, std::move(*read), {}};
}

// The longest embedded data URLs (the later of equal ones first) become steps until the
// rest fit the budget.
void keep_to_budget(std::vector<Placed>& placed, std::span<const render::ImageRef> refs,
                    std::uint64_t budget, Losses& losses) {
  std::vector<std::size_t> embedded;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].placement != Placement::Embedded) continue;
    embedded.push_back(i);
    // The budget counts the length of the data URL text, not the bytes of the picture it encodes.
    total += placed[i].data->size();
  }
  // Longest first, higher index first among equals. Lengths 5, 9, 9 give the order 2, 1, 0; with a
  // budget of 15 the total of 23 drops to 14 after index 2 alone, and the other two stay embedded.
  std::sort(embedded.begin(), embedded.end(), [&placed](std::size_t a, std::size_t b) {
    const auto la = placed[a].data->size();
    const auto lb = placed[b].data->size();
    return la != lb ? la > lb : a > b;
  });
  for (auto at = embedded.begin(); total > budget && at != embedded.end(); ++at) {
    total -= placed[*at].data->size();
    placed[*at] = {Placement::Step, {}, {}};
    losses.add(LossKind::ImagesSteps, refs[*at].src);
  }
}

// White space around a picture does not count as content when a paragraph is judged.
bool significant(const dom::Node& node) {
  if (node.element()) return true;
  return !support::unicode::trim(*node.text()).empty();
}

// The mapper given to dom::map. Since children are mapped first, image() has already replaced an
// img when paragraph() sees the p around it, and the step attribute carries that fact from one to
// the other. It borrows the references, placements and texts, so it must not outlive the apply
// call.
struct Rewrite {
  std::span<const render::ImageRef> refs;
  const std::vector<Placed>& placed;
  std::unordered_map<std::string_view, std::size_t> by_placeholder;
  std::string_view mark;
  std::string_view faint;
  std::uint32_t column;

  dom::Nodes image(dom::Element img) const {
    const auto src = img.attr("src");
    if (!src) return {std::move(img)};
    const auto found = by_placeholder.find(*src);
    // An img that no reference claims stays exactly as it was.
    if (found == by_placeholder.end()) return {std::move(img)};
    const auto& ref = refs[found->second];
    const auto& place = placed[found->second];
    switch (place.placement) {
      case Placement::Missing:
        return {};
      case Placement::Url:
        img.set_attr("src", ref.url.value_or(""));
        return {std::move(img)};
      case Placement::Step: {
        dom::Element span("span");
        // Marks the span for paragraph(); apply removes the attribute once the whole tree is
        // mapped.
        span.set_attr(std::string(kStepAttr), std::to_string(*place.step));
        span.children.emplace_back(step_mark(mark, *place.step));
        return {std::move(span)};
      }
      case Placement::Embedded:
        break;
    }
    if (const auto size = dimensions(ref, *place.data); size && size->width > column) {
      // Multiplied in 64 bits, then divided rounding down: a 1200 by 801 picture in a column of
      // 600 gets height 400. A very flat one, 5000 by 2, would come to 0 and is raised to 1.
      // Pictures that fit, or whose size cannot be read, keep the width and height they had.
      const std::uint64_t height = static_cast<std::uint64_t>(column) * size->height / size->width;
      img.set_attr("width", std::to_string(column));
      img.set_attr("height", std::to_string(std::max<std::uint64_t>(1, height)));
    }
    img.set_attr("src", *place.data);
    return {std::move(img)};
  }

  dom::Nodes paragraph(dom::Element p) const {
    const dom::Node* only = nullptr;
    std::size_t count = 0;
    for (const auto& child : p.children) {
      if (!significant(child)) continue;
      ++count;
      only = &child;
    }
    if (count == 0) return {};
    // Only a direct child carrying the step attribute counts; a step span nested in a link or
    // emphasis leaves the paragraph as it is.
    if (count > 1 || !only->element() || !only->element()->attr(kStepAttr)) return {std::move(p)};
    dom::Element centred("p");
    centred.set_attr("style", "text-align:center;color:" + std::string(faint) +
                                  ";margin:12pt 0;letter-spacing:.05em");
    // The span's children move up without the span, and the old paragraph's own attributes are
    // dropped with it.
    centred.children = only->element()->children;
    return {std::move(centred)};
  }

  dom::Nodes operator()(dom::Element element) const {
    if (element.name == "img") return image(std::move(element));
    if (element.name == "p") return paragraph(std::move(element));
    return {std::move(element)};
  }
};

// Reads at most `most` bytes from the start. A shorter file is no error: the read then stops at
// the end of the file, which does not set the bad state, and the buffer is cut to the count
// actually read.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t most) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return error::Error::io(support::utf8::path_text(path) + ": cannot be opened");
  std::string bytes(most, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return error::Error::io(support::utf8::path_text(path) + ": cannot be read");
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

error::Error bad_data() {
  return messages::Message("backend.invalid").label("subject", "backend.imageData");
}

}  // namespace

Applied apply(dom::Nodes nodes, std::span<const render::ImageRef> refs, preset::Strategy strategy,
              const preset::Preset& preset, std::string_view mark, std::string_view faint,
              Losses& losses) {
  const auto local = strategy == preset::Strategy::KeepUrl ? preset.image_fallback : strategy;
  std::vector<Placed> placed;
  placed.reserve(refs.size());
  for (const auto& ref : refs) placed.push_back(place(ref, strategy, local, losses));
  // Must come before the numbering, since it can turn embedded pictures into steps.
  keep_to_budget(placed, refs, preset.embed_budget, losses);

  Applied applied;
  std::uint64_t steps = 0;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    // Counts steps only: placements Step, Embedded, Step get 1, none and 2, so the writer sees no
    // gaps.
    if (placed[i].placement == Placement::Step) placed[i].step = ++steps;
    const auto& ref = refs[i];
    applied.images.push_back(
        {ref.index, placed[i].step, ref.src, ref.alt, placed[i].placement, ref.mime, ref.bytes});
  }

  Rewrite rewrite{refs, placed, {}, mark, faint, preset.preview.width - 2 * preset.preview.padding};
  // Filled from the back so that, when two references share a placeholder, the first one is
  // written last and wins.
  for (std::size_t i = refs.size(); i-- > 0;) rewrite.by_placeholder[refs[i].placeholder] = i;
  applied.nodes = dom::map(std::move(nodes), [&rewrite](dom::Element e) { return rewrite(e); });
  // The marker has served its purpose once paragraph() has run, and must not reach the published
  // HTML.
  dom::each_mut(applied.nodes, [](dom::Element& element) { element.remove_attr(kStepAttr); });
  return applied;
}

// The file is preferred even when a data URL is passed, and only its first kHeaderBytes are read;
// the data URL branch decodes the whole text. Every failure becomes none, which image() takes as
// "leave the size alone".
std::optional<pictures::Size> dimensions(const render::ImageRef& ref, std::string_view data_url) {
  std::string bytes;
  if (ref.path) {
    auto read = read_file(*ref.path, kHeaderBytes);
    if (!read) return std::nullopt;
    bytes = std::move(*read);
  } else {
    const auto marker = data_url.find(kBase64Marker);
    if (marker == data_url.npos) return std::nullopt;
    auto decoded = support::base64_decode(data_url.substr(marker + kBase64Marker.size()));
    if (!decoded) return std::nullopt;
    bytes = std::move(*decoded);
  }
  auto size = pictures::dimensions(bytes);
  if (!size) return std::nullopt;
  return *size;
}

Result<std::string> png(Engine& engine, const document::Document& document,
                        std::string_view address) {
  constexpr std::string_view kDataImage = "data:image/";
  std::string bytes;
  if (address.starts_with(kDataImage)) {
    const auto rest = address.substr(kDataImage.size());
    const auto marker = rest.find(kBase64Marker);
    if (marker == rest.npos) return bad_data();
    const auto text = rest.substr(marker + kBase64Marker.size());
    // Checked on the text, so an oversized picture is refused before anything is decoded.
    if (text.size() > kBase64Most) return messages::Message("ui.imageLimit");
    auto decoded = support::base64_decode(text);
    if (!decoded) return bad_data();
    bytes = std::move(*decoded);
  } else if (address.find("://") != address.npos) {
    // Any address containing "://" ends here, whatever its scheme.
    return bad_data();
  } else {
    const auto path = KIMBET_TRY(assets::resolve(engine, document, address));
    // One byte beyond the limit is requested, so a file of exactly the limit passes while a longer
    // one shows up as too large without being read whole.
    bytes = KIMBET_TRY(read_file(path, kPngBytesMost + 1));
    if (bytes.size() > kPngBytesMost) return messages::Message("ui.imageLimit");
  }
  // The format is judged from the bytes, not from the type a data URL claims or a file's
  // extension.
  const auto mime = render::sniff(bytes);
  if (!mime) return messages::Message("backend.imageFormats");
  return pictures::to_png(bytes, kPixelsMost);
}

}  // namespace kimbet::publish::images
