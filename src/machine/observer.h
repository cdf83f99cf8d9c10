// Hooks through which the devices can be watched (the headless runner's
// trace). Every hook defaults to doing nothing.
#pragma once

namespace vs {

struct Machine;

class DeviceObserver {
 public:
  virtual ~DeviceObserver() = default;
  virtual void toneQueued(const Machine&, int /*frequency*/, int /*steps*/) {}
  virtual void keyWaitBegins(const Machine&) {}
};

}  // namespace vs
