/*
 * Starts the platform layer, runs incpack and returns its finished status.
 */
#include "common/files.h"
#include "common/platform.h"
#include "incpack/incpack.h"

int main(int argc, char** argv) {
  platform_start(&argc, &argv);
  return output_finish(incpack_main(argc, argv));
}
