/*
 * Joins the table steps of the storage modules into one list, built on the first call of all() and
 * shared by later calls.
 */
#include "schema/schema.h"

#include <initializer_list>
#include <vector>

#include "ai/store.h"
#include "config/store.h"
#include "document/store.h"
#include "history/store.h"
#include "publish/recent/recent.h"
#include "recent/recent.h"
#include "search/store.h"
#include "session/store.h"

namespace kimbet::schema {
namespace {

std::vector<database::Step> assemble() {
  std::vector<database::Step> steps;
  for (const auto module : {config::store::tables(), recent::tables(), document::store::tables(),
                            search::store::tables(), session::store::tables(), ai::store::tables(),
                            history::store::tables(), publish::recent::tables()}) {
    // The steps are copied, so the list does not depend on the modules' spans after the loop.
    steps.insert(steps.end(), module.begin(), module.end());
  }
  steps.push_back({"PRAGMA user_version=3;"});
  return steps;
}

}  // namespace

std::span<const database::Step> all() {
  // Being static, the vector outlives the call, which keeps the returned span valid.
  static const std::vector<database::Step> steps = assemble();
  return steps;
}

}  // namespace kimbet::schema
