/*
 * Runs a PostgreSQL server that belongs to one test. start() finds the binaries, makes the scratch
 * folder, settles which user owns it, then has run() call initdb and pg_ctl; whichever step fails
 * puts its reason in `why` and returns null. run() needs folder_ as its working directory and
 * user_ for the change of user, so both are set before its first call. started_ tells the
 * destructor whether there is a server to stop, and port_ gives newDatabase() its address.
 */
#include "service/postgres_cluster.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <soci/soci.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "service/score_store.h"
#include "support/child_process.h"

namespace vs::testing {

namespace {

namespace fs = std::filesystem;

// The folder of initdb and pg_ctl: the newest of Debian's versions.
fs::path postgresBin() {
  std::vector<fs::path> found;
  // With an error code, a missing folder gives an empty iteration instead of an exception, so "not
  // installed" comes out as an empty path.
  std::error_code ec;
  for (const auto& v : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    if (fs::exists(v.path() / "bin/initdb") && fs::exists(v.path() / "bin/pg_ctl")) {
      found.push_back(v.path() / "bin");
    }
  }
  if (found.empty()) return {};
  // Compared as numbers: as text "9.6" would beat "15", while stoi gives 9 and 15.
  return *std::max_element(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return std::stoi(a.parent_path().filename()) < std::stoi(b.parent_path().filename());
  });
}

// A loopback port nothing listens on now.
int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  // Binding to port 0 makes the kernel choose a free port, which getsockname reads back; 0 is
  // returned when either call fails.
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(s);
  return port;
}

}  // namespace

bool PostgresCluster::run(const std::vector<std::string>& argv, std::string& why) {
  std::vector<std::string> command;
  // The "--" ends runuser's own options, so that -D and the like reach the command.
  if (!user_.empty()) command = {"runuser", "-u", user_, "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  const Exit e = runChild(command, folder_->path(), std::chrono::seconds(60));
  if (e.exited && e.status == 0) return true;
  // Only the first line of stderr is kept, as `why` is one line; without a newline, substr takes
  // the whole text.
  std::string err = e.err.substr(0, e.err.find('\n'));
  why = fs::path(argv[0]).filename().string() + " failed: " + (err.empty() ? e.describe() : err);
  return false;
}

std::unique_ptr<PostgresCluster> PostgresCluster::start(std::string& why) {
  if (!service::speaksPostgres()) {
    why = "the service was built without SOCI's PostgreSQL backend (libpq-dev: scripts/setup.sh)";
    return nullptr;
  }
  // The constructor is private, out of make_unique's reach.
  std::unique_ptr<PostgresCluster> c(new PostgresCluster());
  c->bin_ = postgresBin();
  if (c->bin_.empty()) {
    why = "PostgreSQL is not installed (Debian's postgresql package: scripts/setup.sh)";
    return nullptr;
  }
  c->folder_ = std::make_unique<ScratchFolder>("postgres");
  c->data_ = c->folder_->path() / "data";
  if (::geteuid() == 0) {
    // initdb refuses root: the cluster belongs to the system's user of no
    // privileges.
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
      why = "no user 'nobody' to own a PostgreSQL cluster";
      return nullptr;
    }
    c->user_ = "nobody";
    std::error_code ec;
    fs::permissions(c->folder_->path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, ec);
    if (::chown(c->folder_->path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      why = "cannot give the cluster's folder to 'nobody'";
      return nullptr;
    }
  }
  // The role made here, "postgres" with trust, is the one newDatabase() connects as without a
  // password.
  if (!c->run({(c->bin_ / "initdb").string(), "-D", c->data_.string(), "-U", "postgres",
               "--auth=trust", "-E", "UTF8", "--no-locale", "--no-sync"},
              why)) {
    return nullptr;
  }
  // A port taken between the look and the start: another.
  for (int attempt = 0; attempt < 5 && !c->started_; ++attempt) {
    c->port_ = freePort();
    const std::string options =
        "-c listen_addresses=127.0.0.1 -c port=" + std::to_string(c->port_) +
        " -c unix_socket_directories=" + c->data_.string() + " -c fsync=off";
    // -w waits until the server accepts connections, so success means it can be used at once.
    c->started_ =
        c->run({(c->bin_ / "pg_ctl").string(), "-D", c->data_.string(), "-o", options, "-l",
                (c->folder_->path() / "server.log").string(), "-w", "-t", "60", "start"},
               why);
  }
  if (!c->started_) return nullptr;
  return c;
}

// Members are destroyed after this body, so the folder object still exists while pg_ctl works in
// it.
PostgresCluster::~PostgresCluster() {
  if (started_) {
    std::string why;
    if (!run({(bin_ / "pg_ctl").string(), "-D", data_.string(), "-m", "immediate", "-w", "-t", "60",
              "stop"},
             why)) {
      std::fprintf(stderr, "the test's PostgreSQL cluster: %s\n", why.c_str());
    }
  }
}

std::string PostgresCluster::newDatabase(const std::string& name) {
  // CREATE DATABASE needs a connection to an existing database, hence "/postgres" first.
  const std::string server = "postgresql://postgres@127.0.0.1:" + std::to_string(port_);
  soci::session admin;
  service::openDatabase(admin, server + "/postgres");
  // A name of letters only: it cannot be a bound value.
  admin << "CREATE DATABASE " + name;
  return server + "/" + name;
}

}  // namespace vs::testing
