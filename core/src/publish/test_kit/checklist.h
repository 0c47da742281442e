#pragma once
// The kit's checklist: a Markdown form in Traditional Chinese with one table per destination
// built, where the person pasting marks each element kept, changed or lost.

#include <span>
#include <string>

#include "publish/preset/preset.h"

namespace kimbet::publish::test_kit {

// The checklist for the presets built, in their order: the introduction, one section per
// preset naming the files of its clipboard content, then the sections of the two editors
// tested through the Google Docs copy. Only presets of output html or markdown have files;
// any other is described as a markdown one.
std::string checklist(std::span<const preset::Preset* const> built);

}  // namespace kimbet::publish::test_kit
