// Search requests: in-document find and replace, stopping a workspace search, and the
// query record that the search command takes as well.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using namespace json;
using R = Request;

// The two Defaulted entries must stay at the end, because an array may leave off only such
// entries. Three elements are enough and leave whole_word and lang as the record held them. The
// multi-word keys are camelCase, unlike their members.
constexpr Field kQueryFields[] = {
    field<&search::Query::pattern, String>("pattern"),
    field<&search::Query::regex, Boolean>("regex"),
    field<&search::Query::case_sensitive, Boolean>("caseSensitive"),
    field<&search::Query::whole_word, Boolean>("wholeWord", Presence::Defaulted),
    field<&search::Query::lang, String>("lang", Presence::Defaulted),
};
constexpr Shape kQuery = {"struct Query", kQueryFields};
using QueryRecord = Nested<search::Query, kQuery>;

constexpr Field kSegmentFields[] = {
    field<&search::TextSegment::text, String>("text"),
    field<&search::TextSegment::from, Usize>("from"),
};
constexpr Shape kSegment = {"struct TextSegment", kSegmentFields};

// Optional lets an object omit replacement, but not an array: id, revision, segments and query
// alone are refused with "invalid length 4, expected struct variant Request::TextSearch with 5
// elements".
constexpr Field kTextSearchFields[] = {
    field<&R::TextSearch::id, String>("id"),
    field<&R::TextSearch::revision, U64>("revision"),
    field<&R::TextSearch::segments, List<Nested<search::TextSegment, kSegment>>>("segments"),
    field<&R::TextSearch::query, QueryRecord>("query"),
    field<&R::TextSearch::replacement, Optional<String>>("replacement", Presence::Optional),
};
constexpr Field kFileSearchFields[] = {
    field<&R::FileSearch::id, String>("id"),
    field<&R::FileSearch::query, QueryRecord>("query"),
    field<&R::FileSearch::from, Usize>("from"),
    field<&R::FileSearch::to, Usize>("to"),
    field<&R::FileSearch::replacement, Optional<String>>("replacement", Presence::Optional),
};

}  // namespace

const Shape Request::TextSearch::shape = {"struct variant Request::TextSearch", kTextSearchFields};
const Shape Request::FileSearch::shape = {"struct variant Request::FileSearch", kFileSearchFields};
const Shape Request::CancelSearch::shape = {"struct variant Request::CancelSearch",
                                            kIdOnly<R::CancelSearch>};

Result<search::Query> decode_query(const Value& value) {
  // Depth is checked before any reading, since the record readers descend into nested values
  // without counting levels themselves.
  KIMBET_TRY(check_depth(value));
  search::Query query;
  // A failed read can leave some members already set; the partly filled local is then dropped and
  // only the error goes out.
  KIMBET_TRY(QueryRecord::read(kRequest, value, query));
  return query;
}

}  // namespace kimbet::commands
