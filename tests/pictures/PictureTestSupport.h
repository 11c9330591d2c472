#pragma once
// What the picture tests share with the built-in maps window's preview tests.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "pictures/ImageFiles.h"
#include "pictures/StreamableImage.h"

// A small PNG of one shade, as a web server sends it.
inline std::string pictureBytes(uint8_t shade) {
    Image img;
    img.width = 4;
    img.height = 3;
    img.rgba.assign(4 * 3 * 4, shade);
    const std::vector<uint8_t> png = imagefiles::encodePng(img);
    return {png.begin(), png.end()};
}

// Runs `frame` until `done` holds (downloads and decoding finish on threads of their own), at
// most 10 s.
inline bool framesUntil(const std::function<void()>& frame, const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A picture widget of a key and a link, on an object of its own.
inline StreamableImage* pictureWidget(Scene& scene, const std::string& key, const std::string& link) {
    StreamableImage* w = scene.createObject("w")->addComponent<StreamableImage>();
    w->Name = key;
    w->Link = link;
    return w;
}
