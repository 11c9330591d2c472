/*
 * Requests the widget's picture on each show until `texture` is set; without a director or
 * streamer, a later show tries again.
 */
#include "pictures/StreamableImage.h"

#include "core/CoreGameplay.h"
#include "pictures/ImageStreamer.h"

void StreamableImage::OnShow() {
    if (texture) return;
    CoreGameplay* director = CoreGameplay::Singleton;
    if (!director) return;
    if (ImageStreamer* s = director->imageStreamer.get()) s->RequestVisibleItemImg(this);
}

void StreamableImage::fill(const MapTexture& tex) {
    texture = tex;
    img.color = Vec4(1.f);
}
