// The key codes the interpreter reads: plain keys as their character, an
// extended key as 0 and then its scan code.
#pragma once

namespace keys {

constexpr int kExtended = 0;
constexpr int kControlC = 3;
constexpr int kBackspace = 8;
constexpr int kLineFeed = 10;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

// Scan codes, after the 0.
constexpr int kF1 = 59;
constexpr int kF3 = 61;
constexpr int kUp = 72;
constexpr int kRight = 77;
constexpr int kDown = 80;

}  // namespace keys
