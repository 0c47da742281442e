#pragma once
// The bytes of a stored asset.

#include <string>

#include "error/result.h"
#include "main/embedded/table.h"

namespace kimbet::main::embedded {

// The file's bytes, decompressed into a buffer of their own. Io "damaged asset {path}: ..."
// unless the stored bytes are exactly one brotli stream that gives `asset.size` bytes whose
// digest is `asset.sha256`.
Result<std::string> decompress(const Asset& asset);

}  // namespace kimbet::main::embedded
