// The one translation unit that holds stb_image_write's code (PNG screenshots).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
