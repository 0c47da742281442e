#pragma once
// ai::Endpoints: where the assistant's requests go. The build settles them (the providers'
// own bases and the catalogue's address); tests replace them with a server of their own.

#include <map>
#include <string>
#include <string_view>

#include "ai/providers/providers.h"

namespace kimbet::ai {

struct Endpoints {
  std::map<std::string, std::string, std::less<>> bases;  // provider id -> base URL in use
  std::string catalog;                                    // the model catalogue's address

  // The table's bases and the catalogue address of the build.
  static Endpoints built_in();
  // The base URL text of a built-in provider ("" for "custom").
  std::string_view base(const providers::Provider& provider) const;
};

}  // namespace kimbet::ai
