#include "unpack/driver.h"

int main(int argc, char** argv) { return srcunpack_main(argc, argv); }
