#pragma once

// The client's side of a journey: the runner's own entry, exactly as Vusk starts it (the same
// backends, composition root, root view, QML modules and catalogue), plus a driver on the
// main thread that acts on the window as a user does, on the journey's commands.

namespace vusk::journeys {

// Runs the client in this process; returns the runner's exit code.
int runClient(int argc, char** argv);

}  // namespace vusk::journeys
