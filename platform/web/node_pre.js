// The node build runs as a command-line program: it sees the real environment (HOME and
// XDG_DATA_HOME for the default data dir), as the native binary does.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
