// The application executable. Until the desktop shell is built it reports what the
// build holds and exits.
#include <cstdio>

int main() {
  std::puts("Kimbet core: the storage, document and request layers are built; "
            "the desktop shell is not part of this build yet.");
  return 0;
}
