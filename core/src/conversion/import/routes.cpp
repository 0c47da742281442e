/*
 * Turns an HTML, DOCX or PDF file into Markdown for a job. The extension picks the reader, the
 * reader gives a tree of nodes, and Collector then rewrites that tree in place, swapping picture
 * links for placeholders. This has to happen before model::markdown writes the tree out. The job
 * receives its results only after every step has succeeded, so a failed import leaves neither
 * pictures nor Markdown in it.
 */
#include "conversion/import/routes.h"

#include <optional>
#include <string_view>

#include "conversion/html/import.h"
#include "conversion/html/spaces.h"
#include "conversion/jobs/output.h"
#include "conversion/model/markdown.h"
#include "conversion/word/read.h"
#include "filesystem/paths.h"
#include "filesystem/read.h"
#include "platform/pdf/text.h"
#include "support/percent.h"
#include "support/utf8.h"
#include "support/uuid.h"

namespace kimbet::conversion::import_routes {
namespace {

using model::Kind;
using model::Node;

// This and kFileLimit are whole multiples of 1,048,576, because read_limited divides by that for
// its message: 52,428,800 gives "50 MiB", and a remainder would be cut off.
constexpr std::size_t kHtmlLimit = 10'485'760;
constexpr std::size_t kFileLimit = 52'428'800;
// The message in run spells this limit out as "10 MiB", so the two must change together.
constexpr std::size_t kMarkdownLimit = 10'485'760;

enum class Format { Html, Docx, Pdf };

// The format the last component's extension names, compared in ASCII lower case; none for
// any other extension, a name without one (a leading dot does not start one) and a name
// that is not UTF-8.
std::optional<Format> format_of(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  // The last dot counts: "a.b.HTML" gives "HTML", lowered to "html" below, while "report." gives
  // an empty extension that matches no format.
  const std::size_t dot = name.rfind('.');
  if (name == "." || name == ".." || dot == std::string::npos || dot == 0) return std::nullopt;
  std::string extension = name.substr(dot + 1);
  if (!support::utf8::valid(extension)) return std::nullopt;
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (extension == "htm" || extension == "html") return Format::Html;
  if (extension == "docx") return Format::Docx;
  if (extension == "pdf") return Format::Pdf;
  return std::nullopt;
}

// Only the HTML reader is given the stop token; a cancel during a DOCX or PDF read takes effect at
// the next stage change in run.
Result<std::vector<Node>> read_model(Format format, const jobs::Input::Import& input,
                                     std::vector<messages::Message>& warnings,
                                     const std::stop_token& stop) {
  const std::filesystem::path& file = input.path;
  switch (format) {
    case Format::Html: {
      warnings.push_back(messages::Message("backend.htmlNotice"));
      // A file of exactly 10,485,760 bytes still passes: read_limited asks for one byte more than
      // the limit and fails only if it gets it.
      const std::string text = KIMBET_TRY(jobs::read_limited(file, kHtmlLimit));
      if (!support::utf8::valid(text))
        return messages::Message("backend.invalid").label("subject", "backend.utf8");
      return html::shown_spaces(KIMBET_TRY(html::parse(text, warnings, stop)));
    }
    case Format::Docx: {
      const std::string bytes = KIMBET_TRY(jobs::read_limited(file, kFileLimit));
      return word::read(bytes, input.picture, warnings);
    }
    case Format::Pdf: {
      warnings.push_back(messages::Message("backend.pdfNotice"));
      // Read only to hold the file to its limit; the text comes from the PDF reader.
      KIMBET_TRY(jobs::read_limited(file, kFileLimit));
      std::string text = KIMBET_TRY(platform::pdf::read(file));
      std::vector<Node> nodes;
      // The text goes in as a single node, and an empty one still makes a paragraph.
      nodes.push_back(Node::container(Kind::Paragraph, {Node::text(std::move(text))}));
      return nodes;
    }
  }
  // Each case above returns, so only a value outside the enum would get here.
  return std::vector<Node>{};
}

// Holds references to the caller's path, warnings and map, so it must not outlive them;
// collect_images uses it as a temporary for a single walk.
class Collector {
 public:
  Collector(const std::filesystem::path& file, std::vector<messages::Message>& warnings,
            std::map<std::string, std::string>& images)
      : file_(file), warnings_(warnings), images_(images) {
    // A bare "page.html" has an empty parent, which stands for the current folder. If the folder
    // does not resolve, root_ stays empty and local_picture refuses every file that does.
    if (auto real = filesystem::canonical(file.parent_path().empty() ? "." : file.parent_path()))
      root_ = std::move(*real);
  }

  void walk(std::vector<Node>& nodes) {
    for (Node& node : nodes) {
      if (node.kind() == Kind::Image) picture(node);
      if (node.is_container()) walk(node.children());
    }
  }

 private:
  void picture(Node& image) {
    std::string& link = image.link().destination;
    const std::string alt = model::plain(image.children());
    std::string data_url;
    if (link.size() >= 11 && link.starts_with("data:image/")) {
      data_url = std::move(link);
    } else if (link.find("://") != std::string::npos) {
      warnings_.push_back(messages::Message("backend.remoteImage").value("alt", alt));
      return;
    } else {
      // The link is decoded only here, so "my%20cat.png" names the file "my cat.png".
      const std::string reference = support::utf8::lossy(support::percent_decode(link));
      Result<std::string> read = local_picture(reference);
      if (!read.ok()) {
        warnings_.push_back(messages::Message("backend.importImage")
                                .value("alt", alt)
                                .details(std::move(read).error()));
        // The link keeps its old value and the walk goes on: one unreadable picture does not fail
        // the import.
        return;
      }
      data_url = std::move(read).value();
    }
    // `link` refers into the node, so this changes the tree itself. The UUID is new each time, so
    // a file shown twice is kept under two placeholders.
    link = std::string(kPlaceholder) + support::uuid_v4();
    images_.insert_or_assign(link, std::move(data_url));
  }

  // The picture `reference` names, when it lies in the imported file's folder or below it
  // with every link resolved: a page someone sent may name any file on the disk.
  Result<std::string> local_picture(const std::string& reference) const {
    const std::filesystem::path named = reference.starts_with('/')
                                            ? std::filesystem::path(reference)
                                            : file_.parent_path() / reference;
    const auto real = filesystem::canonical(named);
    if (!real) return filesystem::image(file_, reference);  // its failure says why
    // Compares resolved paths: for /docs/page.html, "../a.png" becomes /a.png, which is outside
    // /docs, and an absolute path has to pass the same test.
    if (!root_ || !filesystem::within(*real, *root_))
      return messages::Message("backend.invalid").label("subject", "backend.path");
    // Hands on the resolved path that was just compared, not the reference, which would have to be
    // resolved again.
    return filesystem::image(std::nullopt, real->native());
  }

  const std::filesystem::path& file_;
  std::optional<std::filesystem::path> root_;  // the imported file's folder, real
  std::vector<messages::Message>& warnings_;
  std::map<std::string, std::string>& images_;
};

}  // namespace

void collect_images(const std::filesystem::path& file, std::vector<Node>& nodes,
                    std::vector<messages::Message>& warnings,
                    std::map<std::string, std::string>& images) {
  Collector(file, warnings, images).walk(nodes);
}

Status run(jobs::Job& job, const jobs::Input::Import& input,
           std::vector<messages::Message>& warnings) {
  KIMBET_TRY(job.stage("backend.converting"));
  const std::optional<Format> format = format_of(input.path);
  if (!format)
    return messages::Message("backend.formatUnsupported").value("formats", "HTML, DOCX, PDF");
  std::vector<Node> nodes = KIMBET_TRY(read_model(*format, input, warnings, job.stopping()));

  KIMBET_TRY(job.stage("backend.preparingImages"));
  std::map<std::string, std::string> images;
  collect_images(input.path, nodes, warnings, images);
  Result<std::string> written = model::markdown(nodes);
  // The writer refuses only a tree that no reading should have made: the writer is told the
  // conversion failed, and the writer's reason stays in the details for the log.
  if (!written.ok())
    return messages::Message("backend.conversionFailed").details(std::move(written).error());
  std::string markdown = std::move(written).value();
  // Each picture set aside counts here only as its 56-character placeholder, not with its data.
  if (markdown.size() > kMarkdownLimit)
    return messages::Message("backend.limit")
        .label("subject", "ui.convert")
        .value("limit", "10 MiB");

  // The pictures go in first, so that a poll that finds the Markdown also finds the pictures its
  // placeholders name. The two locks are taken one after the other, never together.
  job.images.with([&](auto& kept) { kept = std::move(images); });
  job.progress.with([&](jobs::Progress& now) { now.markdown = std::move(markdown); });
  return {};
}

}  // namespace kimbet::conversion::import_routes
