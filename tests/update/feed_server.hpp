// The scripted server of feed_server.py, started for one test and stopped with it.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "temp_folder.hpp"

namespace tovel::test {

using Json = nlohmann::json;

// One answer of a route, as feed_server.py reads it.
Json answer(int status, const std::string& body = "", const Json& headers = Json::object());
Json fileAnswer(const std::string& path);
Json redirectTo(const std::string& location, int status = 302);

// Each path's answers, in order.
using Routes = std::map<std::string, std::vector<Json>>;

class FeedServer {
 public:
  // `routes` maps each path to its answers in order. With `tls`, a throwaway certificate for
  // 127.0.0.1 and localhost is made first; caFile() then names it.
  explicit FeedServer(const Routes& routes, bool tls = false);
  ~FeedServer();
  FeedServer(const FeedServer&) = delete;
  FeedServer& operator=(const FeedServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;
  const std::string& caFile() const { return caFile_; }
  // The paths requested so far, in order.
  std::vector<std::string> requestedPaths() const;
  std::vector<Json> requests() const;

 private:
  TempFolder folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  bool tls_ = false;
  std::string caFile_;
};

}  // namespace tovel::test
