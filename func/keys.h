// The key codes the screens act on. An extended key arrives as 0 followed by
// its scan code, and the screens act on the scan code, so plain keys and scan
// codes share one code space: the letters H, I, K, M, P and Q act as arrows
// and pages.
#pragma once

constexpr short kBackspace = 8;
constexpr short kTab = 9;
constexpr short kEnter = 13;
constexpr short kEsc = 27;
constexpr short kBlank = 32;

// Scan codes of the extended keys.
constexpr short kF2 = 60;
constexpr short kHome = 71;
constexpr short kUp = 72;
constexpr short kPgUp = 73;
constexpr short kLeft = 75;
constexpr short kRight = 77;
constexpr short kEnd = 79;
constexpr short kDown = 80;
constexpr short kPgDn = 81;
constexpr short kIns = 82;
constexpr short kDel = 83;

// The plain codes of the letter jump, and of the characters a field takes
// as typed whatever they share with a scan code: 'A' to 'z'.
constexpr short kLetterFirst = 65;
constexpr short kLetterLast = 122;
