#pragma once
// Runs a piece of a test as an ordinary user would, on a device file only its owner may open.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/ordinary_user.h"

template <class F>
auto AsOrdinaryUser(const std::string& device, F f) {
  { std::ofstream(device) << ""; }
  // Root's piece runs as "nobody", whom 0600 keeps out; the owner needs no bits at all.
  EXPECT_EQ(::chmod(device.c_str(), ::geteuid() == 0 ? 0600 : 0), 0);
  return AsOrdinaryUser(f);
}
