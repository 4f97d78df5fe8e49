// A small model of a terminal: what its screen shows after the bytes the
// presenter sends (the sequences the presenter uses, autowrap off), so a
// test can check the screen rather than the bytes that make it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace ptytest {

// One screen position. The model's pen is a ModelCell too, so writing a character is a copy of the
// pen with the character filled in.
struct ModelCell {
  char32_t character = U' ';
  // The colour as sent ("2;255;255;85", "5;227"; "c11" for either of 93 and 103); "" default.
  std::string foreground;
  std::string background;
  bool underline = false, blink = false, overline = false;

  // A plain blank shows no foreground, so any it was written in will do.
  bool operator==(const ModelCell& other) const {
    // An underlined, blinking or overlined blank still has its foreground compared.
    const bool plainBlank = character == U' ' && !underline && !blink && !overline;
    return character == other.character && background == other.background &&
           underline == other.underline && blink == other.blink && overline == other.overline &&
           (plainBlank || foreground == other.foreground);
  }
};

class TerminalModel {
 public:
  TerminalModel(int rows = 30, int columns = 80)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  // Takes the bytes from left to right; control and decode move the index past what they consume.
  // Cursor, pen and screen carry over from call to call, but a half-received sequence does not, so
  // each call must hold whole sequences and characters.
  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i = control(bytes, i + 2);
      } else if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == ']') {
        const std::size_t end = bytes.find('\a', i);  // a title: kept, not shown
        // Without a closing BEL, end is npos and the title takes the rest of the bytes.
        title_ = bytes.substr(i + 2, end - i - 2);
        i = end == std::string::npos ? bytes.size() : end + 1;
      } else if (byte == '\r') {
        column_ = 0;
        ++i;
      } else if (byte == '\b') {
        // Moves without erasing, and stays put in the first column.
        if (column_ > 0) --column_;
        ++i;
      } else if (byte == '\n') {
        // Keeps the column, and on the last row does nothing: the model never scrolls.
        if (row_ + 1 < rows_) ++row_;
        ++i;
      } else if (byte < 0x20) {
        // Other control bytes are skipped, as is an ESC that opens neither of the two sequences
        // above.
        ++i;
      } else {
        put(decode(bytes, i));
      }
    }
  }

  const ModelCell& at(int row, int column) const {
    // Rows and columns count from 0 here and are stored row after row: (2, 5) on 80 columns is
    // cell 165. There is no range check.
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  // Characters of a row as UTF-8, from a column on (all of them unless count says).
  std::string text(int row, int column = 0, int count = -1) const {
    const int end = count < 0 ? columns_ : std::min(columns_, column + count);
    std::string out;
    for (; column < end; ++column) appendUtf8(at(row, column).character, out);
    return out;
  }
  // Compares what is shown; cursor, pen and title may differ.
  bool operator==(const TerminalModel& other) const { return cells_ == other.cells_; }
  // The last operating system command (the window title: "2;TEXT").
  const std::string& title() const { return title_; }

 private:
  // Reads one UTF-8 character and leaves i after it. The lead byte tells how many bytes follow,
  // each adding six bits: E2 94 80 gives 2, then 0x94, then 0x2500. Input that ends early gives
  // the value so far.
  static char32_t decode(const std::string& bytes, std::size_t& i) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i++]);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t value = more == 3   ? lead & 0x07
                     : more == 2 ? lead & 0x0F
                     : more == 1 ? lead & 0x1F
                                 : lead;
    while (more-- > 0 && i < bytes.size()) value = value << 6 | (bytes[i++] & 0x3F);
    return value;
  }
  // The reverse of decode: 0x2500 is split into 2, 0x14 and 0, and written as E2 94 80.
  static void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // Writes at the cursor with the pen's colours and attributes, then steps right. Reversal is
  // applied here and not in the pen, so code 27 ends it without having to restore any colours.
  void put(char32_t character) {
    ModelCell& cell = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
    cell = pen_;
    cell.character = character;
    if (reversed_) {
      // Shown as the other colour; a default one as its own name.
      cell.foreground = pen_.background.empty() ? "bg" : pen_.background;
      cell.background = pen_.foreground.empty() ? "fg" : pen_.foreground;
    }
    if (column_ + 1 < columns_) ++column_;  // no autowrap: the last column is written over
  }

  // A CSI sequence from its parameters; returns the index after it.
  std::size_t control(const std::string& bytes, std::size_t i) {
    // Everything before the final byte, which is the first one from 0x40 to 0x7E.
    std::string parameters;
    while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) parameters += bytes[i++];
    // The bytes ended before a final byte, so nothing is carried out.
    if (i >= bytes.size()) return i;
    const char final = bytes[i++];
    // Private modes (a leading '?') and sequences with a space before the final byte are consumed
    // without effect; their parameters must not reach stoi.
    if (!parameters.empty() && (parameters[0] == '?' || parameters.back() == ' ')) return i;
    std::vector<int> numbers;
    std::string number;
    // The added ';' closes the last number, so numbers has at least one entry and numbers[0] is
    // valid even for empty parameters. "5;" gives 5 and 0.
    for (char c : parameters + ';') {
      if (c == ';') {
        numbers.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += c;
      }
    }
    // A missing or zero count means 1 for the cursor movements. The 'J' and 'm' cases need the raw
    // zero and read numbers instead.
    const int first = numbers[0] == 0 ? 1 : numbers[0];
    switch (final) {
      case 'H':
        // The sequence counts from 1, the model from 0. Row 31 on a 30-row screen lands on index
        // 29.
        row_ = clamp(first - 1, rows_);
        column_ = clamp((numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1, columns_);
        break;
      case 'A':
        row_ = clamp(row_ - first, rows_);
        break;
      case 'B':
        row_ = clamp(row_ + first, rows_);
        break;
      case 'C':
        column_ = clamp(column_ + first, columns_);
        break;
      case 'D':
        column_ = clamp(column_ - first, columns_);
        break;
      case 'J':
        // Clears to default blanks whatever the pen's background, and leaves the cursor where it
        // is.
        if (numbers[0] == 2) cells_.assign(cells_.size(), ModelCell{});
        break;
      case 'm':
        pen(numbers);
        break;
      default:
        break;
    }
    return i;
  }

  // Applies the codes in order, so "0;4" resets and then underlines. Codes without a branch change
  // nothing.
  void pen(const std::vector<int>& n) {
    for (std::size_t k = 0; k < n.size(); ++k) {
      const int code = n[k];
      // Reads the colour after 38 or 48 and leaves k on its last parameter, so the loop goes on
      // behind it. Without that skip, the 5 in "38;5;227" would also turn on blinking. An
      // incomplete colour leaves both the old colour and k alone.
      auto extended = [&](std::string& colour) {
        if (k + 1 < n.size() && n[k + 1] == 2 && k + 4 < n.size()) {
          colour = "2;" + std::to_string(n[k + 2]) + ";" + std::to_string(n[k + 3]) + ";" +
                   std::to_string(n[k + 4]);
          k += 4;
        } else if (k + 2 < n.size() && n[k + 1] == 5) {
          colour = "5;" + std::to_string(n[k + 2]);
          k += 2;
        }
      };
      // A bare "ESC[m" arrives here as well, since empty parameters read as one 0.
      if (code == 0) {
        pen_ = ModelCell{};
        reversed_ = false;
      } else if (code == 7 || code == 27) {
        reversed_ = code == 7;
      } else if (code == 4 || code == 24) {
        pen_.underline = code == 4;
      } else if (code == 5 || code == 25) {
        pen_.blink = code == 5;
      } else if (code == 53 || code == 55) {
        pen_.overline = code == 53;
      } else if (code == 38) {
        extended(pen_.foreground);
      } else if (code == 48) {
        extended(pen_.background);
      } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
        // The bright codes follow the eight plain ones: 33 gives "c3", and 93 gives 3 + 8, "c11".
        // Backgrounds are numbered alike, so the two can be compared after a reversal.
        pen_.foreground = "c" + std::to_string(code % 10 + (code >= 90 ? 8 : 0));
      } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
        pen_.background = "c" + std::to_string(code % 10 + (code >= 100 ? 8 : 0));
      }
    }
  }

  static int clamp(int value, int limit) {
    return value < 0 ? 0 : value >= limit ? limit - 1 : value;
  }

  int rows_, columns_;
  std::vector<ModelCell> cells_;
  // The cursor, from 0. Each move keeps it on the screen, which is why put can index cells_
  // unchecked.
  int row_ = 0, column_ = 0;
  ModelCell pen_;
  bool reversed_ = false;
  std::string title_;
};

}  // namespace ptytest
