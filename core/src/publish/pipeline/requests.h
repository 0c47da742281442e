#pragma once
// What the publish dialog asks of an open document: the preview of a destination's paste,
// the paste itself, and one of its pictures for the clipboard. Each takes its own snapshot
// of the document (publish/pipeline/snapshot.h) and fails as the snapshot fails first; none
// touches the clipboard, which the page fills.

#include <string>
#include <string_view>

#include "engine/engine.h"
#include "error/result.h"
#include "publish/options.h"
#include "publish/pipeline/build.h"
#include "publish/preset/preset.h"

namespace kimbet::publish::pipeline {

// The preview page around a body fragment, on one line: the language on the html element,
// a policy that loads nothing but pictures and inline styles, and a sheet of the preset's
// column width (its padding at most an eighth of the width).
std::string page(std::string_view body, std::string_view lang, const preset::Preset& preset);

// The build for the options' preset with `html` the preview page. A destination whose output
// is text (Markdown, a site post) shows that text drawn through the "word-mail" preset with
// its pictures left as links, no limits, at the requested preset's width. Fails as the
// snapshot (with the options' revision) and the builds fail.
Result<Published> preview(Engine& engine, std::string_view window, const Options& options);

// The build for the options' preset with `html` the clipboard HTML: kCharsetMeta followed
// by the body, or empty for a Markdown destination or an empty body. For a document with a
// path the choice (preset, requested look, strategy) is remembered; a failure to remember
// is ignored. Fails as the snapshot (with the options' revision) and the build fail.
Result<Published> copy(Engine& engine, std::string_view window, const Options& options);

// The picture the document `id` links as `src`, as PNG in standard base64 with padding.
// Fails as the snapshot (no revision check) and images::png fail.
Result<std::string> clipboard_image(Engine& engine, std::string_view window, std::string_view id,
                                    std::string_view src);

}  // namespace kimbet::publish::pipeline
