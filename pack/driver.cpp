#include "pack/driver.h"

int srcpack_main(int, char**) { return 1; }
