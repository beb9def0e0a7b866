// The walks over a batch were stopped on purpose while they only gathered its writes: the
// gathering pass ends there, and the real walk meets the same cause at the same order.
#pragma once

#include <exception>

class PassStopped : public std::exception {
public:
    const char* what() const noexcept override { return "pass stopped"; }
};
