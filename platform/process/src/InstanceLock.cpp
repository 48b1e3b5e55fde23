#include "process/InstanceLock.h"

#include "base/RetryOnSignal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace process {
namespace {

constexpr std::size_t kMaxRequest = 4096;

// The length returned is exact, since in the abstract namespace every counted byte belongs to the
// name, trailing NULs too. Name "app" with user id 1000 gives "app.1000", so n is 8 and the length
// is the offset of sun_path plus 9.
socklen_t addressOf(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // Abstract namespace: a leading NUL, no file on disk.
    const std::string id = name + "." + std::to_string(::getuid());
    const std::size_t n = std::min(id.size(), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, id.data(), n);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// The kernel recorded these credentials itself; they are not data the peer sends. A failed query
// counts as another user.
bool sameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Reads up to a line feed before the deadline; false on timeout or error.
bool readLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline) {
    line.clear();
    char c = 0;
    while (line.size() < kMaxRequest) {
        pollfd p{fd, POLLIN, 0};
        // The time left is counted again after a signal.
        const int r = base::retryOnSignal([&] {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            return left.count() <= 0 ? 0 : ::poll(&p, 1, static_cast<int>(left.count()));
        });
        if (r <= 0)
            return false;
        const ssize_t n = base::retryOnSignal([&] { return ::read(fd, &c, 1); });
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = base::retryOnSignal(
            [&] { return ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL); });
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

struct InstanceLock::Server {
    int wake[2] = {-1, -1};
    std::thread thread;
};

InstanceLock::InstanceLock(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_lastError = static_cast<std::uint32_t>(errno);
        return;
    }
    sockaddr_un address;
    const socklen_t len = addressOf(name, address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), len) != 0) {
        // Just EADDRINUSE means another holder; other failures keep their errno value, and held()
        // is false for both.
        m_lastError = errno == EADDRINUSE ? ERROR_ALREADY_EXISTS : static_cast<std::uint32_t>(errno);
        ::close(fd);
        return;
    }
    if (::listen(fd, 8) != 0) {
        m_lastError = static_cast<std::uint32_t>(errno);
        ::close(fd);
        return;
    }
    m_fd = fd;
}

InstanceLock::~InstanceLock() {
    stopServing();
    if (m_fd >= 0)
        ::close(m_fd);
}

void InstanceLock::stopServing() {
    if (!m_server)
        return;
    const char stop = 'x';
    [[maybe_unused]] const ssize_t n = ::write(m_server->wake[1], &stop, 1);
    // The join waits for a request in progress, handler included; the pipe is closed after it
    // because the thread still polls wake[0].
    if (m_server->thread.joinable())
        m_server->thread.join();
    ::close(m_server->wake[0]);
    ::close(m_server->wake[1]);
    m_server.reset();
}

void InstanceLock::serve(ActivationHandler handler) {
    if (m_fd < 0 || m_server || !handler)
        return;
    auto server = std::make_unique<Server>();
    if (::pipe2(server->wake, O_CLOEXEC) != 0)
        return;
    const int listenFd = m_fd;
    const int wakeFd = server->wake[0];
    server->thread = std::thread([listenFd, wakeFd, handler = std::move(handler)] {
        for (;;) {
            pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (base::retryOnSignal([&] { return ::poll(p, 2, -1); }) < 0)
                return;
            if (p[1].revents)
                return;
            if (!(p[0].revents & POLLIN))
                continue;
            const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string line;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            if (sameUser(client) && readLine(client, line, deadline) && line.rfind("ACTIVATE ", 0) == 0) {
                const bool found = handler(line.substr(9));
                writeAll(client, found ? "FOUND\n" : "NOTFOUND\n");
            }
            ::close(client);
        }
    });
    m_server = std::move(server);
}

bool InstanceLock::requestActivation(const std::string& name, const std::string& title, int timeoutMs) {
    // A line feed ends the request, so the holder would see a shortened title.
    if (title.find('\n') != std::string::npos)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address;
    const socklen_t len = addressOf(name, address);
    bool found = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), len) == 0 && sameUser(fd)) {
        writeAll(fd, "ACTIVATE " + title + "\n");
        std::string answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        found = readLine(fd, answer, deadline) && answer == "FOUND";
    }
    ::close(fd);
    return found;
}

} // namespace process
