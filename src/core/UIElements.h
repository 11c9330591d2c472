#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Render.h"

// Plain models of interface widgets: what the view draws and what tests read. Nothing here draws.

// An opacity that can cross-fade to a target over time (a widget's renderer alpha). Fades that
// ignore the time scale keep running while the game stands still.
class UIFade {
public:
    float alpha() const { return alpha_; }
    float target() const { return to_; }
    bool isFading() const { return duration_ > 0.f; }
    // At once; stops any fade.
    void set(float a) {
        alpha_ = from_ = to_ = a;
        duration_ = elapsed_ = 0.f;
    }
    void fadeTo(float target, float seconds, bool ignoreTimeScale) {
        if (seconds <= 0.f) {
            set(target);
            return;
        }
        from_ = alpha_;
        to_ = target;
        duration_ = seconds;
        elapsed_ = 0.f;
        unscaled_ = ignoreTimeScale;
    }
    void advance(float scaledDt, float unscaledDt) {
        if (duration_ <= 0.f) return;
        elapsed_ += unscaled_ ? unscaledDt : scaledDt;
        if (elapsed_ >= duration_) {
            set(to_);
            return;
        }
        alpha_ = from_ + (to_ - from_) * (elapsed_ / duration_);
    }

private:
    float alpha_ = 1.f, from_ = 1.f, to_ = 1.f, duration_ = 0.f, elapsed_ = 0.f;
    bool unscaled_ = false;
};

// An image or text: shown flag, colour, and the fade that multiplies the colour's alpha.
struct UIGraphic {
    bool active = true;
    Vec4 color{1.f};
    UIFade fade;
    bool raycastTarget = true;  // receives taps
    float visibleAlpha() const { return active ? color.w * fade.alpha() : 0.f; }
    void advance(float scaledDt, float unscaledDt) { fade.advance(scaledDt, unscaledDt); }
};

struct UIText : UIGraphic {
    std::string text;
};

struct UIImage : UIGraphic {
    float fillAmount = 1.f;  // radial / filled images, 0..1
};

struct UIButton {
    bool active = true;
    bool interactable = true;
};

// A check box.
struct UIToggle {
    bool active = true;
    bool isOn = false;
};

// The canvas scaler: the screens are laid out for the reference resolution and scaled to fit.
struct UICanvasScaler {
    Vec2 referenceResolution{800.f, 600.f};
};

// A window or panel that is shown or hidden as a whole.
struct UIPanel {
    bool active = false;
    UIFade fade;
};

// A slider; value runs from minValue to maxValue.
struct UISlider {
    bool active = true;
    float value = 0.f;
    float minValue = 0.f;
    float maxValue = 1.f;
};

// A drop-down list: the chosen option index and the option labels (scene data).
struct UIDropdown {
    bool active = true;
    int value = 0;
    std::vector<std::string> options;
};

// A one-line text input.
struct UIInputField {
    bool active = true;
    std::string text;
    int caretWidth = 1;
};

// An image that shows a picture (a map's screenshot); empty shows nothing.
struct UIRawImage {
    bool active = false;
    std::shared_ptr<const Image> texture;
};

// A widget animator; only its playback speed is touched by the screens.
struct UIAnimator {
    float speed = 1.f;
};
