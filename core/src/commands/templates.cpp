// The export templates arm: the catalogue's summaries, in catalogue order.

#include "commands/arms.h"
#include "conversion/templates/catalogue.h"

namespace kimbet::commands::arms {

Reply<Request::ExportTemplates> run(const Call&, Request::ExportTemplates) {
  return conversion::templates::list();
}

}  // namespace kimbet::commands::arms
