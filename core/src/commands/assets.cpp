// The picture arms: taking a picture in, carrying the pictures along before a save into
// another folder, and showing a linked picture's file. Each holds its document's lock for
// the one asset operation; a reveal starts the file viewer only after letting go of it.

#include "assets/import.h"
#include "assets/prepare_save.h"
#include "assets/resolve.h"
#include "commands/arms.h"
#include "engine/documents.h"

namespace kimbet::commands::arms {

Reply<Request::AssetImport> run(const Call& call, Request::AssetImport request) {
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  const auto locked = document->lock();
  return assets::import(*call.engine, *locked, request.input);
}

Reply<Request::PrepareAssets> run(const Call& call, Request::PrepareAssets request) {
  KIMBET_TRY(engine::check_duplicate(*call.engine, request.id, call.window, request.path));
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  const auto locked = document->lock();
  if (locked->revision != request.revision) return error::Error::revision();
  return assets::prepare_save(*call.engine, *locked, request.path);
}

Reply<Request::RevealAsset> run(const Call& call, Request::RevealAsset request) {
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  const auto path = KIMBET_TRY(document->with(
      [&](const auto& open) { return assets::resolve(*call.engine, open, request.src); }));
  return call.engine->services.opener->reveal_file(path);
}

}  // namespace kimbet::commands::arms
