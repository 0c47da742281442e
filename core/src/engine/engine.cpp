#include "engine/engine.h"

#include "config/store.h"
#include "document/store.h"
#include "engine/documents.h"
#include "filesystem/folders.h"
#include "legacy/legacy.h"
#include "publish/preset/preset.h"
#include "schema/schema.h"

namespace kimbet {

Engine::Engine(std::filesystem::path data_folder, OpenRequests requests, platform::Services seams,
               database::Database opened, bool first)
    : open_requests(std::move(requests)),
      services(std::move(seams)),
      database(std::move(opened)),
      data(std::move(data_folder)),
      first_run(first) {}

Result<std::shared_ptr<Engine>> Engine::with_open_requests(const std::filesystem::path& data,
                                                           OpenRequests open_requests,
                                                           platform::Services services) {
  legacy::adopt(data);
  // Failures are left to the database's own making of the folder; the themes list copes
  // with a missing themes folder.
  if (filesystem::private_folder(data)) (void)filesystem::private_folder(data / "themes");
  auto database = KIMBET_TRY(database::Database::open(data, schema::all()));
  document::store::remove_stray_copies(database);
  const bool has_settings = KIMBET_TRY(config::store::has_settings(database));
  // A built-in preset that does not read stops the program here, not at the first copy.
  (void)publish::preset::PRESETS.list();
  std::shared_ptr<Engine> engine(new Engine(data, std::move(open_requests), std::move(services),
                                            std::move(database), !has_settings));
  engine::finish_answered_saves(*engine);
  return engine;
}

Result<DocumentHandle> Engine::document(std::string_view id) {
  return documents.find(id);
}

}  // namespace kimbet
