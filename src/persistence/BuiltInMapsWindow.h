#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

class StreamableImage;

// The window listing the built-in maps, each with its preview picture and an install control.
class BuiltInMapsWindow : public ComponentT<BuiltInMapsWindow> {
public:
    struct Entry {
        std::string saveName;  // the asset, also the installed file's name
        int goldAmount = 0;
        Ref<StreamableImage> preview;
    };
    std::vector<Entry> entries;
    bool shown = false;

    void remapRefs(const RefRemap& m) override;
    // A child object with the entry's preview picture.
    void addEntry(const std::string& saveName, int goldAmount, const std::string& previewKey,
                  const std::string& previewLink);
    // Shows the window; every preview picture is asked to show itself.
    void Show();
    void Hide() { shown = false; }
    // The entry's control: installs its map with its gold.
    void Clicked_Install(size_t index);
};
