// zelvo-art <platform root>: writes the built-in head pictures and the demo
// apps' icons under <root>/Data.
#include <cstdio>

#include "ArtPictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelvo-art <platform root>\n");
    return 2;
  }
  std::string error;
  if (!Art::WriteBuiltInPictures(argv[1], error)) {
    std::fprintf(stderr, "zelvo-art: cannot write %s\n", error.c_str());
    return 1;
  }
  return 0;
}
