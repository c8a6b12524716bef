#pragma once
// What a reader or loader gives back: its value, or the text that says why
// there is none. Test it like a pointer and show errorString() to the user:
//
//     Result<Picture> picture = readPicture(bytes);
//     if (!picture)
//         return failure("Cannot show " + name + ": " + picture.errorString());
//     use(*picture);
//
// A function that has nothing to give back but may fail returns Result<void>;
// `return {};` is its success.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

// The error half of a Result; failure() makes one, and it converts to a
// Result of any type.
struct ResultError {
    std::string text;
};

inline ResultError failure(std::string text) {
    return ResultError{std::move(text)};
}

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(ResultError error) : m_state(std::in_place_index<1>, std::move(error.text)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(m_state);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(m_state);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Empty when the result holds a value.
    const std::string& errorString() const {
        static const std::string kNone;
        return ok() ? kNone : std::get<1>(m_state);
    }

private:
    std::variant<T, std::string> m_state;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(ResultError error) : m_error(std::move(error.text)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& errorString() const { return m_error; }

private:
    std::string m_error;
    bool m_failed = false;
};
