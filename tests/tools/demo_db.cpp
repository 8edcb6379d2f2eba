// Writes the demo database: lithodex-demo-db FILE
#include <cstdio>
#include <exception>

#include "builder/demo_database.h"

// Needs exactly one argument. It returns 2 on wrong usage, or 1 after printing the path and
// message when writing throws.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  try {
    lithodex::testing::WriteDemoDatabase(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
