#include "common/prompt.h"
#include "incpack/incpack.h"

int main(int argc, char** argv) {
  guard_standard_streams();
  return incpack_main(argc, argv);
}
