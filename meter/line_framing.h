// Cutting the bytes from the meter into lines, apart from decoding them: the meter
// ends each line with CR (its LF is dropped wherever it stands), and a device that
// never sends CR must not grow memory without end. Pure: bytes in, lines out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dialwise {

// An unfinished line keeps at most this many bytes; the rest up to its CR is dropped.
inline constexpr size_t kMaxLineBytes = 4096;

// Adds a block of bytes to the line being assembled (`partial`: never a CR or an LF,
// at most kMaxLineBytes bytes). Every CR completes a line, which is appended to
// `lines` (an empty one too: a CR with nothing before it); what follows the last CR
// stays in `partial` for the next block.
void frame_lines(std::string& partial, std::string_view block, std::vector<std::string>& lines);

// The same for a meter that ends its lines with LF (SCPI), or with CR LF: CR and LF
// each complete a line, except the LF right after a CR, which ends the same line once.
// `after_cr` carries, from block to block, whether the last byte taken was a CR.
void frame_lf_lines(std::string& partial, bool& after_cr, std::string_view block,
                    std::vector<std::string>& lines);

}  // namespace dialwise
