// The runner under node reads its files through node's own. A file that is
// not a regular one (a pipe, a terminal, a device) has no position to read
// at: it is read as a stream, as the native runner reads it.
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  var open = FS.open;
  FS.open = function () {
    var stream = open.apply(this, arguments);
    try {
      if (stream.nfd !== undefined && !require('fs').fstatSync(stream.nfd).isFile()) stream.seekable = false;
    } catch (e) {
    }
    return stream;
  };
}]);
