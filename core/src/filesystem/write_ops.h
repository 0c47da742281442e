#pragma once
// The system calls under the write path, gathered in one table so that a test can make
// each of them fail in turn and check that no failure leaves a mixed or stray file.

#include <sys/types.h>
#include <sys/uio.h>

namespace kimbet::filesystem {

struct WriteOps {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  ssize_t (*writev)(int fd, const struct iovec* pieces, int count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  // As rename, but failing with EEXIST instead of replacing an existing `to`.
  int (*rename_new)(const char* from, const char* to);
  // As rename, between names of folders given by descriptors.
  int (*renameat)(int from_folder, const char* from, int to_folder, const char* to);
};

// The table in use; starts with the system's own calls.
WriteOps& write_ops();

}  // namespace kimbet::filesystem
