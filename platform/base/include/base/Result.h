// Value-or-error return type of the platform layers. Failures that come from
// the world (files, input, a corrupt store, the substrate) travel as Error;
// programming mistakes are asserts.
#pragma once
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace base {

struct Error {
    int code = 0;     // layer-specific number (errno, Win32 error, engine error ...)
    std::string text; // what went wrong, for a person
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok() && "value() of a failed Result");
        return std::get<0>(m_v);
    }
    const T& value() const& {
        assert(ok() && "value() of a failed Result");
        return std::get<0>(m_v);
    }
    T&& value() && {
        assert(ok() && "value() of a failed Result");
        return std::get<0>(std::move(m_v));
    }
    const Error& error() const {
        assert(!ok() && "error() of a successful Result");
        return std::get<1>(m_v);
    }
    T valueOr(T fallback) const { return ok() ? std::get<0>(m_v) : std::move(fallback); }

private:
    std::variant<T, Error> m_v;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const {
        assert(m_failed && "error() of a successful Result");
        return m_error;
    }

private:
    Error m_error;
    bool m_failed = false;
};

using Status = Result<void>;

} // namespace base
