/*
 * Runs one HTTP request on a thread of its own and hands its reply over through a State that the
 * thread and the BoardCall share. The thread fills in the reply and sets done under the mutex,
 * then wakes whoever waits. poll() and finish() look for done under the same mutex, and past the
 * deadline they stop the client, which makes the blocked send return. The reply still comes from
 * the thread then, so finish() and the destructor wait for it even after giving up.
 */
#include "platform/desktop/board_call.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>

namespace vs {

using Steady = std::chrono::steady_clock;

// The client pointer, deadline and whole are set before the thread starts and not reassigned, so
// both sides read them without the mutex.
struct BoardCall::State {
  std::unique_ptr<httplib::Client> client;
  Steady::time_point deadline;
  std::chrono::seconds whole{0};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;     // under mutex
  bool givenUp = false;  // under mutex: past the whole bound, stopped
  BoardReply reply;      // under mutex, once done

  // Past the whole bound: the client's stop is safe from another thread,
  // and the request ends at once, with its failure. Under mutex.
  void giveUp() {
    givenUp = true;
    client->stop();
  }
};

namespace {

// Why a request got no answer, in the player's words.
std::string failureOf(httplib::Error e, const ServerUrl& server, const std::string& sent,
                      bool tooLarge) {
  const std::string where = server.host + ":" + std::to_string(server.port);
  switch (e) {
    case httplib::Error::Connection:
      return "the board at " + where + " cannot be reached";
    case httplib::Error::ConnectionTimeout:
      return "the board at " + where + " did not answer the connection in time";
    case httplib::Error::Read:
      return "the board's answer did not come in time, or broke off";
    case httplib::Error::Write:
      return sent + " could not be sent whole";
    case httplib::Error::Canceled:
      // The content receiver cancels for two reasons, an answer too large or the deadline passed;
      // tooLarge tells them apart.
      return tooLarge ? "the board's answer is larger than " +
                            std::to_string(kMostAnswerBytes / 1024) + " KiB"
                      : "the board did not answer in time";
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLLoadingCerts:
    case httplib::Error::SSLServerVerification:
      return "no secure connection to " + where + " (" + httplib::to_string(e) + ")";
    default:
      return "no answer from " + where + " (" + httplib::to_string(e) + ")";
  }
}

}  // namespace

BoardCall::BoardCall(const ServerUrl& server, const BoardBounds& bounds, Ask ask)
    : state_(std::make_shared<State>()) {
  State& s = *state_;
  s.client = std::make_unique<httplib::Client>(server.origin());
  s.client->set_connection_timeout(bounds.connect);
  s.client->set_read_timeout(bounds.eachReadOrWrite);
  s.client->set_write_timeout(bounds.eachReadOrWrite);
  s.client->set_keep_alive(false);
  s.deadline = Steady::now() + bounds.whole;
  s.whole = bounds.whole;
  // The thread owns copies of the server and the ask, since the constructor's references may be
  // gone while it runs.
  thread_ = std::thread([state = state_, server, ask = std::move(ask)]() mutable {
    httplib::Request req;
    req.method = ask.method;
    req.path = server.folder + ask.path;
    req.headers = {{"Accept", "application/json"}};
    if (!ask.body.empty()) req.headers.emplace("Content-Type", "application/json");
    req.body = std::move(ask.body);
    std::string answer;
    bool tooLarge = false;
    req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
      // Tested before appending, so the answer never grows past the bound: 65536 bytes in all are
      // taken, one more cancels the request.
      tooLarge = answer.size() + length > kMostAnswerBytes;
      if (tooLarge || Steady::now() > state->deadline) return false;
      answer.append(data, length);
      return true;
    };
    httplib::Response res;
    httplib::Error error = httplib::Error::Success;
    const bool ok = state->client->send(req, res, error);
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      // Giving up wins even over a send that succeeded at the last moment: the reply then keeps
      // status 0 and a failure.
      if (state->givenUp) {
        state->reply.failure =
            "the board did not answer within " + std::to_string(state->whole.count()) + " s";
      } else if (ok) {
        state->reply.status = res.status;
        state->reply.body = std::move(answer);
      } else {
        state->reply.failure = failureOf(error, server, ask.sent, tooLarge);
      }
      state->done = true;
    }
    state->ended.notify_all();
  });
}

BoardCall::~BoardCall() {
  // Leaves done set, so the join has only the thread's last steps to wait for; a std::thread
  // destroyed while joinable would end the program.
  finish();
  thread_.join();
}

std::optional<BoardReply> BoardCall::poll() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->done) return state_->reply;
  if (!state_->givenUp && Steady::now() > state_->deadline) state_->giveUp();
  return std::nullopt;
}

BoardReply BoardCall::finish() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // False means the deadline came with done still unset. An earlier poll() may have given up
  // already, so the client is not stopped twice. The second wait has no limit and relies on the
  // stopped send returning.
  if (!state_->ended.wait_until(lock, state_->deadline, [&] { return state_->done; })) {
    if (!state_->givenUp) state_->giveUp();
    state_->ended.wait(lock, [&] { return state_->done; });
  }
  return state_->reply;
}

}  // namespace vs
