// Result<T>: a value or a message for the user, returned across library boundaries.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace qor {

struct Error {
    std::string message;
};

template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}              // NOLINT: implicit on purpose
    Result(Error error) : error_(std::move(error.message)) {}  // NOLINT

    bool Ok() const { return value_.has_value(); }
    explicit operator bool() const { return Ok(); }
    T& Value() { return *value_; }
    const T& Value() const { return *value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    const std::string& Message() const { return error_; }

private:
    std::optional<T> value_;
    std::string error_;
};

// Status of an operation without a value: Ok() or a message.
class Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error.message)), failed_(true) {}  // NOLINT
    static Status Success() { return Status(); }
    bool Ok() const { return !failed_; }
    explicit operator bool() const { return Ok(); }
    const std::string& Message() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace qor
