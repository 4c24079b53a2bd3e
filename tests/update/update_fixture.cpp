#include "update_fixture.hpp"

#include <chrono>
#include <thread>

#include "update/bundle_location.hpp"

namespace tovel::test {

bool UpdateFixture::waitFor(const std::function<bool()>& done) const {
  // The helper works on its own once this process lets it go; give it ample time on a busy machine.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string UpdateFixture::bundleVersionNow() const {
  return update::bundleVersion(*update::findBundle(program_), "none");
}

}  // namespace tovel::test
