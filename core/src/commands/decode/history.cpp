// History requests: listing, reading, comparing, restoring, naming, forgetting and sealing
// the versions of a document.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using R = Request;

// The kinds that name a document and one of its versions.
template <class K>
constexpr Field kVersionFields[] = {
    field<&K::id, String>("id"),
    field<&K::version, I64>("version"),
};

constexpr Field kTextFields[] = {field<&R::HistoryText::version, I64>("version")};
constexpr Field kRestoreBlockFields[] = {
    field<&R::HistoryRestoreBlock::id, String>("id"),
    field<&R::HistoryRestoreBlock::version, I64>("version"),
    field<&R::HistoryRestoreBlock::block, Usize>("block"),
};
constexpr Field kNameFields[] = {
    field<&R::HistoryName::version, I64>("version"),
    field<&R::HistoryName::name, Optional<String>>("name", Presence::Defaulted),
};
constexpr Field kSealFields[] = {
    field<&R::HistorySeal::id, String>("id"),
    field<&R::HistorySeal::cause, Optional<String>>("cause", Presence::Defaulted),
};

constexpr Shape kList = {"struct variant Request::HistoryList", kIdOnly<R::HistoryList>};
constexpr Shape kText = {"struct variant Request::HistoryText", kTextFields};
constexpr Shape kCompare = {"struct variant Request::HistoryCompare",
                            kVersionFields<R::HistoryCompare>};
constexpr Shape kRestore = {"struct variant Request::HistoryRestore",
                            kVersionFields<R::HistoryRestore>};
constexpr Shape kRestoreBlock = {"struct variant Request::HistoryRestoreBlock",
                                 kRestoreBlockFields};
constexpr Shape kName = {"struct variant Request::HistoryName", kNameFields};
constexpr Shape kForget = {"struct variant Request::HistoryForget", kIdOnly<R::HistoryForget>};
constexpr Shape kSeal = {"struct variant Request::HistorySeal", kSealFields};

}  // namespace

const Shape& Request::HistoryList::shape() {
  return kList;
}
const Shape& Request::HistoryText::shape() {
  return kText;
}
const Shape& Request::HistoryCompare::shape() {
  return kCompare;
}
const Shape& Request::HistoryRestore::shape() {
  return kRestore;
}
const Shape& Request::HistoryRestoreBlock::shape() {
  return kRestoreBlock;
}
const Shape& Request::HistoryName::shape() {
  return kName;
}
const Shape& Request::HistoryForget::shape() {
  return kForget;
}
const Shape& Request::HistorySeal::shape() {
  return kSeal;
}

}  // namespace kimbet::commands
