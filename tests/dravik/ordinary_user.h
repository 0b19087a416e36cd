#pragma once
// Runs a piece of a test as an ordinary user would, on a device file only its owner may open:
// root opens anything, so a root test looks as "nobody" for the moment.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

template <class F>
auto AsOrdinaryUser(const std::string& device, F f) {
  { std::ofstream(device) << ""; }
  EXPECT_EQ(::chmod(device.c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    EXPECT_EQ(::setresuid(65534, 65534, 0), 0);
  } else {
    EXPECT_EQ(::chmod(device.c_str(), 0), 0);
  }
  const auto result = f();
  if (root) {
    EXPECT_EQ(::setresuid(0, 0, 0), 0);
  }
  return result;
}
