#pragma once
#include <atomic>
#include <memory>

// A yes/no that an owner and its background work share: copies see one
// value, which lives as long as any copy, so work that outlives its owner
// never reads a flag that is gone. Any thread.
class SharedFlag {
public:
    explicit SharedFlag(bool value = false) : d(std::make_shared<std::atomic<bool>>(value)) {}
    bool load() const { return d->load(); }
    void store(bool value) { d->store(value); }
    bool exchange(bool value) { return d->exchange(value); }

private:
    std::shared_ptr<std::atomic<bool>> d;
};
