// A PostgreSQL cluster of the test's own, from Debian's postgresql package:
// made by initdb in a scratch folder, as a user that is not root when the
// tests run as root, listening on a free loopback port only (never the
// system's cluster), and stopped when the object ends, whatever the test's
// outcome.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace vs::testing {

class PostgresCluster {
 public:
  // Starts a cluster; when it cannot, `why` says why in one line and
  // nothing is returned.
  static std::unique_ptr<PostgresCluster> start(std::string& why);
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;
  ~PostgresCluster();

  int port() const { return port_; }
  // A new empty database of the cluster, and its connection string.
  std::string newDatabase(const std::string& name);

 private:
  PostgresCluster() = default;
  bool run(const std::vector<std::string>& argv, std::string& why);

  std::unique_ptr<ScratchFolder> folder_;
  std::filesystem::path bin_, data_;
  std::string user_;  // the cluster's owner when the tests run as root
  int port_ = 0;
  bool started_ = false;
};

}  // namespace vs::testing
