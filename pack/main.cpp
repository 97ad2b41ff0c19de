#include "pack/driver.h"

int main(int argc, char** argv) { return srcpack_main(argc, argv); }
