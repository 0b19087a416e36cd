#pragma once
// Runs a piece of a test as an ordinary user meets file permissions: root passes every permission
// check, so a test run as root (as CI runs) does that piece as "nobody" for the moment.
#include <gtest/gtest.h>

#include <unistd.h>

template <class F>
auto AsOrdinaryUser(F f) {
  const bool root = ::geteuid() == 0;
  if (root) {
    EXPECT_EQ(::setresuid(65534, 65534, 0), 0);
  }
  const auto result = f();
  if (root) {
    EXPECT_EQ(::setresuid(0, 0, 0), 0);
  }
  return result;
}
