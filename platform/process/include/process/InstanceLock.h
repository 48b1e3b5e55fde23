// The named mutex that tells a second start of a program that the first one
// runs, with a channel to ask the first one to bring its window to the
// front. It rests on an abstract Unix socket named after the lock and the
// user: the kernel releases it when the holder ends in any way, so a first
// instance that died blocks nothing. Only processes of the same user are
// answered.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace process {

inline constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;

class InstanceLock {
public:
    // Takes the lock; lastError() is ERROR_ALREADY_EXISTS when another
    // process holds it, 0 when this one does.
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    std::uint32_t lastError() const { return m_lastError; }
    bool held() const { return m_fd >= 0; }

    // While the lock is held, answers activation requests on a thread of its
    // own: handler gets the asked-for window title and answers whether such
    // a window was found (and raised). It runs on that thread.
    using ActivationHandler = std::function<bool(const std::string& title)>;
    void serve(ActivationHandler handler);
    // Ends the answering (the lock stays held); requests then go unanswered.
    void stopServing();

    // Asks the holder of the lock to raise its window titled so. False when
    // nobody holds the lock, nothing answers within timeoutMs, or the holder
    // has no such window.
    static bool requestActivation(const std::string& name, const std::string& title, int timeoutMs);

private:
    struct Server;
    int m_fd = -1;
    std::uint32_t m_lastError = 0;
    std::unique_ptr<Server> m_server;
};

} // namespace process
