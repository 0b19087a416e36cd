// The system's adapter list as the collector search reads it; the search itself, with adapters
// of a test's own, is tested beside the collectors.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>

#include "platform/devices/network_adapters.h"

using namespace platform;

TEST(NetworkAdapters, TheLoopbackInterfaceIsListedWithItsAddressAndIsNoPciCard) {
  std::vector<NetworkAdapter> adapters;
  ASSERT_TRUE(MakeSystemNetworkAdapterLister()->List(&adapters));
  const auto lo =
      std::find_if(adapters.begin(), adapters.end(), [](const NetworkAdapter& a) { return a.name == "lo"; });
  ASSERT_NE(lo, adapters.end());
  EXPECT_FALSE(lo->pci);
  ASSERT_FALSE(lo->addresses.empty());
  EXPECT_EQ(lo->addresses.front().address, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(lo->addresses.front().mask, htonl(0xFF000000u));
}
