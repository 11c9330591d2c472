// driftwood-icon: writes the game's icon as PNG files for the desktop's icon theme, at build time.
//   driftwood-icon DIR SIZE...   writes DIR/SIZExSIZE/apps/driftwood.png for each size
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/IconArt.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: driftwood-icon DIR SIZE...\n", stderr);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "driftwood-icon: no icon of size '%s'\n", argv[i]);
            return 2;
        }
        const std::string s = std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / (s + "x" + s) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const std::string file = (dir / "driftwood.png").string();
        const auto px = drawGameIcon(size);
        if (!stbi_write_png(file.c_str(), size, size, 4, px.data(), size * 4)) {
            std::fprintf(stderr, "driftwood-icon: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
