#pragma once
// A screenshot the game wrote, read back as RGBA for the window tests to measure.
#include <stb_image.h>

#include <cstddef>
#include <string>
#include <vector>

struct ScreenPicture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // RGBA
    bool load(const std::string& file) {
        int n = 0;
        unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
        if (!data) return false;
        px.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        stbi_image_free(data);
        return true;
    }
    const unsigned char* at(int x, int y) const {
        return &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
    }
};
