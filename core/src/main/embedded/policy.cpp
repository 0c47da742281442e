/*
 * Extends a content-security policy by splitting it into directives, adding sources to two of them
 * and joining all of them again. The split directives are views of the policy text and of the
 * added sources, so both must stay alive until the joined string is built. The nonces written into
 * a page come back as source expressions ready for that step.
 */
#include "main/embedded/policy.h"

#include <algorithm>

#include "support/uuid.h"

namespace kimbet::main::embedded {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\f\r";

// A directive: its name, then its sources.
using Directive = std::vector<std::string_view>;

std::vector<Directive> directives(std::string_view policy) {
  std::vector<Directive> out;
  while (!policy.empty()) {
    const std::size_t end = std::min(policy.find(';'), policy.size());
    std::string_view rest = policy.substr(0, end);
    // The last directive may have no ";", and end + 1 would then pass the end; the min leaves the
    // policy empty, which ends the loop.
    policy.remove_prefix(std::min(end + 1, policy.size()));
    Directive directive;
    while (true) {
      const std::size_t start = rest.find_first_not_of(kWhiteSpace);
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      const std::size_t length = std::min(rest.find_first_of(kWhiteSpace), rest.size());
      directive.push_back(rest.substr(0, length));
      rest.remove_prefix(length);
    }
    // Stray semicolons, as in "a; ;b", give no directive; extend relies on this when it reads
    // front() and begin() + 1.
    if (!directive.empty()) out.push_back(std::move(directive));
  }
  return out;
}

void extend(std::vector<Directive>& policy, std::string_view name,
            const std::vector<std::string>& sources) {
  if (sources.empty()) return;
  auto directive = std::find_if(policy.begin(), policy.end(),
                                [&](const Directive& d) { return d.front() == name; });
  // The insertion may move the vector's storage, so the iterator it returns replaces the old one.
  if (directive == policy.end()) directive = policy.insert(policy.end(), Directive{name});
  if (std::find(directive->begin() + 1, directive->end(), "'self'") == directive->end()) {
    directive->push_back("'self'");
  }
  directive->insert(directive->end(), sources.begin(), sources.end());
}

}  // namespace

std::string extend_policy(std::string_view policy, const PageSources& sources) {
  std::vector<Directive> parsed = directives(policy);
  extend(parsed, "script-src", sources.script);
  extend(parsed, "style-src", sources.style);
  std::string out;
  for (const Directive& directive : parsed) {
    if (!out.empty()) out += "; ";
    for (std::size_t i = 0; i < directive.size(); ++i) {
      if (i > 0) out += ' ';
      out += directive[i];
    }
  }
  return out;
}

std::vector<std::string> fill_nonces(std::string& page, std::string_view placeholder) {
  std::vector<std::string> sources;
  for (std::size_t at = page.find(placeholder); at != std::string::npos;
       at = page.find(placeholder, at)) {
    // A version 4 UUID carries 122 random bits, all of them characters a nonce may hold.
    const std::string nonce = support::uuid_v4();
    page.replace(at, placeholder.size(), nonce);
    // The search resumes behind the nonce just written, so inserted text is not scanned again. The
    // placeholder must not be empty, or the loop would not end.
    at += nonce.size();
    sources.push_back("'nonce-" + nonce + "'");
  }
  return sources;
}

}  // namespace kimbet::main::embedded
