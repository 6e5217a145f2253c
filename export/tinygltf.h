// tinygltf as the tests use it: the glTF model and its loader, without image files (an
// export has none). Every file that includes tinygltf includes it through here, so that
// they all see the same declarations.
#pragma once

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>
