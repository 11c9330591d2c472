#pragma once
#include <memory>

// Every scene object and component owns a life token. A Ref keeps a share of it, so a handle
// to something destroyed reads as empty instead of dangling.
struct Life {
    bool alive = true;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U>
    Ref(const Ref<U>& o) : ptr_(o.rawUnchecked()), life_(o.lifeToken()) {}

    void reset(T* p = nullptr) {
        ptr_ = p;
        life_ = p ? p->lifeToken() : nullptr;
    }
    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    T* rawUnchecked() const { return ptr_; }
    const std::shared_ptr<Life>& lifeToken() const { return life_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Life> life_;
};
