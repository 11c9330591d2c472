#pragma once
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/Services.h"

// A host that shows nothing: it records what the game asked for, and answers only when a test
// says so (delivered on the next poll, as a real host's report would arrive).
class TestHostBridge : public IHostBridge {
public:
    std::vector<std::string> requests;

    void call(const std::string& method, const std::string& /*argument*/) override {
        requests.push_back(method);
    }
    void poll() override {
        std::deque<std::string> due;
        due.swap(answers_);
        for (const std::string& m : due)
            if (onMessage) onMessage(m, "");
    }
    // The host reports that an advert was watched: `callback` is the method it calls on ADSS.
    void answer(const std::string& callback) { answers_.push_back(callback); }
    int count(const std::string& method) const {
        int n = 0;
        for (const std::string& r : requests)
            n += r == method;
        return n;
    }

private:
    std::deque<std::string> answers_;
};
