// Stands in for zelvo-msgbox in a test root: writes each argument it got on a
// line of the file that P6_STANDIN_ARGS names and prints the answer that
// P6_STANDIN_ANSWER holds.
#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  if (const char* file = std::getenv("P6_STANDIN_ARGS")) {
    std::ofstream out(file, std::ios::binary);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\0';
  }
  const char* answer = std::getenv("P6_STANDIN_ANSWER");
  std::printf("%s\n", answer ? answer : "");
  return 0;
}
