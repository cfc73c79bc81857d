// The live page: the reading in big digits of the program's own seven-segment font
// (/unit.ttf), unit, mode and the secondary display, and a trend chart of the last
// 2 minutes on a canvas, all kept up to date by a few lines of script that follow
// /events, each reading as it comes; where the stream fails (no EventSource, the
// subscribers' table full, the program gone) they ask /reading.json twice a second
// until the stream is back. Dims and says "no data" when the state is stale or the
// link lost, or the program has gone. For OBS, ?bg=transparent leaves the background clear.
// Nothing comes from another site.
#pragma once

#include <string>

namespace dialwise {

std::string live_page(const std::string& program_name, bool transparent);

}  // namespace dialwise
