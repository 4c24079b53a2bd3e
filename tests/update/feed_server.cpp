/*
 * Runs feed_server.py as a child process and talks to it through files in a temp folder: the
 * routes go in as JSON, the port and the request log come back. The constructor returns only once
 * the port is known, so url() is valid from then on. The helpers at the top build the answers a
 * route is made of.
 */
#include "feed_server.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tovel::test {

Json answer(int status, const std::string& body, const Json& headers) {
  return {{"status", status}, {"body", body}, {"headers", headers}};
}

// Passes a path instead of the content, which also suits binary files: dumping a Json string that
// is not UTF-8 throws.
Json fileAnswer(const std::string& path) { return {{"status", 200}, {"body_file", path}}; }

Json redirectTo(const std::string& location, int status) {
  return answer(status, "", {{"Location", location}});
}

FeedServer::FeedServer(const Routes& routes, bool tls) : tls_(tls) {
  const std::string script = folder_.file("script.json");
  std::ofstream(script) << Json{{"routes", Json(routes)}}.dump();
  std::vector<std::string> arguments = {"python3", TOVEL_TEST_SOURCE_DIR "/feed_server.py", script,
                                        folder_.file("port"), folder_.file("log")};
  if (tls) {
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                "-subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
                                folder_.file("key.pem") + "' -out '" + folder_.file("cert.pem") + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    caFile_ = folder_.file("cert.pem");
    arguments.push_back(caFile_);
    arguments.push_back(folder_.file("key.pem"));
  }
  // These pointers reach into `arguments`, which must not change until the child is started.
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start python3");
  }
  // The server writes its port once it listens.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(folder_.file("port"));
    // A missing or still empty port file fails this read, and the loop tries again after 20 ms.
    if (in >> port_) return;
    int status = 0;
    // A child that has already exited will not write a port, so waiting out the 30 seconds is
    // pointless.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("the feed server did not start");
}

// Waiting after the kill reaps the child, and it is gone before folder_ and its files are
// destroyed.
FeedServer::~FeedServer() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string FeedServer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

// Reads the log afresh on each call, one JSON object per line; without a log file the result is
// empty.
std::vector<Json> FeedServer::requests() const {
  std::vector<Json> all;
  std::ifstream in(folder_.file("log"));
  for (std::string line; std::getline(in, line);) all.push_back(Json::parse(line));
  return all;
}

std::vector<std::string> FeedServer::requestedPaths() const {
  std::vector<std::string> paths;
  for (const auto& request : requests()) paths.push_back(request["path"].get<std::string>());
  return paths;
}

}  // namespace tovel::test
