#pragma once
// Key pairs and signatures made by the minisign program itself, in a test's own folder.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "support/base64.h"

namespace kimbet::updater::testing {

class Signer {
 public:
  // A new key pair without a password in `folder`.
  explicit Signer(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    run("-G -W -p " + quoted(folder_ / "key.pub") + " -s " + quoted(folder_ / "key.sec"));
  }

  // The public key file as the updater is configured with it: standard base64.
  std::string public_key() const {
    return support::base64_encode(kimbet::testing::take(folder_ / "key.pub"));
  }

  // The signature file of `bytes`, with this trusted comment.
  std::string sign(const std::string& bytes, const std::string& comment) const {
    const auto file = folder_ / "package";
    kimbet::testing::put(file, bytes);
    run("-S -s " + quoted(folder_ / "key.sec") + " -m " + quoted(file) + " -t " + quoted(comment));
    return kimbet::testing::take(folder_ / "package.minisig");
  }

 private:
  static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
  static void run(const std::string& arguments) {
    const std::string command = std::string(KIMBET_MINISIGN) + " " + arguments + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  std::filesystem::path folder_;
};

}  // namespace kimbet::updater::testing
