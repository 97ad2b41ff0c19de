/*
 * Runs srcpack_main after platform_start and turns its result into the exit status.
 */
#include "common/files.h"
#include "common/platform.h"
#include "pack/driver.h"

int main(int argc, char** argv) {
  platform_start(&argc, &argv);
  return output_finish(srcpack_main(argc, argv));
}
