#pragma once
// Named pipes for tests of readers that must not wait on one: the work runs on
// a thread of its own; when it has not finished in time, a writer opens and
// closes the pipe so that a reader blocked on it ends, and the test fails
// instead of hanging.

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

inline bool makeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// True when work finished within seconds without help.
inline bool finishesBesideFifo(const std::string& fifo, const std::function<void()>& work,
                               int seconds = 10) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool alone = done;
    while (!done) {
        // A blocked open of the pipe for reading ends when a writer comes and goes.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    return alone;
}
