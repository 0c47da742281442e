#pragma once
// Runs of inline content: the text passes read a paragraph as a reader does, across
// emphasis, links and line breaks, with each code span, formula or picture standing in it
// as one object character, and their edits are written back into the run's Text leaves.
// Only the text of Text leaves ever changes; the tree keeps its shape.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/model/node.h"
#include "conversion/runs/run_edit.h"

namespace kimbet::conversion::text {

using runs::EditFunction;
using runs::RunEdit;

// Whether the walk enters a container of the kind.
using ContainerFilter = std::function<bool(model::Kind)>;

// The filter that enters every container the walk may enter at all.
bool always(model::Kind kind);

// Hands each run of inline nodes among `nodes` (and inside the block containers the filter
// accepts; never inside code blocks, HTML blocks or metadata) to `edit` as its characters:
// Text characters, U+000A for a soft or hard break, nothing for a task marker or a
// "<mark>"/"</mark>" tag, U+FFFC for any other leaf, a picture or a container the filter
// refuses. The edits returned are written back into the run's Text leaves: a replacement
// lands whole in the leaf that holds its start character and one that starts on an object,
// a break or a highlight is lost. An edit breaking the edit function's contract (empty,
// past the run, overlapping one kept before it) is ignored.
void edit_runs(std::vector<model::Node>& nodes, const EditFunction& edit,
               const ContainerFilter& filter);

// One pass of edit_runs: its edit function and the containers it enters.
struct RunPass {
  EditFunction edit;
  ContainerFilter filter;
  // When set, a run none of whose Text leaves it accepts is not read: the edit function would
  // make no edit in it.
  bool (*reads)(std::string_view text) = nullptr;
};

// edit_runs of each pass in turn, in one walk of the tree: each run is edited by the first
// pass, read again and edited by the next, and so on. The same as a walk per pass, as a run's
// edits change the run's own Text leaves alone and the runs are where they were.
void edit_runs(std::vector<model::Node>& nodes, std::span<const RunPass> passes);

// Appends the run's characters to `characters`, as edit_runs hands them to its edit function.
void gather_run(std::span<const model::Node> run, std::u32string& characters,
                const ContainerFilter& filter);

}  // namespace kimbet::conversion::text
