#include "platform/desktop/score_sender.h"

#include <httplib.h>

#include <condition_variable>
#include <nlohmann/json.hpp>

namespace vs {

using nlohmann::json;
using Steady = std::chrono::steady_clock;

struct ScoreSender::Request {
  std::unique_ptr<httplib::Client> client;
  Steady::time_point deadline;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;     // under mutex
  bool givenUp = false;  // under mutex: past the whole bound, stopped
  SendAnswer answer;     // under mutex, once done
};

namespace {

// Why a request got no answer, in the player's words.
std::string failureOf(httplib::Error e, const ServerUrl& server, bool tooLarge) {
  const std::string where = server.host + ":" + std::to_string(server.port);
  switch (e) {
    case httplib::Error::Connection:
      return "the board at " + where + " cannot be reached";
    case httplib::Error::ConnectionTimeout:
      return "the board at " + where + " did not answer the connection in time";
    case httplib::Error::Read:
      return "the board's answer did not come in time, or broke off";
    case httplib::Error::Write:
      return "the run could not be sent whole";
    case httplib::Error::Canceled:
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

SendAnswer describeAnswer(int status, const std::string& body, const std::string& failure) {
  if (status == 0) return {"Not sent: " + failure, false};
  const json j = json::parse(body, nullptr, false);
  const auto text = [&](const char* key) -> std::string {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return "";
    return j[key].get<std::string>();
  };
  const auto number = [&](const char* key) -> std::optional<int64_t> {
    if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return std::nullopt;
    return j[key].get<int64_t>();
  };
  const auto rank = number("rank");
  if ((status == 200 || status == 201) && rank) {
    const bool again = j.contains("duplicate") && j["duplicate"] == true;
    std::string line = std::string(again ? "Sent before: " : "Sent: ") + "rank " +
                       std::to_string(*rank) + " on the board";
    if (const auto score = number("score")) line += ", " + std::to_string(*score) + " points";
    return {line, true};
  }
  // Too slow, too many, or the board's own failure: it may go another time.
  const bool forGood = status >= 400 && status < 500 && status != 408 && status != 429;
  if (const std::string why = text("error"); !why.empty()) return {"Not sent: " + why, forGood};
  return {"Not sent: the board answered with status " + std::to_string(status), forGood};
}

ScoreSender::ScoreSender(ServerUrl server, std::string name, Bounds bounds)
    : server_(std::move(server)), name_(std::move(name)), bounds_(bounds) {}

ScoreSender::~ScoreSender() {
  finish();
}

bool ScoreSender::send(std::string run) {
  if (inFlight_) return false;
  join();
  auto r = std::make_shared<Request>();
  r->client = std::make_unique<httplib::Client>(server_.origin());
  r->client->set_connection_timeout(bounds_.connect);
  r->client->set_read_timeout(bounds_.eachReadOrWrite);
  r->client->set_write_timeout(bounds_.eachReadOrWrite);
  r->client->set_keep_alive(false);
  r->deadline = Steady::now() + bounds_.whole;
  request_ = r;
  inFlight_ = true;
  std::string body = json{{"name", name_}, {"run", std::move(run)}}.dump();
  thread_ = std::thread([this, r, body = std::move(body)]() mutable {
    httplib::Request req;
    req.method = "POST";
    req.path = server_.folder + "/api/runs";
    req.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    req.body = std::move(body);
    std::string answer;
    bool tooLarge = false;
    req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
      tooLarge = answer.size() + length > kMostAnswerBytes;
      if (tooLarge || Steady::now() > r->deadline) return false;
      answer.append(data, length);
      return true;
    };
    httplib::Response res;
    httplib::Error error = httplib::Error::Success;
    const bool ok = r->client->send(req, res, error);
    SendAnswer said;
    {
      std::lock_guard<std::mutex> lock(r->mutex);
      if (r->givenUp) {
        said = {"Not sent: the board did not answer within " +
                    std::to_string(bounds_.whole.count()) + " s",
                false};
      } else {
        said = ok ? describeAnswer(res.status, answer, "")
                  : describeAnswer(0, "", failureOf(error, server_, tooLarge));
      }
      r->answer = said;
      r->done = true;
    }
    r->ended.notify_all();
  });
  return true;
}

std::optional<SendAnswer> ScoreSender::takeAnswer() {
  if (!inFlight_ || request_ == nullptr) return std::nullopt;
  {
    std::lock_guard<std::mutex> lock(request_->mutex);
    if (!request_->done) {
      // The client's stop is safe from another thread: the request ends
      // at once, with its failure.
      if (!request_->givenUp && Steady::now() > request_->deadline) {
        request_->givenUp = true;
        request_->client->stop();
      }
      return std::nullopt;
    }
  }
  join();
  inFlight_ = false;
  return request_->answer;
}

std::optional<SendAnswer> ScoreSender::finish() {
  if (!inFlight_ || request_ == nullptr) return std::nullopt;
  {
    std::unique_lock<std::mutex> lock(request_->mutex);
    if (!request_->ended.wait_until(lock, request_->deadline, [&] { return request_->done; })) {
      request_->givenUp = true;
      request_->client->stop();
      request_->ended.wait(lock, [&] { return request_->done; });
    }
  }
  return takeAnswer();
}

void ScoreSender::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace vs
