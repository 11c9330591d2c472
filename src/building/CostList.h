#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// A building cost list. Content sets it once on each element template, and every element copied
// from the template shares that one list, so a large raft holds a few lists, not one per element.
// It reads like a vector; a write first gives the writer a list of its own, so a change never
// reaches another element.
template <class T>
class CostList {
public:
    size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](size_t i) const { return (*list_)[i]; }
    const T* data() const { return list_ ? list_->data() : nullptr; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }

    void push_back(const T& v) { own().push_back(v); }
    void clear() { list_.reset(); }

    friend bool operator==(const CostList& a, const CostList& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const CostList& a, const std::vector<T>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::vector<T>& own() {
        if (!list_)
            list_ = std::make_shared<std::vector<T>>();
        else if (list_.use_count() > 1)
            list_ = std::make_shared<std::vector<T>>(*list_);
        return *list_;
    }
    std::shared_ptr<std::vector<T>> list_;
};
