#pragma once
// Test-only: a strict reading of the renderer's HTML. Every tag must be one of ours in the
// form name( attr="value")*( /)?; outside tags no "<" or ">" may appear; every "&", in text
// and in attribute values, must begin a character reference; non-void elements must close
// in order. The contents of a style element are passed over.

#include <string>
#include <string_view>

namespace kimbet::conversion::html::testing {

// Empty when the markup reads well; else what is wrong and where.
std::string markup_fault(std::string_view html);

}  // namespace kimbet::conversion::html::testing
