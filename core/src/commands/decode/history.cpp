// History requests: listing, reading, comparing, restoring, naming, forgetting and sealing
// the versions of a document.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using namespace json;
using R = Request;

// The kinds that name a document and one of its versions.
template <class K>
constexpr Field kVersionFields[] = {
    field<&K::id, String>("id"),
    field<&K::version, I64>("version"),
};

// The version alone names the text, so there is no document id, and HistoryText accordingly has no
// kOwned mark.
constexpr Field kTextFields[] = {field<&R::HistoryText::version, I64>("version")};
// block is an index into the blocks of a comparison, so it has meaning only with the id and
// version that were compared.
constexpr Field kRestoreBlockFields[] = {
    field<&R::HistoryRestoreBlock::id, String>("id"),
    field<&R::HistoryRestoreBlock::version, I64>("version"),
    field<&R::HistoryRestoreBlock::block, Usize>("block"),
};
// {"type":"historyName","version":5} decodes with an empty optional, and that removes the stored
// name. A caller that wants the version to keep a name has to send it.
constexpr Field kNameFields[] = {
    field<&R::HistoryName::version, I64>("version"),
    field<&R::HistoryName::name, Optional<String>>("name", Presence::Defaulted),
};
// cause may be left out, which gives a seal without a recorded action.
constexpr Field kSealFields[] = {
    field<&R::HistorySeal::id, String>("id"),
    field<&R::HistorySeal::cause, Optional<String>>("cause", Presence::Defaulted),
};

}  // namespace

const Shape Request::HistoryList::shape = {"struct variant Request::HistoryList",
                                           kIdOnly<R::HistoryList>};
const Shape Request::HistoryText::shape = {"struct variant Request::HistoryText", kTextFields};
// Comparing and restoring share kVersionFields, instantiated once for each kind because the member
// pointers belong to one struct. version is signed, as the I64 codec and the int64 member have to
// agree.
const Shape Request::HistoryCompare::shape = {"struct variant Request::HistoryCompare",
                                              kVersionFields<R::HistoryCompare>};
const Shape Request::HistoryRestore::shape = {"struct variant Request::HistoryRestore",
                                              kVersionFields<R::HistoryRestore>};
const Shape Request::HistoryRestoreBlock::shape = {"struct variant Request::HistoryRestoreBlock",
                                                   kRestoreBlockFields};
const Shape Request::HistoryName::shape = {"struct variant Request::HistoryName", kNameFields};
const Shape Request::HistoryForget::shape = {"struct variant Request::HistoryForget",
                                             kIdOnly<R::HistoryForget>};
const Shape Request::HistorySeal::shape = {"struct variant Request::HistorySeal", kSealFields};

}  // namespace kimbet::commands
