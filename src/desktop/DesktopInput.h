#pragma once
#include <cstdint>
#include <map>
#include <set>

union SDL_Event;
struct SDL_Window;
class Engine;

// The desktop's input for the game: keys by scancode through the key map, the mouse (relative
// mode for looking, buttons as the key map says), game controllers through the controller
// database with a raw-joystick fallback for pads it does not know, and touch screens.
class DesktopInput {
public:
    DesktopInput() = default;
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;
    ~DesktopInput();

    // Once, after the window is open: the controller subsystems (a refusal is not fatal).
    void start();
    // Before the frame's events.
    void beginFrame();
    // Every event of the frame, after the interface toolkit has seen it.
    void handle(const SDL_Event& ev, SDL_Window* window, Engine& engine);
    // After the frame's events: the pointer lock follows what the game allows.
    void endEvents(SDL_Window* window);
    void shutdown();

private:
    void lockPointer(SDL_Window* window, bool on);
    // Whether the pointer may be captured for mouse look now.
    bool lookingAllowed() const;
    void openPad(int deviceIndex);
    void closePad(int32_t instanceId);
    void padAxis(int axis, float v, bool rawJoystick);

    bool started_ = false;
    bool locked_ = false;
    bool labelClick_ = false;  // the left button went down on a device label
    bool rightTrigger_ = false, leftTrigger_ = false;
    // Open devices by instance id: game controllers and raw joysticks (as void*, SDL's own types).
    std::map<int32_t, void*> controllers_;
    std::map<int32_t, void*> joysticks_;
    float moveX_ = 0, moveY_ = 0, lookX_ = 0, lookY_ = 0;
    uint8_t hat_ = 0;
    // Fingers that came down on the interface: they press its controls, they do not look around.
    std::set<int> interfaceFingers_;
};
