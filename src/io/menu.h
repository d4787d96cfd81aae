// Menus and pickers built from one table: the prompt line and the dispatch
// of the answer come from the same commands, so the two never disagree.
//
// A menu as every menu of the board looks: an empty line, the title, an
// empty line, the commands by their words separated by ", " (the default
// marked "(CR)", the way out "(ESC)"), then ": " on the next line and an
// answer of a few characters, compared in lower case.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "io/reply.h"
#include "io/terminal.h"

namespace io {

// How an answer chooses a command: the whole answer is one of its keys
// (MAIN: "mx" chooses nothing), or the answer's first letter is.
enum class Match { kWhole, kFirstLetter };

struct Command {
  enum class Role {
    kPlain,
    kDefault,  // "(CR)" after its word; the empty answer chooses it
    kQuit,     // "(ESC)" after its word; the abort flag chooses it
  };
  using Action = std::function<void(const Reply&)>;

  // `keys`: the letters that choose it; empty means the word's first letter.
  Command(std::string word, Action run, Role role = Role::kPlain, std::string keys = {})
      : word(std::move(word)), run(std::move(run)), role(role), keys(std::move(keys)) {}
  // The "#" of a prompt line: an answer whose number value is above 0.
  static Command Number(std::string word, Action run) {
    Command command(std::move(word), std::move(run));
    command.number = true;
    return command;
  }
  // Chosen by its keys but not shown on the prompt line.
  static Command Hidden(std::string keys, Action run) {
    Command command({}, std::move(run), Role::kPlain, std::move(keys));
    command.hidden = true;
    return command;
  }

  std::string word;  // as the prompt line shows it
  Action run;        // may be empty
  Role role = Role::kPlain;
  std::string keys;
  bool number = false;
  bool hidden = false;
};

struct Menu {
  std::string title;
  std::vector<Command> commands;  // in the order of the prompt line
  int max_length = 2;
  Match match = Match::kWhole;
};

// "Messages (CR), Files, ..., Quit (ESC)": the prompt line without its "~:".
std::string PromptLine(const Menu& menu);
// The command the reply chooses, or nullptr: the way out for the abort flag,
// then the keys in the table's order, a number, the default for CR.
const Command* Choose(const Menu& menu, const Reply& reply);

struct MenuChoice {
  Reply reply;
  const Command* command = nullptr;  // nullptr: the answer chose nothing
  bool quit() const { return command != nullptr && command->role == Command::Role::kQuit; }
};

// Shows the menu, reads the answer and runs the chosen command's action.
MenuChoice RunMenu(const Terminal& t, const Menu& menu);
// The menu's frame with a prompt line of its own: "", title, "", the line
// with "~:", and the answer of at most `max_length` characters.
Reply AskMenu(const Terminal& t, std::string_view title, std::string_view prompt_line,
              int max_length = 2);

// The "Enter ... number, List (CR), Quit (ESC)" screens: "l" or CR lists,
// "q" or the abort flag leaves, any other answer goes to `take`.
struct Picker {
  std::string title;    // "GROUPS"
  std::string request;  // "Enter group number"
  int max_length = 4;
  std::function<void()> list;
  // True when the answer was taken and the picker is done; false asks again.
  std::function<bool(const Reply&)> take;
};

// Asks until the answer is taken (true) or the caller quits (false).
bool RunPicker(const Terminal& t, const Picker& picker);

}  // namespace io
