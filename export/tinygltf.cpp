// The one file that compiles tinygltf's functions, for the tests and the fuzz target,
// which read an export back with tinygltf's loader as a third party would.
#define TINYGLTF_IMPLEMENTATION
#include "export/tinygltf.h"
