#pragma once

#include <QApplication>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace lumivane::test {

// Serves the application's queue until `done` holds. The bound only keeps a broken build
// from hanging; nothing depends on how long anything takes.
inline void ServeUntil(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "never happened";
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
}

}  // namespace lumivane::test
