#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/UIElements.h"
#include "player/KeyboardController.h"

class UIGamePlayMain;

// The controls window of the options: every action of the key map with its key and its
// controller button. A row's button waits for the next key (or controller button), which then
// does that action; Esc (the controller's start button) cancels. A key that another action
// already has is swapped: that action takes over the old key, and the line below the list says
// so. Keys the game keeps for itself (Esc, F11) are refused, plainly. Everything is kept at once.
class ControlsWindow {
public:
    explicit ControlsWindow(UIGamePlayMain& screen) : screen_(&screen) {}

    enum class Device { Keys, Pad };
    struct Row {
        InputAction action;
        std::string label;  // what the action does, in the player's words
        UIText binding;     // the key or button it has now
    };
    std::vector<Row> KeyRows;
    std::vector<Row> PadRows;
    UIText StatusText;  // what to press now, or what the last press did
    UIToggle InvertYToggle;

    // Whether the window is on the screen (the menus' controls window panel).
    bool IsShown() const;
    // Opening the window: the rows read the stored bindings (the developer keys only with --dev).
    void FillControlsWindow();
    // The rows and the prompt again in the language shown now.
    void Retext();
    // A row's button: the next key (or controller button) is the action's new one.
    void BeginRebind(InputAction a);
    void BeginPadRebind(InputAction a);
    bool IsWaiting() const { return waiting_.has_value(); }
    std::optional<Device> WaitingDevice() const;
    std::optional<InputAction> WaitingAction() const;
    // A key or mouse button (codes as the key map's) pressed: true when the window took it. Esc
    // (and the pad's start below) is never taken: the game's Esc cancels the wait.
    bool OnKeyPressed(int code);
    // A controller button pressed: true when the window took it.
    bool OnPadButtonPressed(int button);
    void CancelRebind();
    void ResetToDefaults();
    void SetInvertY(bool on);
    static bool GetInvertY();
    // True once after a wait ended (by a press or Esc): the view lets that same press or click
    // go without pressing a row's button again.
    bool TakeWaitEnded();

    static std::string KeyDisplayName(int code);
    static std::string PadButtonDisplayName(int button);
    static std::string ActionLabel(InputAction a);

private:
    struct Waiting {
        Device device;
        InputAction action;
    };
    void refreshRows();
    void finishWait();

    UIGamePlayMain* screen_;
    std::optional<Waiting> waiting_;
    bool waitEnded_ = false;
};
