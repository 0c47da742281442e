/*
 * Converts lists of changes and spans to stored text and back; two templates do the work, and the
 * public functions only pick the list type.
 */
#include "edits/stored.h"

#include <utility>

#include "edits/shapes.h"
#include "json/reader.h"

namespace kimbet::edits {
namespace {

using Changes = json::List<ChangeRecord>;
using Spans = json::List<SpanRecord>;

template <class List>
std::string write_list(const typename List::type& list) {
  json::Writer out{json::Form::Stored, {}};
  List::write(list, out);
  // The text is a member of a local, which a plain return would copy, hence the explicit move.
  return std::move(out.text);
}

template <class List>
Result<typename List::type> read_list(std::string_view text) {
  const json::Value value = KIMBET_TRY(json::parse(text));
  typename List::type out;
  // A failed read returns its error, so a partly filled list never reaches the caller.
  KIMBET_TRY(List::read(json::kStored, value, out));
  return out;
}

}  // namespace

std::string write_changes(const std::vector<Change>& batch) {
  return write_list<Changes>(batch);
}

Result<std::vector<Change>> read_changes(std::string_view text) {
  return read_list<Changes>(text);
}

std::string write_spans(const std::vector<Span>& spans) {
  return write_list<Spans>(spans);
}

Result<std::vector<Span>> read_spans(std::string_view text) {
  return read_list<Spans>(text);
}

}  // namespace kimbet::edits
