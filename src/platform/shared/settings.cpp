/*
 * Turns the settings into JSON text and back. Reading takes the whole file, parses it and checks
 * each known value; the first bad one is thrown as a BadValue, which readSettings turns into a
 * warning with defaults and keepFile set. Writing builds the complete document, puts it in a
 * neighbouring file and renames that over the old one. Both directions use the same table of game
 * keys, so the names written are names that reading accepts.
 */
#include "platform/shared/settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/shared/key_text.h"
#include "platform/shared/user_folders.h"

namespace vs {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct GameKey {
  const char* name;
  KeyEntry entry;
};
// Names here are the ones stored in the file. A new row is accepted and written at once, but the
// list in fromJson's error message has to be extended by hand.
const GameKey kGameKeys[] = {
    {"up", scanKey(scan::kUp)},     {"down", scanKey(scan::kDown)},
    {"left", scanKey(scan::kLeft)}, {"right", scanKey(scan::kRight)},
    {"fire", KeyEntry{32, 0}},      {"enter", KeyEntry{13, 0}},
    {"escape", KeyEntry{27, 0}},
};

// The line (from 1) holding byte `offset` of `text`.
size_t lineAt(const std::string& text, size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<size_t>(
                 std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// The line on which `"key"` first appears, or 1.
size_t lineOfKey(const std::string& text, const std::string& key) {
  const size_t at = text.find("\"" + key + "\"");
  return at == std::string::npos ? 1 : lineAt(text, at);
}

// A value of the wrong kind, named by its key.
struct BadValue {
  // An empty key stands for the file as a whole.
  std::string key, what;
};

int intOf(const json& j, const char* key, int low, int high) {
  if (!j.is_number_integer()) throw BadValue{key, "is not a whole number"};
  const auto v = j.get<int64_t>();
  // The range is checked in 64 bits before narrowing, so a volume of 4294967297 is refused instead
  // of becoming 1.
  if (v < low || v > high)
    throw BadValue{key, "is not between " + std::to_string(low) + " and " + std::to_string(high)};
  return static_cast<int>(v);
}

bool boolOf(const json& j, const char* key) {
  if (!j.is_boolean()) throw BadValue{key, "is not true or false"};
  return j.get<bool>();
}

// Absent keys keep their defaults and unknown top-level keys are ignored. Any bad value abandons
// the whole result, including values already taken.
Settings fromJson(const json& j) {
  Settings s;
  if (!j.is_object()) throw BadValue{"", "does not hold an object"};
  if (j.contains("window")) {
    const json& w = j["window"];
    if (!w.is_object()) throw BadValue{"window", "is not an object"};
    Settings::Place p;
    for (auto [key, field] :
         {std::pair{"x", &p.x}, {"y", &p.y}, {"width", &p.width}, {"height", &p.height}}) {
      // A missing field is reported under "window", since its own name may have no line to point
      // to.
      if (!w.contains(key)) throw BadValue{"window", std::string("has no ") + key};
      *field = intOf(w[key], key, -100000, 100000);
    }
    s.window = p;
  }
  if (j.contains("fullscreen")) s.fullscreen = boolOf(j["fullscreen"], "fullscreen");
  if (j.contains("volume")) s.volume = intOf(j["volume"], "volume", 0, 10);
  if (j.contains("muted")) s.muted = boolOf(j["muted"], "muted");
  if (j.contains("renderer")) {
    const json& r = j["renderer"];
    if (!r.is_string() || (r != "auto" && r != "gpu" && r != "software"))
      throw BadValue{"renderer", "is not \"auto\", \"gpu\" or \"software\""};
    s.renderer = r.get<std::string>();
  }
  if (j.contains("keys")) {
    const json& k = j["keys"];
    if (!k.is_object()) throw BadValue{"keys", "is not an object"};
    for (const auto& [name, key] : k.items()) {
      if (!gameKeyNamed(name))
        throw BadValue{name, "is no game key (up, down, left, right, fire, enter, escape)"};
      if (!key.is_string()) throw BadValue{name, "is not a key's name"};
      // An empty string means no second key, which is how writeSettings stores a game key without
      // a binding.
      if (!key.get<std::string>().empty()) s.keys.push_back({name, key.get<std::string>()});
    }
  }
  return s;
}

}  // namespace

std::optional<KeyEntry> gameKeyNamed(const std::string& name) {
  for (const GameKey& k : kGameKeys) {
    if (name == k.name) return k.entry;
  }
  return std::nullopt;
}

std::string settingsPath() {
  const fs::path base = userFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), ".config");
  if (base.empty()) return "";
  return (base / "voidskimmer" / "settings.json").string();
}

SettingsRead readSettings(const std::string& path) {
  SettingsRead r;
  if (path.empty()) return r;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code error;
    // A missing file is normal and gives defaults without a warning; one that exists but cannot be
    // opened must be kept.
    if (fs::exists(path, error)) {
      r.keepFile = true;
      r.warning = "cannot read the settings file " + path + "; playing with the defaults";
    }
    return r;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    r.settings = fromJson(json::parse(text));
  } catch (const json::parse_error& e) {
    r = {};
    r.keepFile = true;
    // The parser counts bytes from 1 and lineAt from 0, so byte 5 becomes offset 4; a byte of 0
    // stays 0 to avoid wrapping around.
    r.warning = "settings file " + path + " line " +
                std::to_string(lineAt(text, e.byte == 0 ? 0 : e.byte - 1)) +
                ": not understood; playing with the defaults";
  } catch (const BadValue& bad) {
    r = {};
    r.keepFile = true;
    r.warning = "settings file " + path + " line " + std::to_string(lineOfKey(text, bad.key)) +
                ": " + (bad.key.empty() ? "the file" : "\"" + bad.key + "\"") + " " + bad.what +
                "; playing with the defaults";
  }
  return r;
}

bool writeSettings(const std::string& path, const Settings& s, std::string& error) {
  if (path.empty()) {
    error = "no folder for settings (HOME is not set)";
    return false;
  }
  json j;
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
  // Every game key is listed, empty at first, and bindings then fill theirs in. If two bindings
  // name the same game key, the later one wins.
  for (const GameKey& k : kGameKeys) keys[k.name] = "";
  for (const Settings::Binding& b : s.keys) keys[b.gameKey] = b.key;
  j["keys"] = keys;

  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) {
    error = "cannot make " + fs::path(path).parent_path().string() + ": " + ec.message();
    return false;
  }
  // The partial file sits in the same folder, so the rename stays within one filesystem.
  const std::string partial = path + ".new";
  {
    // The inner block closes the stream before the rename. Flushing first brings write errors out
    // while the old settings file is still untouched.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << '\n';
    out.flush();
    if (!out) {
      error = "cannot write " + partial;
      fs::remove(partial, ec);
      return false;
    }
  }
  fs::rename(partial, path, ec);
  if (ec) {
    // The message is built before the cleanup, because remove() reuses `ec` and would overwrite
    // the cause.
    error = "cannot replace " + path + ": " + ec.message();
    fs::remove(partial, ec);
    return false;
  }
  return true;
}

}  // namespace vs
