#pragma once

namespace fernhollow {

// The importers, interchange commands, exports and chart service that runs, flows and replays
// dispatch to. Both the window and a batch run need them; registering again replaces each alike.
void registerApplicationHandlers();

}  // namespace fernhollow
