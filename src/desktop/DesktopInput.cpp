#include "desktop/DesktopInput.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "desktop/GameUI.h"
#include "engine/Engine.h"
#include "player/KeyMap.h"
#include "player/KeyboardController.h"
#include "player/TouchInput.h"
#include "screens/UIGamePlayMain.h"

namespace {

KeyboardController* keys() {
    return KeyboardController::Singleton;
}

// A key or mouse button through the key map; `windowsOnly` lets only the actions that open and
// close windows through (the interface has the keyboard, but nobody is typing).
void press(Engine& e, int code, bool down, bool windowsOnly = false) {
    KeyboardController* k = keys();
    if (!k) return;
    for (InputAction a : controls::actionsForCode(e.prefs, code))
        if (!windowsOnly || controls::isWindowAction(a)) down ? k->actionDown(a) : k->actionUp(a);
}

// An open drop-down list lies in front of every window: Esc (or start) closes it and nothing else.
bool closeOpenPopup() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g || g->OpenPopupStack.Size == 0) return false;
    ImGui::ClosePopupToLevel(0, true);
    return true;
}

UIGamePlayMain* screen() {
    return UIGamePlayMain::Singleton ? UIGamePlayMain::Singleton : UIGamePlayMain::Instance;
}

// The controls window waiting for a new binding takes the next press. Esc and the start button
// are not taken: they go on to the game's Esc, which cancels the wait.
bool rebindTakes(int code, bool pad) {
    UIGamePlayMain* ui = screen();
    if (!ui || !ui->controls.IsWaiting()) return false;
    return pad ? ui->controls.OnPadButtonPressed(code) : ui->controls.OnKeyPressed(code);
}

void padButton(Engine& e, int button, bool down) {
    if (down && rebindTakes(button, true)) return;
    if (down && button == static_cast<int>(controls::PadButton::Start) && closeOpenPopup()) return;
    KeyboardController* k = keys();
    if (!k) return;
    for (InputAction a : controls::actionsForPadButton(e.prefs, button))
        down ? k->actionDown(a) : k->actionUp(a);
}

float axisValue(int16_t raw) {
    return std::clamp(static_cast<float>(raw) / 32767.f, -1.f, 1.f);
}

}  // namespace

DesktopInput::~DesktopInput() {
    shutdown();
}

void DesktopInput::start() {
    if (started_) return;
    started_ = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) {
        SDL_Log("driftwood: no game controllers (%s)", SDL_GetError());
        return;
    }
    // Pads already plugged in announce themselves with device-added events.
}

void DesktopInput::shutdown() {
    for (auto& [id, c] : controllers_)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
    for (auto& [id, j] : joysticks_)
        SDL_JoystickClose(static_cast<SDL_Joystick*>(j));
    controllers_.clear();
    joysticks_.clear();
}

void DesktopInput::beginFrame() {
    TouchInput::beginFrame();
}

void DesktopInput::lockPointer(SDL_Window* window, bool on) {
    if (locked_ == on) return;
    // Relative mode: the pointer stays put and hidden, and motion keeps coming at the edges.
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0 && on) return;
    if (window) SDL_SetWindowGrab(window, on ? SDL_TRUE : SDL_FALSE);
    locked_ = on;
}

void DesktopInput::openPad(int deviceIndex) {
    if (SDL_IsGameController(deviceIndex)) {
        if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) {
            const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            controllers_[id] = c;
        }
        return;
    }
    // Not in the controller database: read it as a plain joystick.
    if (SDL_Joystick* j = SDL_JoystickOpen(deviceIndex)) joysticks_[SDL_JoystickInstanceID(j)] = j;
}

void DesktopInput::closePad(int32_t id) {
    if (auto it = controllers_.find(id); it != controllers_.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
        controllers_.erase(it);
    }
    if (auto it = joysticks_.find(id); it != joysticks_.end()) {
        SDL_JoystickClose(static_cast<SDL_Joystick*>(it->second));
        joysticks_.erase(it);
    }
    // Whatever it held is let go.
    moveX_ = moveY_ = lookX_ = lookY_ = 0;
    if (KeyboardController* k = keys()) {
        k->setAnalogMove({0, 0});
        k->setAnalogLook({0, 0});
    }
}

void DesktopInput::padAxis(int axis, float v, bool /*rawJoystick*/) {
    KeyboardController* k = keys();
    if (!k) return;
    // Both kinds report y downward; forward and looking up are +y in the game.
    switch (axis) {
        case 0:
            moveX_ = v;
            break;
        case 1:
            moveY_ = -v;
            break;
        // The right stick; most pads outside the database put it on the same two axes.
        case 2:
            lookX_ = v;
            break;
        case 3:
            lookY_ = -v;
            break;
        default:
            break;
    }
    k->setAnalogMove({moveX_, moveY_});
    k->setAnalogLook({lookX_, lookY_});
}

void DesktopInput::handle(const SDL_Event& ev, SDL_Window* window, Engine& e) {
    const ImGuiIO& io = ImGui::GetIO();
    switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (ev.key.repeat) break;
            const bool down = ev.type == SDL_KEYDOWN;
            const int code = static_cast<int>(ev.key.keysym.scancode);
            if (down && rebindTakes(code, false)) break;
            // Typing a map name is neither walking nor opening windows.
            if (down && io.WantTextInput) break;
            if (down && code == controls::kEscapeScancode) {
                lockPointer(window, false);
                if (closeOpenPopup()) break;
            }
            press(e, code, down, down && io.WantCaptureKeyboard);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID) break;  // touches come as touches
            const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            if (down && rebindTakes(controls::kMouseButtonBase + ev.button.button, false)) break;
            if (down && !locked_) {
                // A click on the interface is the interface's; one on the world takes the pointer.
                if (io.WantCaptureMouse) break;
                if (lookingAllowed()) lockPointer(window, true);
                break;
            }
            // A click that presses a device label is not also a swing of the hand; its release
            // goes with it.
            if (ev.button.button == SDL_BUTTON_LEFT) {
                if (down && gameui::labelUnderCrosshair()) {
                    labelClick_ = true;
                    break;
                }
                if (!down && labelClick_) {
                    labelClick_ = false;
                    break;
                }
            }
            press(e, controls::kMouseButtonBase + ev.button.button, down);
            break;
        }
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !locked_) break;
            if (KeyboardController* k = keys())
                k->mouseMotion({static_cast<float>(ev.motion.xrel), static_cast<float>(ev.motion.yrel)});
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                lockPointer(window, false);
                // Keys released while away would otherwise stay down.
                if (KeyboardController* k = keys()) k->releaseAll();
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_JOYDEVICEADDED:
            // Both arrive for a known controller; open each device once.
            if (ev.type == SDL_JOYDEVICEADDED && SDL_IsGameController(ev.jdevice.which)) break;
            if (ev.type == SDL_CONTROLLERDEVICEADDED || !SDL_IsGameController(ev.jdevice.which)) {
                const int index = ev.type == SDL_CONTROLLERDEVICEADDED ? ev.cdevice.which : ev.jdevice.which;
                const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
                if (!controllers_.count(id) && !joysticks_.count(id)) openPad(index);
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            closePad(ev.cdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            closePad(ev.jdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            padButton(e, ev.cbutton.button, ev.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            const float v = axisValue(ev.caxis.value);
            if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ||
                ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
                const bool right = ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
                bool& held = right ? rightTrigger_ : leftTrigger_;
                const bool now = v > controls::kTriggerPressed;
                if (now != held) {
                    held = now;
                    if (KeyboardController* k = keys()) {
                        const InputAction a =
                            right ? controls::kRightTriggerAction : controls::kLeftTriggerAction;
                        now ? k->actionDown(a) : k->actionUp(a);
                    }
                }
                break;
            }
            // Left stick x, y, right stick x, y are axes 0..3 in the controller layout.
            padAxis(ev.caxis.axis, v, false);
            break;
        }
        case SDL_JOYAXISMOTION:
            if (!joysticks_.count(ev.jaxis.which)) break;  // a known controller speaks for itself
            padAxis(ev.jaxis.axis, axisValue(ev.jaxis.value), true);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (!joysticks_.count(ev.jbutton.which)) break;
            // Unknown pads: the first buttons as the controller layout's A, B, X, Y, shoulders.
            padButton(e, ev.jbutton.button, ev.type == SDL_JOYBUTTONDOWN);
            break;
        case SDL_JOYHATMOTION: {
            if (!joysticks_.count(ev.jhat.which)) break;
            const uint8_t v = ev.jhat.value;
            const struct {
                uint8_t bit;
                controls::PadButton b;
            } dirs[] = {{SDL_HAT_UP, controls::PadButton::DpadUp},
                        {SDL_HAT_RIGHT, controls::PadButton::DpadRight},
                        {SDL_HAT_DOWN, controls::PadButton::DpadDown},
                        {SDL_HAT_LEFT, controls::PadButton::DpadLeft}};
            for (const auto& d : dirs)
                if ((v & d.bit) != (hat_ & d.bit)) padButton(e, static_cast<int>(d.b), (v & d.bit) != 0);
            hat_ = v;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int w = e.render.screenWidth, h = e.render.screenHeight;
            // Touch points are 0..1 from the top-left; the game counts pixels from the bottom-left.
            const Vec2 p(ev.tfinger.x * static_cast<float>(w), (1.f - ev.tfinger.y) * static_cast<float>(h));
            const int id = static_cast<int>(ev.tfinger.fingerId);
            UIGamePlayMain* ui = screen();
            if (ev.type == SDL_FINGERDOWN) {
                // A finger on a button or window is the interface's. The split-screen scheme
                // reads every finger it sees as moving or looking, so it does not see these; the
                // joystick and the arrows are drawn controls and follow their fingers themselves.
                const bool onInterface = gameui::overInterface(ev.tfinger.x * static_cast<float>(w),
                                                               ev.tfinger.y * static_cast<float>(h));
                if (onInterface) {
                    interfaceFingers_.insert(id);
                    if (OptionsWindow::GetControllingMode() == 0) break;
                } else {
                    interfaceFingers_.erase(id);
                }
                TouchInput::fingerDown(id, p);
                if (ui && !onInterface) ui->OnPointerDownSafe(true);
            } else if (ev.type == SDL_FINGERMOTION) {
                TouchInput::fingerMove(id, p);
                if (ui && !interfaceFingers_.count(id))
                    ui->OnDragOnTapDetector(
                        {ev.tfinger.dx * static_cast<float>(w), -ev.tfinger.dy * static_cast<float>(h)});
            } else {
                TouchInput::fingerUp(id, p);
                interfaceFingers_.erase(id);
                // The tap detector lets go when no finger of the play area is left.
                const bool anyLeft = std::any_of(
                    TouchInput::touches.begin(), TouchInput::touches.end(), [this](const Touch& t) {
                        return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled &&
                               !interfaceFingers_.count(t.fingerId);
                    });
                if (ui && !anyLeft) ui->OnPointerUpSafe(true);
            }
            break;
        }
        default:
            break;
    }
}

bool DesktopInput::lookingAllowed() const {
    if (!KeyboardController::pointerLockWanted) return false;
    // The game stands still (the revival offer, a developer freeze): nothing to look at.
    if (const Engine* e = Engine::current(); e && e->time.timeScale == 0.f) return false;
    // A window under the crosshair (every modal window lies on a full-screen layer) wants the
    // pointer to click it.
    if (!ImGui::GetCurrentContext()) return true;
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    return !gameui::overInterface(size.x * 0.5f, size.y * 0.5f);
}

void DesktopInput::endEvents(SDL_Window* window) {
    // Paused, or a screen over the game: the pointer is the player's again.
    if (locked_ && !lookingAllowed()) lockPointer(window, false);
}
