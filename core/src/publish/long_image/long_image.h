#pragma once
// The long-image destination: the document drawn as one tall page at a phone's width, with
// every picture embedded, cut into pages (draw.h) for the dialog's preview or saved as PNG
// files into a folder.
//
// The last drawing is kept process-wide under a 64-bit key of the page and the options, so
// that a save of what the preview showed draws nothing again. Its lock is held only to
// compare or replace the entry, never while drawing.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "engine/engine.h"
#include "error/result.h"
#include "publish/long_image/draw.h"
#include "publish/losses.h"
#include "publish/options.h"
#include "publish/render/render.h"

namespace kimbet::publish::long_image {

// The pages (shared with the cache) and the pictures that could not be embedded.
struct LongImage {
  std::shared_ptr<const std::vector<Page>> pages;
  Losses losses;
};

// The files a save wrote, in page order.
struct LongImageSaved {
  std::vector<std::filesystem::path> paths;
};

// The whole page drawn: the document's language, the rendered style sheet and the formula
// sheet (left out when it holds "</"), an article without a width limit padded 24 CSS
// pixels at the sides, marked when heading rules are off, holding `body`.
std::string page_html(const render::Rendered& page, std::string_view body,
                      std::string_view math_style);

// The pages of the document for the options, from the cache when the last drawing had the
// same page and options. Fails with "backend.invalid" (subject "ui.publishLongImage") for a
// width other than 750, 1080 or 1242 or a scale other than 2 or 3, "backend.invalid"
// (subject "ui.publishTitle") unless the options name a ready preset whose output is image,
// and as rendering and draw() fail. Every picture is embedded as a data URL; one that is
// remote, unknown, over 8 MiB or unreadable is left empty and reported as "imagesMissing".
Result<LongImage> pages(Engine& engine, const document::Document& document, const Options& options,
                        LongOptions long_options);

// pages() of the window's document `options.id` at the options' revision; fails first as
// pipeline::snapshot fails.
Result<LongImage> preview(Engine& engine, std::string_view window, const Options& options,
                          const LongOptions& long_options);

// pages() written into `folder` as new files named by file_names(), as one set
// (filesystem::write_new_set: every page written under a temporary name before any is moved
// to its own), after the stale temporaries of killed writes are swept from the folder.
// Fails as the snapshot fails, then with "backend.pathMissing" (value "path": the folder as
// given) when the folder is not an existing directory, before anything is drawn, as pages()
// fails, and with Io when a page cannot be written, leaving none of them (EEXIST for a name
// taken meanwhile). A document with a path has the choice remembered; a failure to remember
// is ignored.
Result<LongImageSaved> save(Engine& engine, std::string_view window, const Options& options,
                            const LongOptions& long_options, const std::filesystem::path& folder);

}  // namespace kimbet::publish::long_image
