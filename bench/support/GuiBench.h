#pragma once
// What the benchmarks that drive windows share with their entry point
// (GuiBenchMain.cpp).
#include <functional>
#include <memory>

// Runs `job` after the last benchmark, while the application object still
// lives; jobs registered later run first.
void atGuiBenchEnd(std::function<void()> job);

// One world of windows shared by the benchmarks of a program: made on first
// use and destroyed after the last benchmark, before the application object
// (a world kept in a plain static would be destroyed after it, and its
// windows with no application under them).
template <class World>
World& sharedGuiWorld() {
    static std::unique_ptr<World> world;
    if (!world) {
        world = std::make_unique<World>();
        atGuiBenchEnd([] { world.reset(); });
    }
    return *world;
}
