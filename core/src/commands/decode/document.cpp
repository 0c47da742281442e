// Document requests: opening, reading, editing, saving and closing documents.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using R = Request;

constexpr Field kChangeFields[] = {
    field<&edits::Change::from, Usize>("from"),
    field<&edits::Change::to, Usize>("to"),
    field<&edits::Change::insert, String>("insert"),
};
constexpr Shape kChange = {"struct Change", kChangeFields};

constexpr Field kSpanFields[] = {
    field<&edits::Span::from, Usize>("from"),
    field<&edits::Span::to, Usize>("to"),
    field<&edits::Span::at, I64>("at"),
};
constexpr Shape kSpan = {"struct Span", kSpanFields};

constexpr Field kStatusesFields[] = {field<&R::Statuses::ids, List<String>>("ids")};
constexpr Field kOutlineFields[] = {
    field<&R::Outline::id, String>("id"),
    field<&R::Outline::revision, U64>("revision"),
};
constexpr Field kLocateFields[] = {
    field<&R::Locate::id, String>("id"),
    field<&R::Locate::line, Usize>("line"),
};
constexpr Field kOpenFields[] = {
    field<&R::Open::path, Optional<Path>>("path", Presence::Optional),
};
constexpr Field kOpenUntitledFields[] = {field<&R::OpenUntitled::text, String>("text")};
constexpr Field kChunkFields[] = {
    field<&R::Chunk::id, String>("id"),
    field<&R::Chunk::from, Usize>("from"),
    field<&R::Chunk::length, Usize>("length"),
};
constexpr Field kEditFields[] = {
    field<&R::Edit::id, String>("id"),
    field<&R::Edit::revision, U64>("revision"),
    field<&R::Edit::changes, List<Nested<edits::Change, kChange>>>("changes"),
    field<&R::Edit::authorship, Optional<List<Nested<edits::Span, kSpan>>>>("authorship",
                                                                               Presence::Defaulted),
};
constexpr Field kSaveFields[] = {
    field<&R::Save::id, String>("id"),
    field<&R::Save::path, Optional<Path>>("path", Presence::Optional),
};
constexpr Field kRenameFields[] = {
    field<&R::Rename::id, String>("id"),
    field<&R::Rename::name, String>("name"),
};
constexpr Field kCloseFields[] = {
    field<&R::Close::id, String>("id"),
    field<&R::Close::discard, Boolean>("discard"),
};
constexpr Field kEventsFields[] = {field<&R::Events::after, U64>("after")};

constexpr Shape kStatuses = {"struct variant Request::Statuses", kStatusesFields};
constexpr Shape kOutline = {"struct variant Request::Outline", kOutlineFields};
constexpr Shape kLocate = {"struct variant Request::Locate", kLocateFields};
constexpr Shape kOpen = {"struct variant Request::Open", kOpenFields};
constexpr Shape kOpenUntitled = {"struct variant Request::OpenUntitled", kOpenUntitledFields};
constexpr Shape kChunk = {"struct variant Request::Chunk", kChunkFields};
constexpr Shape kEdit = {"struct variant Request::Edit", kEditFields};
constexpr Shape kAuthorship = {"struct variant Request::Authorship", kIdOnly<R::Authorship>};
constexpr Shape kSave = {"struct variant Request::Save", kSaveFields};
constexpr Shape kRename = {"struct variant Request::Rename", kRenameFields};
constexpr Shape kClose = {"struct variant Request::Close", kCloseFields};
constexpr Shape kMarkdownAst = {"struct variant Request::MarkdownAst", kIdOnly<R::MarkdownAst>};
constexpr Shape kRecover = {"struct variant Request::Recover", kIdOnly<R::Recover>};
constexpr Shape kEvents = {"struct variant Request::Events", kEventsFields};
constexpr Shape kStatus = {"struct variant Request::Status", kIdOnly<R::Status>};

}  // namespace

const Shape& Request::Statuses::shape() {
  return kStatuses;
}
const Shape& Request::Outline::shape() {
  return kOutline;
}
const Shape& Request::Locate::shape() {
  return kLocate;
}
const Shape& Request::Open::shape() {
  return kOpen;
}
const Shape& Request::OpenUntitled::shape() {
  return kOpenUntitled;
}
const Shape& Request::Chunk::shape() {
  return kChunk;
}
const Shape& Request::Edit::shape() {
  return kEdit;
}
const Shape& Request::Authorship::shape() {
  return kAuthorship;
}
const Shape& Request::Save::shape() {
  return kSave;
}
const Shape& Request::Rename::shape() {
  return kRename;
}
const Shape& Request::Close::shape() {
  return kClose;
}
const Shape& Request::MarkdownAst::shape() {
  return kMarkdownAst;
}
const Shape& Request::Recover::shape() {
  return kRecover;
}
const Shape& Request::Events::shape() {
  return kEvents;
}
const Shape& Request::Status::shape() {
  return kStatus;
}

}  // namespace kimbet::commands
