// The runner under node runs in a worker thread (PROXY_TO_PTHREAD), so that
// node's own thread is free to take the stopping signals: each is handed to
// the runner, which ends at its next tick as the native runner does.
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  var numbers = { SIGHUP: 1, SIGINT: 2, SIGQUIT: 3, SIGTERM: 15 };
  Object.keys(numbers).forEach(function (name) {
    process.on(name, function () { Module['_vsNoteStopSignal'](numbers[name]); });
  });
}]);
