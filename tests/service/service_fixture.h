// The score board service started as a child on loopback in a scratch
// folder with the title picture, spoken to with the HTTP library's own
// client; and the runs the tests send it, recorded once.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/folder_test.h"
#include "support/recorded_run.h"

namespace vs::testing {

// The cleared level's run (score 13760), recorded once for the program.
inline const std::string& clearedRun() {
  static const std::string run = [] {
    ScratchFolder folder("service-runs");
    copyTitlePicture(folder.path());
    return recordRun(readWholeFile(scriptPath("clear_level.keys")), folder.path());
  }();
  return run;
}

inline std::string submission(const std::string& name, const std::string& run) {
  return nlohmann::json{{"name", name}, {"run", run}}.dump();
}

// Starts the service in `dir` (which holds the title picture) on a free
// loopback port with `extra` arguments after its database's, and waits
// until it listens; its port, or 0 (with `why`) when it did not start.
inline std::unique_ptr<Child> startScores(const std::filesystem::path& dir,
                                          const std::string& database,
                                          const std::vector<std::string>& extra, int& port,
                                          std::string& why) {
  std::vector<std::string> argv = {VS_SCORES, "--db", database, "--listen", "127.0.0.1:0"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  auto service = std::make_unique<Child>(argv, dir);
  const std::string mark = "http://127.0.0.1:";
  port = 0;
  for (int i = 0; i < 1000 && service->running(); ++i) {
    const std::string out = service->out();
    if (const size_t at = out.find(mark); at != std::string::npos) {
      port = std::stoi(out.substr(at + mark.size()));
      return service;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  why = "the service did not start: " + service->err();
  return service;
}

inline httplib::Client clientOf(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(120, 0);
  return c;
}

class ServiceTest : public FolderTest {
 protected:
  void TearDown() override {
    if (service_) stopService();
    FolderTest::TearDown();
  }

  // Starts the service on a free loopback port with `extra` arguments and
  // waits until it listens.
  void startService(const std::vector<std::string>& extra = {}) {
    withTitlePicture();
    std::string why;
    service_ = startScores(dir_, "board.sqlite", extra, port_, why);
    ASSERT_NE(port_, 0) << why;
  }
  Exit stopService(int signal = SIGTERM) {
    Exit e = service_->stop(signal, std::chrono::seconds(60));
    service_.reset();
    return e;
  }

  httplib::Client client() const { return clientOf(port_); }
  httplib::Result post(const std::string& name, const std::string& run,
                       const httplib::Headers& headers = {}) const {
    return client().Post("/api/runs", headers, submission(name, run), "application/json");
  }
  static nlohmann::json body(const httplib::Result& r) {
    return nlohmann::json::parse(r->body, nullptr, false);
  }

  std::unique_ptr<Child> service_;
  int port_ = 0;
};

}  // namespace vs::testing
