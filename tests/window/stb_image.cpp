// The one translation unit that holds stb_image's code (reading the screenshots).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
