#include "incpack/incpack.h"

int incpack_main(int, char**) { return 1; }
