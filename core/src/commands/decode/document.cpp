// Document requests: opening, reading, editing, saving and closing documents.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"
#include "edits/shapes.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using namespace json;
using R = Request;

constexpr Field kStatusesFields[] = {field<&R::Statuses::ids, List<String>>("ids")};
constexpr Field kOutlineFields[] = {
    field<&R::Outline::id, String>("id"),
    field<&R::Outline::revision, U64>("revision"),
};
constexpr Field kLocateFields[] = {
    field<&R::Locate::id, String>("id"),
    field<&R::Locate::line, Usize>("line"),
};
// {"type":"open"} is a complete request: the missing path leaves the optional empty, which asks
// for a new document.
constexpr Field kOpenFields[] = {
    field<&R::Open::path, Optional<Path>>("path", Presence::Optional),
};
constexpr Field kOpenUntitledFields[] = {field<&R::OpenUntitled::text, String>("text")};
constexpr Field kChunkFields[] = {
    field<&R::Chunk::id, String>("id"),
    field<&R::Chunk::from, Usize>("from"),
    field<&R::Chunk::length, Usize>("length"),
};
// revision is required because the changes hold only for the text they were made against. Leaving
// "authorship" out gives an empty optional, while "authorship":[] gives a present list without
// spans. The two mean different things, so the codec must stay an Optional around the List.
constexpr Field kEditFields[] = {
    field<&R::Edit::id, String>("id"),
    field<&R::Edit::revision, U64>("revision"),
    field<&R::Edit::changes, List<edits::ChangeRecord>>("changes"),
    field<&R::Edit::authorship, Optional<List<edits::SpanRecord>>>("authorship",
                                                                   Presence::Defaulted),
};
// Without "path" the save goes to the document's own file, so the key is sent only to name another
// one.
constexpr Field kSaveFields[] = {
    field<&R::Save::id, String>("id"),
    field<&R::Save::path, Optional<Path>>("path", Presence::Optional),
};
constexpr Field kRenameFields[] = {
    field<&R::Rename::id, String>("id"),
    field<&R::Rename::name, String>("name"),
};
// discard has no presence mark, unlike the booleans of the export options, so a caller has to say
// outright whether unsaved changes may be lost.
constexpr Field kCloseFields[] = {
    field<&R::Close::id, String>("id"),
    field<&R::Close::discard, Boolean>("discard"),
};
// There is no document id here: the sequence number alone says how far the caller has read.
constexpr Field kEventsFields[] = {field<&R::Events::after, U64>("after")};

}  // namespace

// Each definition below supplies the shape that its kind declares in request.h. The envelope takes
// the address of each declared shape, so a missing definition shows up as a link error.
const Shape Request::Statuses::shape = {"struct variant Request::Statuses", kStatusesFields};
const Shape Request::Outline::shape = {"struct variant Request::Outline", kOutlineFields};
const Shape Request::Locate::shape = {"struct variant Request::Locate", kLocateFields};
const Shape Request::Open::shape = {"struct variant Request::Open", kOpenFields};
const Shape Request::OpenUntitled::shape = {"struct variant Request::OpenUntitled",
                                            kOpenUntitledFields};
const Shape Request::Chunk::shape = {"struct variant Request::Chunk", kChunkFields};
const Shape Request::Edit::shape = {"struct variant Request::Edit", kEditFields};
// This kind only names a document, whereas the "authorship" key in kEditFields carries the spans
// themselves.
const Shape Request::Authorship::shape = {"struct variant Request::Authorship",
                                          kIdOnly<R::Authorship>};
const Shape Request::Save::shape = {"struct variant Request::Save", kSaveFields};
const Shape Request::Rename::shape = {"struct variant Request::Rename", kRenameFields};
const Shape Request::Close::shape = {"struct variant Request::Close", kCloseFields};
const Shape Request::MarkdownAst::shape = {"struct variant Request::MarkdownAst",
                                           kIdOnly<R::MarkdownAst>};
// The id is that of a recovery record and not of an open document, though the same one-field table
// reads both.
const Shape Request::Recover::shape = {"struct variant Request::Recover", kIdOnly<R::Recover>};
const Shape Request::Events::shape = {"struct variant Request::Events", kEventsFields};
const Shape Request::Status::shape = {"struct variant Request::Status", kIdOnly<R::Status>};

}  // namespace kimbet::commands
