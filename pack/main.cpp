#include "common/prompt.h"
#include "pack/driver.h"

int main(int argc, char** argv) {
  guard_standard_streams();
  return srcpack_main(argc, argv);
}
