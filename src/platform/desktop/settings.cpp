/*
 * Reads the settings file into Settings and writes it back, keeping the fields it does not know.
 * readSettings() loads the bytes within a bound, parses them and passes the object to fromJson(),
 * where a bad field costs only itself and a warning. Unknown fields travel as JSON text in
 * otherFields, and writeSettings() starts from them before laying the known ones over.
 * parseServerUrl() checks the board's address here, and ServerUrl::origin() puts it together again
 * for the HTTP client.
 */
#include "platform/desktop/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <tuple>

#include "platform/desktop/user_folders.h"
#include "platform/shared/key_text.h"

namespace vs {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Ties a game key's name in the file to the key entry it stands for. Reading looks names up in
// this table and writing lists them all from it, so a name added here is known to both.
struct GameKey {
  const char* name;
  KeyEntry entry;
};
const GameKey kGameKeys[] = {
    {"up", scanKey(scan::kUp)},     {"down", scanKey(scan::kDown)},
    {"left", scanKey(scan::kLeft)}, {"right", scanKey(scan::kRight)},
    {"fire", KeyEntry{32, 0}},      {"enter", KeyEntry{13, 0}},
    {"escape", KeyEntry{27, 0}},
};

// The line (from 1) holding byte `offset` of `text`.
size_t lineAt(const std::string& text, size_t offset) {
  // An offset past the end is taken as the end and so gives the last line.
  offset = std::min(offset, text.size());
  return 1 + static_cast<size_t>(
                 std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// The line on which `"key"` first appears, or 1.
size_t lineOfKey(const std::string& text, const std::string& key) {
  const size_t at = text.find("\"" + key + "\"");
  return at == std::string::npos ? 1 : lineAt(text, at);
}

// Reads the fields of a parsed file into settings, each on its own: a
// number beyond its range is brought into it, a value of the wrong kind left
// out; each with a warning naming its line.
class FieldReader {
 public:
  // Keeps references only: the path, the text and the warnings must outlive the reader.
  FieldReader(const std::string& path, const std::string& text, std::vector<std::string>& warnings)
      : path_(path), text_(text), warnings_(warnings) {}

  void warn(const std::string& key, const std::string& what) {
    warnings_.push_back("settings file " + path_ + " line " +
                        std::to_string(lineOfKey(text_, key)) + ": \"" + key + "\" " + what);
  }

  // A whole number into [low, high]; false when the value is not one.
  bool readInt(const json& j, const std::string& key, int low, int high, int& out) {
    // A number written with a fraction, even 3.0, is not an integer to the parser and is left out.
    if (!j.is_number_integer()) {
      warn(key, "is not a whole number; left out");
      return false;
    }
    const bool isUnsigned = j.is_number_unsigned();
    // An unsigned value above INT64_MAX is cut to it first; converted directly it could turn
    // negative and be clamped to the low end instead of the high one.
    const auto v = isUnsigned
                       ? static_cast<int64_t>(std::min<uint64_t>(j.get<uint64_t>(), INT64_MAX))
                       : j.get<int64_t>();
    // Clamped while still 64 bits wide, so the narrowing to int cannot change the value: a volume
    // of 99 becomes 10.
    out = static_cast<int>(std::clamp<int64_t>(v, low, high));
    if (v < low || v > high) {
      warn(key, "is not between " + std::to_string(low) + " and " + std::to_string(high) +
                    "; taken as " + std::to_string(out));
    }
    // True for a clamped value too, so a window with an x out of range is still used, with x at
    // the limit.
    return true;
  }

  bool readBool(const json& j, const std::string& key, bool& out) {
    if (!j.is_boolean()) {
      warn(key, "is not true or false; left out");
      return false;
    }
    out = j.get<bool>();
    return true;
  }

 private:
  const std::string& path_;
  const std::string& text_;
  std::vector<std::string>& warnings_;
};

// The window's place within what a screen can be: a window larger than any
// screen cannot open.
constexpr int kMostPlace = 16384;
constexpr int kMostWidth = 7680, kMostHeight = 4320;

// The longest board address and name the file may give.
constexpr size_t kMostServerBytes = 512, kMostNameBytes = 256;

// The "scores" field: an object with a name and a server's address (or the
// name alone), or nothing, with a warning.
std::optional<Settings::Scores> readScores(const json& value, FieldReader& r) {
  if (!value.is_object()) {
    r.warn("scores", "is not an object; left out");
    return std::nullopt;
  }
  Settings::Scores s;
  // The server may be missing, but a missing name drops the whole field. Each tuple carries a
  // pointer to the member it fills.
  for (auto [name, field, most] :
       {std::tuple{"server", &s.server, kMostServerBytes}, {"name", &s.name, kMostNameBytes}}) {
    const auto it = value.find(name);
    if (it == value.end() && field == &s.server) continue;
    if (it == value.end()) {
      r.warn("scores", std::string("has no ") + name + "; left out");
      return std::nullopt;
    }
    if (!it->is_string() || it->get_ref<const std::string&>().size() > most) {
      r.warn(name, "is not a text of at most " + std::to_string(most) + " bytes; left out");
      return std::nullopt;
    }
    *field = it->get<std::string>();
  }
  std::string why;
  // Checked whenever the field is there, so an empty address is refused too. An empty server in
  // the result therefore means that the file gave none.
  if (value.contains("server") && !parseServerUrl(s.server, why)) {
    r.warn("server", why + "; left out");
    return std::nullopt;
  }
  return s;
}

// Sorts each top-level field into Settings or into others. A field left out keeps the default that
// Settings starts with.
Settings fromJson(const json& j, FieldReader& r) {
  Settings s;
  json others = json::object();
  for (const auto& [key, value] : j.items()) {
    if (key == "window") {
      if (!value.is_object()) {
        r.warn("window", "is not an object; left out");
        continue;
      }
      // Gathered in a local place and taken over only when all four numbers were read, so the
      // window never gets half a place.
      Settings::Place p;
      bool whole = true;
      for (auto [name, field, low, high] : {std::tuple{"x", &p.x, -kMostPlace, kMostPlace},
                                            {"y", &p.y, -kMostPlace, kMostPlace},
                                            {"width", &p.width, 1, kMostWidth},
                                            {"height", &p.height, 1, kMostHeight}}) {
        if (!value.contains(name)) {
          r.warn("window", std::string("has no ") + name + "; left out");
          whole = false;
          break;
        }
        // readInt() stands before whole so that it still runs, and warns, after an earlier number
        // has failed.
        whole = r.readInt(value[name], name, low, high, *field) && whole;
      }
      if (whole) s.window = p;
    } else if (key == "fullscreen") {
      r.readBool(value, key, s.fullscreen);
    } else if (key == "muted") {
      r.readBool(value, key, s.muted);
    } else if (key == "volume") {
      r.readInt(value, key, 0, 10, s.volume);
    } else if (key == "renderer") {
      if (!value.is_string() || (value != "auto" && value != "gpu" && value != "software")) {
        r.warn(key, "is not \"auto\", \"gpu\" or \"software\"; left out");
      } else {
        s.renderer = value.get<std::string>();
      }
    } else if (key == "keys") {
      if (!value.is_object()) {
        r.warn(key, "is not an object; left out");
        continue;
      }
      for (const auto& [name, keyName] : value.items()) {
        if (!gameKeyNamed(name)) {
          r.warn(name, "is no game key (up, down, left, right, fire, enter, escape); left out");
        } else if (!keyName.is_string()) {
          r.warn(name, "is not a key's name; left out");
        } else if (!keyName.get<std::string>().empty()) {
          // An empty name means no binding. writeSettings() writes one for each unbound key, so
          // reading the game's own file back adds nothing.
          s.keys.push_back({name, keyName.get<std::string>()});
        }
      }
    } else if (key == "scores") {
      s.scores = readScores(value, r);
      // Kept as it was, with what the game does not know in it (or, left
      // out, for the player to mend).
      others[key] = value;
    } else {
      others[key] = value;
    }
  }
  s.otherFields = others.dump();
  return s;
}

// The file's bytes, when it is a regular file within the bound; else "" and
// why not in `why`.
std::optional<std::string> readBounded(const std::string& path, std::string& why, bool& missing) {
  // Without blocking: a pipe in its place must not hold the game up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Only a file that does not exist counts as missing; one that may not be opened gets a
    // warning.
    missing = errno == ENOENT;
    why = std::string("cannot be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  std::string text;
  // Asks about the open descriptor and not the path, so what is checked is the very file that is
  // read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file";
  } else {
    std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      // A signal can interrupt the read before any byte has come; that is no failure, so it is
      // tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) why = std::string("cannot be read: ") + std::strerror(errno);
      if (n <= 0) break;
      text.append(buffer.data(), static_cast<size_t>(n));
      // Counted while reading instead of trusting the reported size, so a file that grows
      // meanwhile is stopped as well, at most one buffer beyond the bound.
      if (text.size() > kMaxSettingsBytes) {
        why = "is larger than " + std::to_string(kMaxSettingsBytes / 1024) + " KiB";
        break;
      }
    }
  }
  ::close(fd);
  // An empty why is the sign of success, so the caller must pass it in empty. A file of no bytes
  // succeeds here and fails later in the parser.
  if (!why.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<KeyEntry> gameKeyNamed(const std::string& name) {
  for (const GameKey& k : kGameKeys) {
    if (name == k.name) return k.entry;
  }
  return std::nullopt;
}

std::string ServerUrl::origin() const {
  // Only a numeric IPv6 host holds a colon. The parser took its brackets off, and they must be
  // back here or the port could not be told from the host.
  const bool bracketed = host.find(':') != std::string::npos;
  return scheme + "://" + (bracketed ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Splits the address into scheme, host, port and folder, checking each; on the first fault it
// returns nothing and says why.
std::optional<ServerUrl> parseServerUrl(const std::string& url, std::string& why) {
  ServerUrl u;
  const size_t colon = url.find("://");
  u.scheme = colon == std::string::npos ? "" : url.substr(0, colon);
  // Compared exactly, so a scheme in capitals is refused. Past this check "://" was surely found,
  // and colon can be used below.
  if (u.scheme != "http" && u.scheme != "https") {
    why = "is not an address starting http:// or https://";
    return std::nullopt;
  }
  const size_t start = colon + 3;
  const size_t slash = url.find('/', start);
  const std::string authority =
      url.substr(start, slash == std::string::npos ? slash : slash - start);
  // The folder keeps its leading slash and loses the trailing ones: "/board/" becomes "/board".
  // Request paths start with a slash and are simply appended.
  u.folder = slash == std::string::npos ? "" : url.substr(slash);
  while (!u.folder.empty() && u.folder.back() == '/') u.folder.pop_back();
  std::string port;
  const bool bracketed = !authority.empty() && authority[0] == '[';
  if (bracketed) {
    const size_t close = authority.find(']');
    if (close == std::string::npos) {
      why = "has an unclosed [ in its host";
      return std::nullopt;
    }
    u.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') {
        why = "has no port after its host";
        return std::nullopt;
      }
      port = authority.substr(close + 2);
    }
  } else {
    // Split at the last colon. With several outside brackets, the earlier ones stay in the host
    // and are refused by hostChar.
    const size_t at = authority.rfind(':');
    u.host = authority.substr(0, at);
    if (at != std::string::npos) port = authority.substr(at + 1);
  }
  const auto hostChar = [bracketed](char c) {
    // The cast matters: isalnum() is undefined for a negative char, which bytes beyond ASCII can
    // be.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ||
           (bracketed && c == ':');
  };
  if (u.host.empty() || !std::all_of(u.host.begin(), u.host.end(), hostChar)) {
    why = "names no host (letters, digits, '.', '-', or an address in [ ])";
    return std::nullopt;
  }
  const auto folderChar = [](char c) {
    return c > ' ' && c < 127 && c != '?' && c != '#' && c != '"' && c != '\\';
  };
  if (!std::all_of(u.folder.begin(), u.folder.end(), folderChar)) {
    why = "has a path with a space, a query or a fragment";
    return std::nullopt;
  }
  // The scheme's usual port is taken only when no colon follows the host. "host:" with nothing
  // after it goes to the other branch and is refused. Within brackets colons belong to the host,
  // hence the search for "]:".
  if (port.empty() && authority.find(bracketed ? "]:" : ":") == std::string::npos) {
    u.port = u.scheme == "http" ? 80 : 443;
  } else {
    int n = 0;
    const bool digits =
        !port.empty() && port.size() <= 5 &&
        std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    // At most five digits reach stoi(), so it cannot overflow; 99999 is converted and then refused
    // by the range.
    if (digits) n = std::stoi(port);
    if (!digits || n < 1 || n > 65535) {
      why = "has no port from 1 to 65535 after its host";
      return std::nullopt;
    }
    u.port = n;
  }
  return u;
}

std::string settingsPath() {
  const fs::path base = userFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), ".config");
  if (base.empty()) return "";
  return (base / "voidskimmer" / "settings.json").string();
}

SettingsRead readSettings(const std::string& path) {
  SettingsRead r;
  if (path.empty()) return r;
  std::string why;
  bool missing = false;
  const std::optional<std::string> text = readBounded(path, why, missing);
  const std::string defaults = "; playing with the defaults";
  if (!text) {
    // No file is the ordinary first start: defaults, without a warning.
    if (missing) return r;
    // Set when something is at the path but none of it could be taken in. Warnings about single
    // fields do not set it.
    r.keepFile = true;
    r.warnings.push_back("settings file " + path + " " + why + defaults);
    return r;
  }
  json parsed;
  try {
    parsed = json::parse(*text);
  } catch (const json::parse_error& e) {
    r.keepFile = true;
    r.warnings.push_back("settings file " + path + " line " +
                         std::to_string(lineAt(*text, e.byte == 0 ? 0 : e.byte - 1)) +
                         ": not understood" + defaults);
    return r;
  } catch (const json::exception&) {
    // A number beyond what a double holds, and the like.
    r.keepFile = true;
    r.warnings.push_back("settings file " + path + ": not understood" + defaults);
    return r;
  }
  if (!parsed.is_object()) {
    r.keepFile = true;
    r.warnings.push_back("settings file " + path + " line 1: the file does not hold an object" +
                         defaults);
    return r;
  }
  FieldReader fields(path, *text, r.warnings);
  r.settings = fromJson(parsed, fields);
  return r;
}

bool writeSettings(const std::string& path, const Settings& s, std::string& error) {
  if (path.empty()) {
    error = "no folder for settings (HOME is not set, or not a whole path)";
    return false;
  }
  json j = json::object();
  try {
    // If otherFields is not JSON, j stays the empty object; if it is JSON of another kind, the
    // check below replaces it.
    j = json::parse(s.otherFields);
  } catch (const json::exception&) {
  }
  if (!j.is_object()) j = json::object();
  if (s.window) {
    j["window"] = {{"x", s.window->x},
                   {"y", s.window->y},
                   {"width", s.window->width},
                   {"height", s.window->height}};
  }
  j["fullscreen"] = s.fullscreen;
  j["volume"] = s.volume;
  j["muted"] = s.muted;
  j["renderer"] = s.renderer;
  json keys = json::object();
  // Every game key is listed, unbound ones with an empty name. When a key has several bindings,
  // the last one is written.
  for (const GameKey& k : kGameKeys) keys[k.name] = "";
  for (const Settings::Binding& b : s.keys) keys[b.gameKey] = b.key;
  j["keys"] = keys;
  if (s.scores) {
    // Fields inside "scores" that the game does not know survive, as only the server and name are
    // set in it. Without s.scores the object from otherFields goes back untouched.
    if (!j["scores"].is_object()) j["scores"] = json::object();
    // An empty server is not written, because readScores() would refuse it and drop the name along
    // with it.
    if (!s.scores->server.empty()) j["scores"]["server"] = s.scores->server;
    j["scores"]["name"] = s.scores->name;
  }

  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) {
    error = "cannot make " + fs::path(path).parent_path().string() + ": " + ec.message();
    return false;
  }
  // Written beside the target and renamed over it, so a failed write leaves the old file whole.
  // Being in the same folder keeps the rename within one file system, and the process id keeps two
  // running games from sharing a partial file.
  const std::string partial = path + ".new-" + std::to_string(::getpid());
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << '\n';
    // Flushed before the check, since a full disk may show only when the buffered bytes go out.
    out.flush();
    if (!out) {
      error = "cannot write " + partial;
      fs::remove(partial, ec);
      return false;
    }
  }
  fs::rename(partial, path, ec);
  if (ec) {
    // The message is made before the clean-up, which reuses ec and would overwrite the cause.
    error = "cannot replace " + path + ": " + ec.message();
    fs::remove(partial, ec);
    return false;
  }
  return true;
}

}  // namespace vs
