// The export templates arm: the catalogue's summaries, in catalogue order.

#include "commands/arms.h"
#include "conversion/templates/catalogue.h"

namespace kimbet::commands::arms {

Reply run(const Call&, Request::ExportTemplates) {
  nlohmann::json reply = nlohmann::json::array();
  for (const auto& summary : conversion::templates::list()) {
    reply.push_back({{"id", summary.id},
                     {"lang", summary.lang},
                     {"name", summary.name},
                     {"standard", summary.standard}});
  }
  return reply;
}

}  // namespace kimbet::commands::arms
