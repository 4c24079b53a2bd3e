// The updater's tests. The same program also serves as the swap after exit that the updater starts.
#include <gtest/gtest.h>

#include "update/swap_helper.hpp"

int main(int argc, char** argv) {
  if (const int status = tovel::update::runSwapHelperIfAsked(argc, argv); status >= 0) return status;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
