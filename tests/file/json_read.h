// Reading one record from JSON text in tests: the message of a failure, or the value of a
// success (a failed read fails the test and gives a default value).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "file/file_io.h"

namespace json_read {

template <class T>
std::string error_of(std::string_view text) {
    auto r = json::parse<T>(text);
    return r ? std::string("<read>") : r.error();
}

template <class T>
T read_ok(std::string_view text) {
    auto r = json::parse<T>(text);
    EXPECT_TRUE(r) << text << "\n" << r.error();
    return r ? *r : T{};
}

}  // namespace json_read
