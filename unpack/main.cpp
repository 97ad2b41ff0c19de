/*
 * Runs platform_start before srcunpack_main sees the arguments, then passes its status through
 * output_finish.
 */
#include "common/files.h"
#include "common/platform.h"
#include "unpack/driver.h"

int main(int argc, char** argv) {
  platform_start(&argc, &argv);
  return output_finish(srcunpack_main(argc, argv));
}
