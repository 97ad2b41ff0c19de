#include "common/prompt.h"
#include "unpack/driver.h"

int main(int argc, char** argv) {
  guard_standard_streams();
  return srcunpack_main(argc, argv);
}
