#include "unpack/driver.h"

int srcunpack_main(int, char**) { return 1; }
